#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include "app/settings/AppEnums.h"
#include "app/views/cards/CardWinRule.h"
#include "base/Decimal.h"
#include "base/Logger.h"
#include "base/async/Clock.h"
#include "stock/StockEnums.h"
#include "stock/StockMarket.h"
#include "stock/StockOrderRecords.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

class OwnOrderViewModel;

/// What one source told of one own order, as a market window hands it to its book.
struct OwnOrderReport {
    /// Where the report came from.
    enum class Source {
        Placement, ///< the answer to placing the order
        Stream,    ///< the venue's stream of the account's orders
        Snapshot,  ///< a read of the account's resting orders
        Read,      ///< a read of the order alone
        Cancel,    ///< the answer to cancelling the order
        /// Neither among the resting orders a read listed nor found on its own: the window
        /// only infers that it left the book.
        Missing,
        /// What another window's book filed in the market both show: taken as inferred.
        Market,
        /// Written as given, over whatever the card shows (a drawing's sample orders).
        Given,
    };

    Source source = Source::Stream;
    QString id;
    /// The outcome; empty when the report names none (the card's stays).
    QString outcomeId;
    /// The outcome's name for a new card's order; empty: the runner's.
    QString outcomeTitle;
    std::optional<StockSide> side;
    StockOrderStatus status = StockOrderStatus::Pending;
    /// Either at 0 or below: the card's stays.
    Decimal price;
    Decimal size;
    /// What is still open; absent: all that has not matched.
    std::optional<Decimal> remaining;
    std::optional<Decimal> matched;
    /// A cancel's answer: what the cancel took off the book; absent: not known.
    std::optional<Decimal> closed;
    /// The venue took fills of the order back: what is left may grow again, and an order it
    /// had matched in full rests again. No order sound plays for it.
    bool withdrawal = false;
    /// Whether the venue holds the order to stay when the market turns in play; absent where
    /// the report does not say.
    std::optional<bool> keepInPlay;
    /// A read's report (Snapshot, Read, Missing): where the book stood as the read began
    /// (OwnOrderBook::readMark). What the book applied to the order since is newer than
    /// anything the read tells of it. Absent: the read began just now.
    std::optional<quint64> readBegan;

    /// The report of `order` from `source`.
    static OwnOrderReport of(Source source, const StockOrder& order);
    /// The report of a stream update.
    static OwnOrderReport of(const StockOrderUpdate& update);

    /// What is open after the report: its remaining size, else, while the order works, all
    /// that has not matched; 0 for an order that ended without saying.
    Decimal left() const;
};

/// The book of a market window's own orders: one card per order (and per copy the market
/// files on another outcome), the reports kept for orders no card names yet, and the one
/// routine that applies every report about an own order to its card, whatever brought it.
/// Its rules: a report older than what the card shows adds only its fills; an end the venue
/// confirmed is final (save a full match whose fills the venue takes back); an end the window
/// only inferred stands until a venue report says the order rests, which brings the card back
/// to work; and a read of the venue's own orders never undoes a report the book applied after
/// the read began. A read is answered from what the venue held at some moment after it was
/// asked, and a report heard meanwhile may be newer than that: a withdrawal above all, the one
/// report that makes what is left grow, which the read's smaller figure would otherwise look
/// newer than. So for an order the book heard of (stream, answers, another window's filing)
/// after the read began, the read counts as older than the card whatever it shows, and only
/// its fills count; whatever changed since is told by the stream, or read again after a link
/// drop. Cards are made on first sight and live
/// as long as the book's owner; the working ones are also kept apart, in the order they were
/// made, for the paths that run on every update. UI thread only.
class OwnOrderBook {
public:
    /// What the book asks of its window.
    struct Hooks {
        /// A card's status or sizes changed: file it in the window's lists and columns.
        std::function<void(OwnOrderViewModel* card)> filed;
        /// The outcome's own orders changed.
        std::function<void(const QString& outcomeId)> recompute;
        /// The fills of a kept report applied once its order's card was made.
        std::function<void(const StockOrderUpdate& update)> fills;
        std::function<void(AppSound sound)> play;
    };

    /// What apply did with a report.
    enum class Applied {
        Taken,   ///< the card shows it
        /// Older than what the card shows, or a read begun before a report the card shows:
        /// only its fills count
        Stale,
        Unknown, ///< no card names the order, and the report makes none
    };

