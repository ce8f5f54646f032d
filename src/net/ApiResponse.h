#pragma once

#include <optional>
#include <utility>

#include <QString>

#include "base/Logger.h"

namespace vexlane {

/// The result of one REST operation: the data read from the answer, or the failure text
/// (and the exchange's own error code when the client could read one). Expected failures
/// of a call always come back this way, never as an exception.
template <typename T> struct ApiResponse {
    bool isSuccess = false;
    std::optional<T> data;            ///< absent on failure and on an allowed empty answer
    std::optional<QString> error;     ///< absent on success
    std::optional<QString> errorCode; ///< the exchange's code, when its error body had one
    /// A failure whose request may still have been carried out: it was written and its
    /// answer was lost (a time-out, a caller or an owner that stopped waiting, a server
    /// error, a connection that broke after sending, an answer that said nothing).
    /// A call that changes something (placing an order) must be read back, not repeated.
    bool answerLost = false;

    /// A success carrying `value`.
    static ApiResponse success(T value) { return {true, std::move(value), {}, {}, false}; }
    /// A success without data (a 2xx answer with an empty body where that is allowed).
    static ApiResponse successEmpty() { return {true, std::nullopt, {}, {}, false}; }
    static ApiResponse fail(QString message, std::optional<QString> code = std::nullopt)
    {
        return {false, std::nullopt, std::move(message), std::move(code), false};
    }
    /// A failure of a call that may have been carried out (see `answerLost`).
    static ApiResponse lost(QString message, std::optional<QString> code = std::nullopt)
    {
        return {false, std::nullopt, std::move(message), std::move(code), true};
    }

    bool operator==(const ApiResponse&) const = default;

    /// "ApiResponse { IsSuccess = True, Data = …, Error = …, ErrorCode = … }"; an absent
    /// member prints as nothing. Data prints through its log text form where it has one.
    QString toString() const
    {
        QString dataText;
        if constexpr (requires(const T& v) { logValue(v); }) {
            if (data)
                dataText = logValue(*data);
        }
        return QStringLiteral("ApiResponse { IsSuccess = ") +
               (isSuccess ? QStringLiteral("True") : QStringLiteral("False")) +
               QStringLiteral(", Data = ") + dataText + QStringLiteral(", Error = ") +
               error.value_or(QString()) + QStringLiteral(", ErrorCode = ") +
               errorCode.value_or(QString()) + QStringLiteral(" }");
    }
};

} // namespace vexlane
