/*
 * Runs a coroutine action for a view and tracks whether it is in progress. execute() asks
 * canExecute(), sets the running flag and detaches run(), which awaits the action, handles its
 * exception and clears the flag at the end. Both flag changes pass through setRunning(), whose
 * signals make bound views read the state again.
 */
#include "app/mvvm/AsyncCommand.h"

#include <QPointer>

#include "app/mvvm/UiExceptionSink.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/SetIfChanged.h"
#include "base/async/Async.h"

using namespace Qt::StringLiterals;

namespace vexlane {

AsyncCommand::AsyncCommand(Action action, Condition canExecute, QObject* parent)
    : QObject(parent), m_action(std::move(action)), m_canExecute(std::move(canExecute))
{
}

AsyncCommand::AsyncCommand(std::function<QCoro::Task<void>()> action, Condition canExecute,
                           QObject* parent)
    : AsyncCommand(Action([a = std::move(action)](QVariant) { return a(); }), std::move(canExecute),
                   parent)
{
}

bool AsyncCommand::canExecute() const
{
    if (m_running)
        return false;
    if (!m_canExecute)
        return true;
    // A condition that throws counts as false.
    return guardUi([&] { return m_canExecute(); }, false);
}

void AsyncCommand::execute(const QVariant& parameter)
{
    if (!canExecute() || !m_action)
        return;
    // Set before the action starts, so an action that calls execute() again before its first
    // suspension is turned away.
    setRunning(true);
    // The run keeps its own copy of the action: the coroutine it makes may refer to the
    // action's captures, which must outlive it even when this command is destroyed first.
    detach(run(m_action, parameter), u"Command"_s, Logger(u"Vexlane.App.Mvvm"_s));
}

void AsyncCommand::refresh()
{
    Q_EMIT canExecuteChanged();
}

QCoro::Task<void> AsyncCommand::run(Action action, QVariant parameter)
{
    // The command may be destroyed while the run is suspended; the pointer is then null and the
    // flag is left alone.
    const QPointer<AsyncCommand> alive(this);
    try {
        // Called inside the try, so an action that throws before it returns a task is handled too.
        QCoro::Task<void> task = action(std::move(parameter));
        co_await std::move(task);
    } catch (const OperationCanceledException&) {
        Logger(u"Vexlane.App.Mvvm"_s).debug(u"Command canceled");
    } catch (...) {
        UiExceptionSink::report(std::current_exception());
    }
    if (alive)
        alive->setRunning(false);
}

void AsyncCommand::setRunning(bool running)
{
    if (!setIfChanged(m_running, running))
        return;
    Q_EMIT canExecuteChanged();
    Q_EMIT runningChanged();
}

} // namespace vexlane
