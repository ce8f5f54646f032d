/*
 * Lets a view run a synchronous action: execute() asks canExecute() first, and both call the
 * stored functions through guardUi(), so that an exception does not reach the caller.
 */
#include "app/mvvm/RelayCommand.h"

#include "app/mvvm/UiExceptionSink.h"

namespace vexlane {

RelayCommand::RelayCommand(Action action, Condition canExecute, QObject* parent)
    : QObject(parent), m_action(std::move(action)), m_canExecute(std::move(canExecute))
{
}

// The wrapper drops the view's parameter, so both constructors store the same kind of action.
RelayCommand::RelayCommand(std::function<void()> action, Condition canExecute, QObject* parent)
    : RelayCommand(Action([a = std::move(action)](const QVariant&) { a(); }), std::move(canExecute),
                   parent)
{
}

bool RelayCommand::canExecute() const
{
    if (!m_canExecute)
        return true;
    // False is the answer when the condition throws.
    return guardUi([&] { return m_canExecute(); }, false);
}

void RelayCommand::execute(const QVariant& parameter)
{
    if (!canExecute() || !m_action)
        return;
    // A copy: the action may close the view model that owns this command.
    const Action action = m_action;
    guardUi([&] { action(parameter); });
}

void RelayCommand::refresh()
{
    Q_EMIT canExecuteChanged();
}

} // namespace vexlane
