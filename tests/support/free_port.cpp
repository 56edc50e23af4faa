/*
 * A throwaway listener on port 0 learns a free port, then closes.
 */
#include "support/free_port.h"

#include <QHostAddress>
#include <QTcpServer>

namespace qvtest {

quint16 free_local_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace qvtest
