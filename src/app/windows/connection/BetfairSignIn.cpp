/*
 * Supplies the Betfair login card's rules that need no card instance: the index-matched
 * jurisdiction lists, the two-step code checks, the reading of a failed login and the building of
 * a sign-in run. A login takes the digits from codeDigits(), and passes an exception it catches to
 * refusal() to learn how to react. What outlives a call is kept in function-local statics: the two
 * lists and the shared network manager.
 */
#include "app/windows/connection/BetfairSignIn.h"

#include <algorithm>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include "app/AppInfo.h"
#include "app/diagnostics/Installation.h"
#include "app/diagnostics/OsName.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "betfair/net/BetfairRun.h"
#include "betfair/net/BetfairTelemetryClient.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

constexpr QStringView kAdapterPrefix = u"Betfair: ";

} // namespace

const QStringList& BetfairSignIn::jurisdictionNames()
{
    // Position links this list to jurisdictionSites(), and clampJurisdiction() takes its upper
    // bound from here, so both lists must grow together and in the same order.
    static const QStringList names{u"Global"_s, u"Australia"_s, u"Italy"_s,
                                   u"Spain"_s,  u"Romania"_s,   u"Sweden"_s};
    return names;
}

const QStringList& BetfairSignIn::jurisdictionSites()
{
    static const QStringList sites{u"betfair.com"_s, u"betfair.com.au"_s, u"betfair.it"_s,
                                   u"betfair.es"_s,  u"betfair.ro"_s,     u"betfair.se"_s};
    return sites;
}

qint32 BetfairSignIn::clampJurisdiction(qint32 index)
{
    // With six names, -1 becomes 0 and 9 becomes 5, so the result can index either list.
    return std::clamp<qint32>(index, 0, qint32(jurisdictionNames().size()) - 1);
}

QString BetfairSignIn::codeDigits(QStringView code)
{
    QString digits;
    digits.reserve(code.size());
    for (const QChar c : code)
        if (c.isDigit())
            digits.append(c);
    return digits;
}

bool BetfairSignIn::codeReady(QStringView code)
{
    qsizetype count = 0;
    // Counting stops at the sixth digit: "12-34 56" is ready, while "12 345" runs out at five.
    for (const QChar c : code)
        if (c.isDigit() && ++count >= kCodeDigits)
            return true;
    return false;
}

BetfairSignIn::Refusal BetfairSignIn::refusal(const std::exception& error)
{
    const auto* invalid = dynamic_cast<const InvalidOperationException*>(&error);
    // The same error codes in another exception type, or without the prefix, are not read and give
    // Other.
    if (!invalid || !invalid->message().startsWith(kAdapterPrefix))
        return Refusal::Other;
    const QString& text = invalid->message();
    // The first match wins, so a text that also holds a later code still counts as a code request.
    if (text.contains(u"STRONG_AUTH_CODE_REQUIRED") ||
        text.contains(u"MULTI_FACTOR_AUTHENTICATION_REQUIRED"))
        return Refusal::CodeRequested;
    if (text.contains(u"INVALID_USERNAME_OR_PASSWORD"))
        return Refusal::BadCredentials;
    if (text.contains(u"STRONG_CODE_FAIL"))
        return Refusal::CodeRefused;
    return Refusal::Other;
}

QNetworkAccessManager* BetfairSignIn::sharedNetwork()
{
    static QPointer<QNetworkAccessManager> network;
    // The QPointer turns null once the application object deletes the manager, so a later call
    // makes a new one instead of returning a dangling pointer.
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

std::shared_ptr<BetfairRun> BetfairSignIn::newRun(ISettingManager& settings)
{
    const Logger logger(u"Stock"_s);
    RunStart start;
    start.installId = Installation::id(settings);
    start.os = OsName::describe();
    start.product = u"Vexlane"_s;
    start.version = AppInfo::number();
    auto client = std::make_shared<BetfairTelemetryClient>(sharedNetwork(), logger);
    return std::make_shared<BetfairRun>(std::move(client), std::move(start), logger);
}

} // namespace vexlane
