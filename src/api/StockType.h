#pragma once

#include <QObject>

#include "base/EnumNames.h"

namespace vexlane {

/// The exchange-kind enumeration. It lives in an inline namespace so that
/// `vexlane::StockType` reads as usual while Qt gets a meta-object for it of its own.
inline namespace ApiEnums {
Q_NAMESPACE

/// Kind of exchange an adapter talks to. The numbers are stored in settings files and
/// must never change.
enum class StockType : qint32 {
    BetDex = 1,
    BetSx = 2,
    Polymarket = 3,
    Kraken = 4,
    Betfair = 5,
};
Q_ENUM_NS(StockType)

} // namespace ApiEnums

/// Name table of StockType: member names ("Polymarket"), parsing ignoring case, numbers kept.
const EnumNames<StockType>& enumNames(StockType);

} // namespace vexlane
