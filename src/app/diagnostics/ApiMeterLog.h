#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/Logger.h"

namespace vexlane {

class Clock;
class PeriodicTicker;

/// Writes the API meter's text report into the log every 10 minutes for the rest of the
/// run, through the logger "ApiMeter" at Info: the log feed always gets it, the log file
/// only while file logging is on.
class ApiMeterLog {
public:
    /// The time between two reports; there is no report at start.
    static constexpr qint64 intervalMs = 600'000;

    /// Starts the report of the process (system clock, the process meter); every call after
    /// the first does nothing. The loop runs on the calling thread's event loop, the thread
    /// that also feeds the meter.
    static void start();

    /// A report loop on `clock` writing what `report` gives (tests use a fake clock).
    ApiMeterLog(Clock& clock, std::function<QString()> report);
    /// Stops the loop; it ends on the next turn of the event loop.
    ~ApiMeterLog();
    ApiMeterLog(const ApiMeterLog&) = delete;
    ApiMeterLog& operator=(const ApiMeterLog&) = delete;

    /// Starts the loop unless it was started before; true when this call started it.
    bool begin();

private:
    /// The loop: one report on every tick of `ticker`, until it stops. A report that fails
    /// is logged at Error and the next tick tries again.
    static QCoro::Task<void> loopAsync(std::shared_ptr<PeriodicTicker> ticker,
                                       std::function<QString()> report, Logger log);

    Clock* m_clock;
    std::function<QString()> m_report;
    std::atomic<bool> m_started{false};
    std::shared_ptr<PeriodicTicker> m_ticker;
    Logger m_log{QStringLiteral("ApiMeter")};
};

} // namespace vexlane
