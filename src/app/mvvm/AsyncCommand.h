#pragma once

#include <functional>

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace vexlane {

/// A command whose action is a coroutine. It never runs twice at once: while a run is in
/// progress `running` is true, `canExecute` is false and `execute` does nothing. An
/// exception that ends a run goes to the UiExceptionSink (a cancellation only to a Debug
/// line); either way the command can run again afterwards.
class AsyncCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its view model")
    /// Whether the action may start now: not running, and the condition allows it.
    Q_PROPERTY(bool canExecute READ canExecute NOTIFY canExecuteChanged)
    /// Whether a run is in progress.
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    using Action = std::function<QCoro::Task<void>(QVariant)>;
    using Condition = std::function<bool()>;

    explicit AsyncCommand(Action action, Condition canExecute = {}, QObject* parent = nullptr);
    /// An action without a parameter.
    explicit AsyncCommand(std::function<QCoro::Task<void>()> action, Condition canExecute = {},
                          QObject* parent = nullptr);

    bool canExecute() const;
    bool isRunning() const { return m_running; }

    /// Starts a run with `parameter` when canExecute() is true; returns at the run's first
    /// suspension. Otherwise does nothing.
    Q_INVOKABLE void execute(const QVariant& parameter = {});
    /// Signals canExecuteChanged so that bound views read the condition again.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void canExecuteChanged();
    void runningChanged();

private:
    QCoro::Task<void> run(Action action, QVariant parameter);
    void setRunning(bool running);

    Action m_action;
    Condition m_canExecute;
    bool m_running = false;
};

} // namespace vexlane
