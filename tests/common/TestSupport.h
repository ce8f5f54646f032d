#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"

namespace vexlane::test {

/// A decimal from its text, keeping the scale as written ("2.50" has two decimals).
inline Decimal dec(const char* text)
{
    return Decimal::parse(std::string_view(text));
}

/// Routes Qt messages: warnings and worse fail the running test unless expected.
void installQtMessageGuard();

/// Collects Qt warnings instead of failing while alive (tests that provoke them).
class ExpectQtWarnings {
public:
    ExpectQtWarnings();
    ~ExpectQtWarnings();
    const QStringList& messages() const;
};

namespace detail {
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error,
                          bool& done)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr& error, bool& done);
void spinUntilDone(const bool& done);
} // namespace detail

/// Runs the event loop until the task finishes and returns its value; an exception the
/// task ends with is rethrown here.
template <typename T>
T await(QCoro::Task<T>&& task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(std::move(task), value, error, done);
    detail::spinUntilDone(done);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
inline void await(QCoro::Task<void>&& task)
{
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::captureVoid(std::move(task), error, done);
    detail::spinUntilDone(done);
    if (error)
        std::rethrow_exception(error);
}

/// Spins the event loop until `done` is true or `timeoutMs` pass; returns `done()`.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000);

/// Absolute path of a file under tests/data.
QString testData(const QString& relative);
QByteArray readFile(const QString& path);

} // namespace vexlane::test
