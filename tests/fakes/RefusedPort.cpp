#include "RefusedPort.h"

#include <gtest/gtest.h>

#include <QHostAddress>

namespace vexlane::fakes {

RefusedPort::RefusedPort()
{
    // Without address sharing no other socket, listening or not, can bind the port.
    if (!m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
        ADD_FAILURE() << "cannot hold a refused port: " << m_socket.errorString().toStdString();
}

const RefusedPort& RefusedPort::forProgram()
{
    // Never destroyed: it outlives every adapter of the program and the application object.
    static const RefusedPort* const port = new RefusedPort;
    return *port;
}

QString RefusedPort::url(const QString& scheme, const QString& path) const
{
    return scheme + u"://127.0.0.1:" + QString::number(port()) + path;
}

} // namespace vexlane::fakes
