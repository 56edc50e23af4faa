#pragma once

namespace qv {

// The program's entry: steps 1 to 14 of start-up inside one fatal-error guard,
// then the event loop. Returns the process exit status.
int run_main(int argc, char** argv);

} // namespace qv
