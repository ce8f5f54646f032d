/*
 * Runs a coroutine that waits on a ticker and logs one report per tick. The coroutine gets its own
 * copies of the ticker, the report function and the logger, so it touches no member and can finish
 * after the destructor has stopped the ticker.
 */
#include "app/diagnostics/ApiMeterLog.h"

#include <exception>

#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "base/async/PeriodicTicker.h"
#include "net/ApiMeter.h"
#include "net/ApiMeterReport.h"

using namespace Qt::StringLiterals;

namespace vexlane {

void ApiMeterLog::start()
{
    static ApiMeterLog process(
        Clock::system(), [] { return ApiMeterReport::format(ApiMeter::instance().snapshot()); });
    process.begin();
}

ApiMeterLog::ApiMeterLog(Clock& clock, std::function<QString()> report)
    : m_clock(&clock), m_report(std::move(report))
{
}

ApiMeterLog::~ApiMeterLog()
{
    if (m_ticker)
        m_ticker->stop();
}

bool ApiMeterLog::begin()
{
    // The exchange sets the flag and reads its old value in one step, so a second call never
    // replaces the running ticker.
    if (m_started.exchange(true))
        return false;
    m_ticker = std::make_shared<PeriodicTicker>(intervalMs, *m_clock);
    detach(loopAsync(m_ticker, m_report, m_log), u"API statistics report"_s, m_log);
    return true;
}

QCoro::Task<void> ApiMeterLog::loopAsync(std::shared_ptr<PeriodicTicker> ticker,
                                         std::function<QString()> report, Logger log)
{
    for (;;) {
        const bool ticked = co_await ticker->waitForNextTick();
        if (!ticked)
            break;
        // Inside the loop, so a report that throws costs one tick.
        try {
            // The report is data, not a template: its paths hold braces such as "{id}". Its
            // lines are the program's own and stay lines.
            log.info(u"{0}", LogLines{report()});
        } catch (const std::exception& ex) {
            log.error(ex, u"Failed to write the API statistics report");
        }
    }
}

} // namespace vexlane
