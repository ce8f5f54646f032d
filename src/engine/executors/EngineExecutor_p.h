#pragma once

// What the executor's sources share.

#include <optional>

#include <QString>
#include <QtGlobal>

#include "base/Decimal.h"

namespace vexlane::executor_detail {

/// The first and the longest wait before a failed read of the exchange is asked again.
constexpr qint64 kFirstRetryMs = 1'000;
constexpr qint64 kLongestRetryMs = 30'000;

/// `value` as text; empty when absent.
inline QString textOf(const std::optional<Decimal>& value)
{
    return value ? value->toString() : QString();
}

} // namespace vexlane::executor_detail
