/*
 * Turns raw stream values into the short texts and asset addresses that the market tree shows.
 * Amounts go through shortAmount(), which money() prefixes with a currency sign; pictures and
 * flags are found by building an address from a checked id or code and testing that the asset
 * exists. Live scores are first reduced to a plain record by game(), and showGame() then writes
 * that record into a node.
 */
#include "app/views/markets/betfair/BetfairLabels.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include "app/views/markets/BetfairNode.h"
#include "app/views/markets/SportIcons.h"
#include "base/format/DateTimeFormat.h"
#include "base/format/Format.h"

namespace vexlane {

using namespace Qt::StringLiterals;

namespace {

const Decimal kThousand(1000);
const Decimal kMillion(1000000);

bool isCountryCode(const QString& code)
{
    static const QRegularExpression pattern(u"^[A-Za-z]{2}$"_s);
    return pattern.match(code).hasMatch();
}

bool isSportId(const QString& id)
{
    static const QRegularExpression pattern(u"^[0-9]+$"_s);
    return pattern.match(id).hasMatch();
}

/// Whether the program's resources hold the asset at a "qrc:" address.
bool assetExists(const QString& address)
{
    return QFile::exists(address.mid(3)); // "qrc:/x" is ":/x" to the file system
}

QString whole(const Decimal& value)
{
    return formatDecimal(value.round(0, MidpointRounding::ToEven), u"0");
}

} // namespace

QString BetfairLabels::shortAmount(const Decimal& amount)
{
    // The unit is chosen from the unrounded amount, so 999,600 still counts as thousands and reads
    // "1000K".
    if (amount < kThousand)
        return whole(amount);
    if (amount < kMillion)
        return whole(amount / kThousand) + u'K';
    return formatDecimal(amount / kMillion, u"0.#") + u'M';
}

QString BetfairLabels::money(const Decimal& amount, const std::optional<QString>& currency)
{
    QString sign;
    if (currency && !currency->isEmpty()) {
        if (*currency == u"GBP"_s)
            sign = u"£"_s;
        else if (*currency == u"EUR"_s)
            sign = u"€"_s;
        else if (*currency == u"USD"_s || *currency == u"AUD"_s || *currency == u"CAD"_s ||
                 *currency == u"HKD"_s || *currency == u"SGD"_s)
            sign = u"$"_s;
        else
            sign = *currency + u' ';
    }
    return sign + shortAmount(amount);
}

std::optional<QString> BetfairLabels::when(const std::optional<QDateTime>& start,
                                           const QDateTime& now, const QTimeZone& zone)
{
    if (!start || !start->isValid())
        return std::nullopt;
    // Both times are moved to the zone before their days are compared. With now at 23:30 UTC and a
    // start at 00:30 UTC, a zone two hours ahead sees 01:30 and 02:30 on one day, so the text is
    // just "02:30".
    const QDateTime local = start->toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    return formatDateTime(local, local.date() == today ? u"HH:mm" : u"dd.MM HH:mm");
}

std::optional<QString> BetfairLabels::art(const QString& id, const std::optional<QString>& name)
{
    // A numeric id without an asset falls through to the lookup by name, as any other id does.
    if (isSportId(id)) {
        const QString path = sportFolder() + id + u".svg"_s;
        if (assetExists(path))
            return path;
    }
    return SportIcons::picture(name);
}

std::optional<QString> BetfairLabels::flag(const QString& code)
{
    if (!isCountryCode(code))
        return std::nullopt;
    // Asset names are in lower case, so "GB" leads to gb.svg.
    const QString path = flagFolder() + code.toLower() + u".svg"_s;
    if (!assetExists(path))
        return std::nullopt;
    return path;
}

QString BetfairLabels::countryName(const QString& code)
{
    if (!isCountryCode(code))
        return code;
    const QLocale::Territory territory = QLocale::codeToTerritory(code.toUpper());
    if (territory == QLocale::AnyTerritory)
        return code;
    return QLocale::territoryToString(territory);
}

BetfairGameShow BetfairLabels::game(const StockGameUpdate& update)
{
    BetfairGameShow show;
    show.scoreText = update.summary;
    // An empty period counts as none, so the elapsed text stays in use and the clock is not marked
    // as stopped.
    const bool hasPeriod = update.period && !update.period->isEmpty();
    show.clockStopped = update.isFinished || hasPeriod;
    if (update.isFinished) {
        show.clock = u"FIN"_s;
    } else if (hasPeriod) {
        show.clock = update.period;
    } else if (update.elapsed && !update.elapsed->isEmpty()) {
        // "67" becomes "67'", while "45+2" is no whole number and stays as it is.
        const std::optional<qint32> minutes = tryParseInt32(*update.elapsed);
        show.clock = minutes ? QString::number(*minutes) + u'\'' : *update.elapsed;
    }
    return show;
}

void BetfairLabels::showGame(BetfairNode& node, const StockGameUpdate& update)
{
    const BetfairGameShow show = game(update);
    node.setScoreText(show.scoreText);
    // The stopped mark first: a row that reads it when the clock text changes sees the new one.
    node.setClockStopped(show.clockStopped);
    node.setClock(show.clock);
}

QString BetfairLabels::sportFolder()
{
    return SportIcons::pictureFolder();
}

QString BetfairLabels::flagFolder()
{
    return u"qrc:/Vexlane/App/assets/flags/"_s;
}

} // namespace vexlane
