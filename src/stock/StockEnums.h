#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QStringView>

#include "base/EnumNames.h"

namespace vexlane {

/// The model's enumerations. They live in an inline namespace so that `vexlane::StockSide`
/// reads as usual while Qt gets one meta-object for them (the app registers it for QML).
inline namespace StockEnums {
Q_NAMESPACE

/// Side of an order, a fill or a position leg.
enum class StockSide : qint32 { Back = 0, Lay = 1 };
Q_ENUM_NS(StockSide)

/// Status of an own order. An order is resting (still working) while its status is at most
/// PartiallyMatched.
enum class StockOrderStatus : qint32 {
    Pending = 0,
    Unmatched = 1,
    PartiallyMatched = 2,
    Matched = 3,
    Cancelled = 4,
    Failed = 5,
    Won = 6,
    Lost = 7,
    Voided = 8,
};
Q_ENUM_NS(StockOrderStatus)

/// Outcome of a redeem.
enum class StockRedeemStatus : qint32 {
    Done = 0,
    NotSupported = 1,
    NoKey = 2,
    NothingToRedeem = 3,
    Failed = 4,
};
Q_ENUM_NS(StockRedeemStatus)

/// Kind of a market, as the browse lists group them (titles: StockMarketKinds::title).
enum class StockMarketKind : qint32 {
    MatchOdds = 0,
    Handicap = 1,
    Totals = 2,
    Winner = 3,
    Other = 4,
};
Q_ENUM_NS(StockMarketKind)

enum class StockMarketState : qint32 { Closed = 0, Open = 1, Suspended = 2 };
Q_ENUM_NS(StockMarketState)

/// State of an adapter's live connection.
enum class StockLink : qint32 { Down = 0, Connecting = 1, Up = 2 };
Q_ENUM_NS(StockLink)

enum class StockGameEventKind : qint32 {
    Other = 0,
    KickOff = 1,
    Goal = 2,
    Penalty = 3,
    OwnGoal = 4,
    YellowCard = 5,
    RedCard = 6,
    HalfTime = 7,
    SecondHalf = 8,
    FullTime = 9,
};
Q_ENUM_NS(StockGameEventKind)

enum class StockGameKind : qint32 { Other = 0, Football = 1, Tennis = 2 };
Q_ENUM_NS(StockGameKind)

enum class StockGamePhase : qint32 {
    Unknown = 0,
    NotStarted = 1,
    FirstHalf = 2,
    HalfTime = 3,
    SecondHalf = 4,
    ExtraTime = 5,
    Penalties = 6,
    InPlay = 7,
    Finished = 8,
};
Q_ENUM_NS(StockGamePhase)

enum class StockGameTeam : qint32 { None = 0, Home = 1, Away = 2 };
Q_ENUM_NS(StockGameTeam)

/// What an adapter offers beyond the common operations; callers ask IStock::supports first.
enum class StockCapability : qint32 {
    TradedVolume = 0,    ///< traded volume per price (getTradedAsync)
    KeepInPlay = 1,      ///< an order may be kept when the market turns in play
    CancelUnmatched = 2, ///< an order may ask that its unmatched rest be cancelled
    LiveScores = 3,      ///< subscribeGamesAsync
    Redeem = 4,          ///< redeemAsync
    ScoreBoard = 5,      ///< gameUpdated carries a board to draw
};
Q_ENUM_NS(StockCapability)

/// The exchange kind. Kept with an account to key its rows in the engine store, by number.
enum class StockType : qint32 { BetDex = 1, BetSx = 2, Polymarket = 3, Kraken = 4, Betfair = 5 };
Q_ENUM_NS(StockType)

} // namespace StockEnums

/// Name tables of the model enums: declared names, parsing ignoring case, numbers kept.
const EnumNames<StockSide>& enumNames(StockSide);
const EnumNames<StockOrderStatus>& enumNames(StockOrderStatus);
const EnumNames<StockRedeemStatus>& enumNames(StockRedeemStatus);
const EnumNames<StockMarketKind>& enumNames(StockMarketKind);
const EnumNames<StockMarketState>& enumNames(StockMarketState);
const EnumNames<StockLink>& enumNames(StockLink);
const EnumNames<StockGameEventKind>& enumNames(StockGameEventKind);
const EnumNames<StockGameKind>& enumNames(StockGameKind);
const EnumNames<StockGamePhase>& enumNames(StockGamePhase);
const EnumNames<StockGameTeam>& enumNames(StockGameTeam);
const EnumNames<StockCapability>& enumNames(StockCapability);
const EnumNames<StockType>& enumNames(StockType);

/// Declared member name of a model enum value ("PartiallyMatched"); an undefined value
/// prints as its number.
template <typename E>
requires requires(E e)
{
    enumNames(e);
}
QString enumName(E value)
{
    return enumNames(value).toString(value);
}

/// A member name (any letter case) or a number; nullopt for any other text.
template <typename E>
requires requires(E e)
{
    enumNames(e);
}
std::optional<E> parseEnum(QStringView text)
{
    return enumNames(E{}).tryParse(text);
}

/// An order with this status is still working (Pending, Unmatched or PartiallyMatched).
constexpr bool isResting(StockOrderStatus status) noexcept
{
    return static_cast<qint32>(status) <= static_cast<qint32>(StockOrderStatus::PartiallyMatched);
}

} // namespace vexlane
