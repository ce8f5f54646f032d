#pragma once

#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "base/Decimal.h"
#include "base/async/Clock.h"

namespace vexlane::test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// A text as GoogleTest prints it best.
inline std::string str(const QString& s)
{
    return s.toStdString();
}
inline std::string str(const char16_t* s)
{
    return QString::fromUtf16(s).toStdString();
}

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

/// Runs the event loop until `done`, moving `clock` on `stepMs` at a time, `spanMs` at most
/// in all. Before each step it waits, in real time, until `answered` says the real I/O the
/// code waits for is over (every request a loopback venue received answered): timers on the
/// fake clock run out only where the code waits for nothing real, however slowly the machine
/// runs. Fails the test when that I/O lasts longer than `ioTimeoutMs`.
bool untilOnClock(FakeClock& clock, const std::function<bool()>& answered,
                  const std::function<bool()>& done, qint64 spanMs = 60'000, qint64 stepMs = 100,
                  int ioTimeoutMs = 60'000);

/// Absolute path of a file under tests/data.
QString testData(const QString& relative);
QByteArray readFile(const QString& path);

} // namespace vexlane::test
