#pragma once

#include <QtGlobal>

namespace qvtest {

// A loopback TCP port nobody listens on at the moment of asking (the
// system's choice), for a program under test to listen on.
quint16 free_local_port();

} // namespace qvtest
