#pragma once

namespace qv {

// The built-in self-test started by SELFTEST=1: a few checks of the program's
// own machinery. Returns the process exit status (0 when every check passed).
int run_selftest(int argc, char** argv);

} // namespace qv
