#pragma once

#include <QString>
#include <QtGlobal>

#include "base/Decimal.h"

namespace vexlane {

/// One fill of an engine order.
struct EngineTrade {
    /// The fill's row id; 0 until read back from the store.
    qint64 id = 0;
    qint64 orderId = 0;
    /// The exchange's id of the fill.
    QString tradeId;
    /// Unix milliseconds.
    qint64 time = 0;
    Decimal size;
    Decimal price;

    friend bool operator==(const EngineTrade&, const EngineTrade&) = default;
};

} // namespace vexlane
