#pragma once

#include <array>
#include <memory>

#include <QtGlobal>

#include "base/Decimal.h"
#include "engine/markets/EngineMarketStatus.h"
#include "stock/StockBook.h"

namespace vexlane {

class StockLadder;

/// One price level of a snapshot. Empty when its price is 0 or less, whatever its size.
struct EngineBookLevel {
    Decimal price;
    Decimal size;

    bool isEmpty() const { return price <= Decimal(); }

    friend bool operator==(const EngineBookLevel&, const EngineBookLevel&) = default;
};

/// The price picture a worker and its executors act on, with the market's status.
class EnginePrice {
public:
    /// Immutable once installed; compared by value over every member (decimals by value).
    struct Snapshot {
        EngineMarketStatus status = EngineMarketStatus::Inactive;
        qint32 betDelay = 0;
        EngineBookLevel b0, b1, b2;
        EngineBookLevel l0, l1, l2;
        Decimal ltp;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    using SnapshotPtr = std::shared_ptr<const Snapshot>;

    /// Starts Inactive, bet delay 0, six empty levels, last traded price 0, no ladder.
    EnginePrice();

    const SnapshotPtr& current() const { return m_current; }
    /// Installs `snapshot` as the current one.
    void setCurrent(SnapshotPtr snapshot) { m_current = std::move(snapshot); }
    const std::shared_ptr<const StockLadder>& ladder() const { return m_ladder; }
    void setLadder(std::shared_ptr<const StockLadder> ladder) { m_ladder = std::move(ladder); }

    Decimal backPrice() const { return m_current->b0.price; }
    Decimal layPrice() const { return m_current->l0.price; }
    /// Level `index` of one side: 0 and 1 as given, any other index the third level.
    const EngineBookLevel& getLevel(bool lay, int index) const;

    /// The first three levels of one side of `book`: back prices ascending (best back
    /// first), lay prices descending (best lay first); missing levels stay empty.
    static std::array<EngineBookLevel, 3> levels(const StockBook& book, bool lay);

    /// Installs a copy of the current snapshot with the three levels of each side of `book`
    /// and `ltp` (status and bet delay kept). False, and nothing changes, when that copy
    /// equals the current snapshot by value.
    bool update(const StockBook& book, const Decimal& ltp);

private:
    SnapshotPtr m_current;
    std::shared_ptr<const StockLadder> m_ladder;
};

} // namespace vexlane
