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
};

} // namespace vexlane
