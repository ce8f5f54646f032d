#pragma once

#include <QString>
#include <QUrl>

namespace vexlane {

/// The address rule of every request the program sends, through the REST base or past it
/// (the Betfair login and sign-in telemetry, market icons, the update check and download,
/// usage telemetry): only https, or plain http to this machine (localhost or a loopback
/// address, where the tests' fakes answer). A request to any other address is refused before
/// anything is sent, always the same way: checked() throws InvalidOperationException "Only
/// https addresses may be requested, not <scheme>://<host>". The answer of every such request
/// is read through AnswerCap, which fails an answer past its bound with AnswerCap::refusal.
class SafeRequest {
public:
    /// Whether `url` may be requested: a valid address with a host, https, or http to this
    /// machine.
    static bool allows(const QUrl& url);

    /// `url` when it may be requested; otherwise throws InvalidOperationException (the
    /// refusal above), and nothing may be sent.
    static QUrl checked(const QUrl& url);

    /// The text of the refusal of `url`.
    static QString refusal(const QUrl& url);

    /// The same rule for a WebSocket's address: wss, or plain ws to this machine.
    static bool allowsSocket(const QUrl& url);
    /// The text of the refusal of the WebSocket address `url`: "Only wss addresses may be
    /// opened, not <scheme>://<host>".
    static QString socketRefusal(const QUrl& url);

    /// The rule's https-only form, for addresses that are never a test's loopback (the
    /// maker's services as built in): a valid https address with a host.
    static bool isHttps(const QUrl& url);
};

} // namespace vexlane
