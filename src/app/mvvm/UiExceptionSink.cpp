#include "app/mvvm/UiExceptionSink.h"

#include "base/Logger.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

UiExceptionSink::Handler& handler()
{
    static UiExceptionSink::Handler instance;
    return instance;
}

void writeDefaultLine(const std::exception_ptr& error) noexcept
{
    try {
        const Logger log(u"Vexlane.App.Program"_s);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            log.error(e, u"Unhandled exception on the UI thread.");
        } catch (...) {
            log.error(u"Unhandled exception on the UI thread.");
        }
    } catch (...) {
        // Logging itself failed; there is nowhere left to report to.
    }
}

} // namespace

void UiExceptionSink::setHandler(Handler h)
{
    handler() = std::move(h);
}

void UiExceptionSink::report(const std::exception_ptr& error) noexcept
{
    if (const Handler& h = handler()) {
        try {
            h(error);
            return;
        } catch (...) {
            // The handler failed: the default line keeps the error from getting lost.
        }
    }
    writeDefaultLine(error);
}

} // namespace vexlane
