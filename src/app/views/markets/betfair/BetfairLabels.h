#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "base/Decimal.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

class BetfairNode;

/// What one live-score update shows on an event row.
struct BetfairGameShow {
    std::optional<QString> scoreText; ///< the score summary
    std::optional<QString> clock;     ///< "FIN", the period, "N'" or the elapsed text; none
    bool clockStopped = false;        ///< finished, or in a break named by its period

    friend bool operator==(const BetfairGameShow&, const BetfairGameShow&) = default;
};

/// The texts and pictures of the Betfair market tree: amounts, start times, sport pictures,
/// flags, country names and live scores. Pure functions; UI thread for showGame, any thread
/// otherwise.
class BetfairLabels {
public:
    /// An amount in a few characters, invariant: below 1,000 the whole number (halves to
    /// even); below 1,000,000 thousands (halves to even) and "K"; above, millions with one
    /// decimal at most (halves away from zero) and "M". 999.5 → "1000", 2,500 → "2K",
    /// 1,250,000 → "1.3M".
    static QString shortAmount(const Decimal& amount);
    /// The account currency's sign and shortAmount: "£" for GBP, "€" for EUR, "$" for USD,
    /// AUD, CAD, HKD and SGD (exact codes), any other code and a blank, nothing without one.
    static QString money(const Decimal& amount, const std::optional<QString>& currency);
    /// The start time in `zone`: "HH:mm" when it falls on the day of `now` there, else
    /// "dd.MM HH:mm"; none without a start.
    static std::optional<QString> when(const std::optional<QDateTime>& start, const QDateTime& now,
                                       const QTimeZone& zone = QTimeZone::systemTimeZone());
    /// The picture of a sport: the picture named after its event type id when the program's
    /// assets hold one, else the one its name suggests (SportIcons::picture), or none. Ids
    /// other than decimal digits name no asset.
    static std::optional<QString> art(const QString& id, const std::optional<QString>& name);
    /// The flag of a two-letter country code (either case) when the assets hold one; none
    /// for anything else.
    static std::optional<QString> flag(const QString& code);
    /// The English name of a two-letter country code ("GB" → "United Kingdom"); the code
    /// itself when it names no territory.
    static QString countryName(const QString& code);
    /// What a live-score update shows: its summary as the score; the clock "FIN" when it is
    /// finished, else its period ("HT"), else "N'" when the elapsed text is a whole number
    /// (blanks around allowed), else that text unchanged, none without one. The clock stops
    /// when finished or in a named period.
    static BetfairGameShow game(const StockGameUpdate& update);
    /// Writes game(update) into an event node's score, clock and stopped mark.
    static void showGame(BetfairNode& node, const StockGameUpdate& update);

    /// Where the sport pictures and the flags live among the program's assets.
    static QString sportFolder();
    static QString flagFolder();
};

} // namespace vexlane
