#pragma once

// Value types of the Polymarket adapter: the browse filter and category, a market's fee
// terms and one own fill (PolyFills prices it).

#include <optional>
#include <utility>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "base/Decimal.h"
#include "base/EnumNames.h"
#include "stock/StockAccountRecords.h"
#include "stock/StockEnums.h"
#include "stock/StockStreamRecords.h"

namespace vexlane {

/// Order of the catalogue's event lists.
enum class PolySort : qint32 {
    Volume24Hr = 0,
    Volume = 1,
    Liquidity = 2,
    Newest = 3,
    EndingSoon = 4,
    Competitive = 5,
};

/// Which events of the sports category a browse shows.
enum class PolyScope : qint32 { All = 0, Matches = 1, Futures = 2 };

/// Date window of a browse.
enum class PolyDates : qint32 { All = 0, Live = 1, Today = 2, Tomorrow = 3, After = 4 };

/// Name tables of the browse enums: declared names (logs print them).
const EnumNames<PolySort>& enumNames(PolySort);
const EnumNames<PolyScope>& enumNames(PolyScope);
const EnumNames<PolyDates>& enumNames(PolyDates);

/// The browse filter the markets view hands to the adapter.
struct PolyBrowse {
    PolySort sort = PolySort::Volume24Hr;
    PolyScope scope = PolyScope::All;
    PolyDates dates = PolyDates::All;
    qint32 pages = 1; ///< catalogue pages of events to scan (clamped to 1..5 by the scan)

    /// "PolyBrowse { Sort = Volume24Hr, Scope = All, Dates = All, Pages = 1 }", for logs.
    QString toString() const;
    friend bool operator==(const PolyBrowse&, const PolyBrowse&) = default;
};

/// One browse category: a catalogue tag.
struct PolyCategory {
    QString id;
    QString slug;
    QString name;

    /// "PolyCategory { Id = 2, Slug = politics, Name = Politics }", for logs.
    QString toString() const;
    friend bool operator==(const PolyCategory&, const PolyCategory&) = default;
};

/// The fee terms of one market. Unknown terms charge nothing.
struct MarketTerms {
    Decimal feeRate;
    bool takerOnly = true;
    Decimal rebateRate;
    bool isKnown = false;

    /// "MarketTerms { FeeRate = 0.02, TakerOnly = True, RebateRate = 0, IsKnown = True }".
    QString toString() const;
    friend bool operator==(const MarketTerms&, const MarketTerms&) = default;
};

/// One own fill in decimal odds and stake.
struct PolyFill {
    QString tradeId;
    QString orderId;
    QString marketId;
    QString runnerId;
    QString outcomeTitle;
    StockSide side = StockSide::Back;
    Decimal price;  ///< decimal odds; 0 when the probability had none
    Decimal size;   ///< stake: shares times probability, to the cent
    Decimal shares; ///< the venue's size
    Decimal fee;
    bool feeKnown = true;
    bool isMaker = false;
    std::optional<QDateTime> matchedAt;

    /// "PolyFill { TradeId = …, …, MatchedAt = … }" with every member in order; an absent
    /// match time prints as nothing.
    QString toString() const;
    friend bool operator==(const PolyFill&, const PolyFill&) = default;
};

} // namespace vexlane
