#pragma once

// What the Betfair adapter's sources share: the "Betfair: " failures and the small readers of
// optional answer fields.

#include <optional>

#include <QList>
#include <QString>

#include "base/Decimal.h"
#include "base/Error.h"
#include "net/ApiResponse.h"

namespace vexlane::betfairstock {

inline const QString kBetfairPrefix = QStringLiteral("Betfair: ");

/// The order, login and history failure: "Betfair: " and Betfair's code, or the REST error
/// text when there is no code.
template <typename T> [[noreturn]] void throwBetfair(const ApiResponse<T>& answer)
{
    throw InvalidOperationException(kBetfairPrefix +
                                    answer.errorCode.value_or(answer.error.value_or(QString())));
}

template <typename T> void requireSuccess(const ApiResponse<T>& answer)
{
    if (!answer.isSuccess)
        throwBetfair(answer);
}

/// The browser reads' failure: the REST error text.
template <typename T> void requireBrowse(const ApiResponse<T>& answer)
{
    if (answer.isSuccess)
        return;
    const QString text = answer.error.value_or(QString());
    throw InvalidOperationException(text.isEmpty() ? QStringLiteral("Betfair request failed")
                                                   : text);
}

// A reference, never a temporary: range-for over a temporary inside a coroutine is one of
// the forms g++ 12 gets wrong.
template <typename T> const QList<T>& listOf(const ApiResponse<QList<T>>& answer)
{
    static const QList<T> empty;
    return answer.data ? *answer.data : empty;
}

inline bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

inline Decimal orZero(const std::optional<Decimal>& value)
{
    return value.value_or(Decimal());
}

} // namespace vexlane::betfairstock
