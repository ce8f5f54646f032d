#pragma once

#include <QString>
#include <QTcpSocket>

namespace vexlane::fakes {

/// A port on 127.0.0.1 that refuses every connect for as long as this object lives.
///
/// A port that was merely free a moment ago is not enough: test programs run side by side, and
/// another one's fake server may be handed the same port and answer what was meant to be
/// refused. This holds the port bound without listening, so the kernel refuses connects to it
/// and gives it to no other socket.
class RefusedPort {
public:
    RefusedPort();

    /// One port held for the whole test program, for addresses built where no object of the
    /// test can hold one (options made by a free function for an adapter it hands out).
    static const RefusedPort& forProgram();

    quint16 port() const { return m_socket.localPort(); }
    /// "scheme://127.0.0.1:port" followed by `path`.
    QString url(const QString& scheme, const QString& path = QStringLiteral("/")) const;

private:
    QTcpSocket m_socket;
};

} // namespace vexlane::fakes
