#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include "stock/StockAccountRecords.h"
#include "stock/StockEnums.h"
#include "stock/StockLadder.h"
#include "stock/StockOrderRecords.h"
#include "stock/StockPositionBook.h"
#include "stock/StockPositionLeg.h"
#include "stock/StockRunner.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// A fill filed on one runner by StockMarket::apply.
struct StockTradeSpread {
    StockRunnerPtr runner;
    StockTradePtr trade;
};

/// An order filed on one runner under a key by StockMarket::apply.
struct StockOrderSpread {
    StockRunnerPtr runner;
    QString key;
    StockOrderPtr order;
};

/// One open market: its runners with their books, own fills and orders, staged draft legs
/// and the position book. Built by an adapter, then fed price updates, fills and orders on
/// one thread (the window's) for as long as the window lives. A venue's market class may
/// derive and override the hooks. Signals are raised synchronously inside the calls.
class StockMarket : public QObject {
    Q_OBJECT

public:
    explicit StockMarket(QObject* parent = nullptr);
    ~StockMarket() override;

    QString id; ///< the venue's market id
    QString name;
    QString eventId;
    QString eventName;
    QString gameId; ///< id under which live scores of the event are asked for
    QString iconUrl;
    QString sportId;
    QString sportName;
    QString category; ///< the venue's category, where it has one
    /// The tick ladder a ladder window last set; null until then.
    std::shared_ptr<const StockLadder> ladder;
    StockMarketState state = StockMarketState::Closed;
    bool inPlay = false;
    std::optional<qint32> delay; ///< bet delay in seconds
    std::optional<QDateTime> startTime;
    std::optional<QDateTime> endTime;

    /// Outcomes in the venue's order.
    const QList<StockRunnerPtr>& runners() const { return m_runners; }
    /// Replaces the runners and points each back at this market.
    void setRunners(QList<StockRunnerPtr> runners);
    /// The first runner with this id (exact comparison); null when there is none.
    StockRunner* runner(const QString& runnerId) const;
    /// Any runner has a fill, an order or a non-empty book.
    bool hasState() const;

    /// The position book, created by `newPositions` on first use.
    StockPositionBook& positions();

    /// Copies the update's state, in-play flag and delay; on a snapshot clears the books of
    /// the runners its levels name; sets each level on its runner's book (levels of unknown
    /// runners are skipped); then raises runnerChanged once per touched runner, in the order
    /// each was first touched. Traded volume, last trade and tick changes are not stored.
    void apply(const StockPriceUpdate& update);
    /// Files a fill on each runner `spread` yields and recounts it. A runner that already
    /// holds a fill with the same non-empty id is left alone and not listed in the result.
    QList<StockTradeSpread> apply(const StockTradePtr& trade);
    /// Takes the fill with this id, and every fill `spread` filed of it on other runners, out
    /// of their runners and recounts each; their ids stay known, so a late copy of the fill
    /// is not filed again. Returns the runners it was taken from.
    QList<StockRunner*> withdraw(const QString& tradeId);
    /// Stores the order under its key on each runner `spread` yields (replacing the earlier
    /// state of that key) and recounts it.
    QList<StockOrderSpread> apply(const StockOrderPtr& order);

    /// Stores `legs` as the staged legs of a runner (an empty list removes them), then
    /// refreshes every runner's `staged` through `stagedFor` and raises runnerRecounted for
    /// each.
    void stage(const QString& runnerId, const QList<StockPositionLeg>& legs);
    /// The staged legs stored for a runner id, or an empty list.
    QList<StockPositionLeg> stagedOn(const QString& runnerId) const;
    /// Stores the runner's matched and resting legs in the position book and raises
    /// runnerRecounted.
    void recount(StockRunner& runner);

    /// The window's tab title: the name, or the id when there is no name.
    virtual QString shortName() const;
    /// A new position book for this market; called once, on first use.
    virtual std::unique_ptr<StockPositionBook> newPositions() const;
    /// The staged legs shown on a runner; `stagedOn` its id here.
    virtual QList<StockPositionLeg> stagedFor(const StockRunner& runner) const;
    /// The runners a fill applies to; here the runner with the fill's runner id, if any.
    virtual QList<StockTradeSpread> spread(const StockTradePtr& trade) const;
    /// The runners and keys an order applies to; here the runner with the order's runner
    /// id, keyed by the order id, if any.
    virtual QList<StockOrderSpread> spread(const StockOrderPtr& order) const;

Q_SIGNALS:
    /// A runner's book changed.
    void runnerChanged(vexlane::StockRunner* runner);
    /// A runner's legs or staged legs changed.
    void runnerRecounted(vexlane::StockRunner* runner);

protected:
    /// The shared pointer that holds `runnerId`'s runner; null when there is none.
    StockRunnerPtr runnerPtr(const QString& runnerId) const;

private:
    QList<StockRunnerPtr> m_runners;
    QHash<QString, QList<StockPositionLeg>> m_staged;
    std::unique_ptr<StockPositionBook> m_positions;
    /// The place of the first runner with `runnerId` in the list, or -1; call
    /// checkLookUps() first.
    qsizetype runnerIndex(const QString& runnerId);
    /// Forgets the remembered look-ups when a runner's id (or the list) changed since.
    void checkLookUps();

    // Runners touched by the price update being applied; kept to reuse its storage.
    std::vector<StockRunnerPtr> m_touched;
    // Runner look-ups of price levels, remembered by the text data of the id looked up
    // (venues hand out one shared text per runner id), with the runners' ids as they were
    // then. Shared text data is never written over, so the same data is the same id, and
    // a runner whose id was changed holds other data: the look-ups are then made again.
    struct RunnerLookUp {
        QString id;
        qsizetype index = -1;
    };
    std::vector<RunnerLookUp> m_lookUps;
    std::vector<QString> m_lookUpIds;
};

using StockMarketPtr = std::shared_ptr<StockMarket>;

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::StockMarketPtr)