    /// A book filing into `market`; its cards are children of `parent` and show their
    /// figures by `winRule`.
    OwnOrderBook(StockMarketPtr market, QObject* parent, CardWinRule winRule, Clock& clock,
                 Hooks hooks);
    OwnOrderBook(const OwnOrderBook&) = delete;
    OwnOrderBook& operator=(const OwnOrderBook&) = delete;
    ~OwnOrderBook();

    /// Applies one report by the book's rules. A card is made for an order none names only
    /// from a placement's answer, a read of the resting orders, or a stream report of an
    /// order resting with something open on a known outcome and side; the kept reports of
    /// the order are applied over it then.
    Applied apply(const OwnOrderReport& report);
    /// Keeps a stream report of an order no card names yet, for when one does.
    void keep(const StockOrderUpdate& update);

    /// Where the book stands now: a read of the venue's own orders takes it as it begins and
    /// hands it on in each of its reports (OwnOrderReport::readBegan).
    quint64 readMark() const { return m_told; }

    /// A runner's title on a card: its name, else its id.
    static QString titleOf(const StockRunner& runner);

    /// The card under `key`; null when there is none.
    OwnOrderViewModel* card(const QString& key) const;
    bool contains(const QString& key) const { return m_entries.contains(key); }
    /// Every card, in the order they were made.
    const QList<OwnOrderViewModel*>& cards() const { return m_cards; }
    /// The cards still working (pending, unmatched or partly matched), in the order made.
    const QList<OwnOrderViewModel*>& working() const { return m_working; }
    /// The first working card of the outcome at that price, else the first working one of
    /// the outcome; none for an empty id.
    OwnOrderViewModel* matchOwn(const QString& outcomeId, const Decimal& price) const;
    /// Whether the venue holds the order `orderId` to stay when the market turns in play, as
    /// the newest report that said so told; none when no report of it said.
    std::optional<bool> keepInPlay(const QString& orderId) const;

    /// While priming (until the window's first read of its own orders ended) no sound plays.
    void setPriming(bool priming) { m_priming = priming; }
    bool isPriming() const { return m_priming; }

private:
    /// Reports of orders no card names yet: at most this many, for at most this long.
    static constexpr qsizetype kEarlyLimit = 256;
    static constexpr qint64 kEarlyMs = 60'000;

    /// How a card's order ended.
    enum class End {
        None,      ///< it works, or failed to be placed
        Inferred,  ///< the window inferred it; a venue report that it rests undoes it
        Unsplit,   ///< the venue said it is gone, not how much had matched
        Confirmed, ///< the venue said so: final
    };
    struct Entry {
        OwnOrderViewModel* card = nullptr;
        qsizetype serial = 0;
        End end = End::None;
        /// The book's count of the last report other than a read the card took; 0: none.
        quint64 told = 0;
    };
    struct Announced {
        StockOrderStatus status = StockOrderStatus::Pending;
        Decimal remaining;
    };
    struct Early {
        StockOrderUpdate update;
        QDateTime at;
    };

    bool makesCard(const OwnOrderReport& report) const;
    bool stale(const Entry& entry, const OwnOrderReport& report) const;
    /// A read begun before the card took a report of another kind.
    static bool overtaken(const Entry& entry, const OwnOrderReport& report);
    static End endOf(const OwnOrderReport& report);
    /// One order into the market and its cards.
    void write(const QString& id, const QString& outcomeId, const QString& outcomeTitle,
               StockSide side, const Decimal& price, const Decimal& size, const Decimal& remaining,
               StockOrderStatus status);
    void show(const QString& cardKey, const QString& sourceKey, const StockRunner& runner,
              const StockOrder& order);
    void setWorking(Entry& entry);
    void announce(const OwnOrderViewModel& card);
    void applyEarly(const QString& orderId);
    /// Keeps what `report` tells of its order's keep-in-play; a stale report only where
    /// nothing newer told it.
    void noteKeepInPlay(const OwnOrderReport& report, bool stale);

    StockMarketPtr m_market;
    QObject* m_parent;
    CardWinRule m_winRule;
    Clock& m_clock;
    Logger m_logger;
    Hooks m_hooks;
    QHash<QString, Entry> m_entries;
    QList<OwnOrderViewModel*> m_cards;
    QList<OwnOrderViewModel*> m_working;
    QHash<QString, Announced> m_announced;
    /// Order id → whether the venue holds it to stay in play, for the orders a report said.
    QHash<QString, bool> m_keepInPlay;
    std::deque<Early> m_early;
    /// Counts the reports other than reads the cards took.
    quint64 m_told = 0;
    bool m_priming = true;
    /// A withdrawal is being applied: its cards make no sound.
    bool m_quiet = false;
};

} // namespace vexlane
