#pragma once

#include <functional>

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// A command a view binds to: `execute` runs the action when `canExecute` allows it, and
/// `refresh()` tells the view to read `canExecute` again after the state it depends on
/// changed. Exceptions of the action or the condition go to the UiExceptionSink.
class RelayCommand : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its view model")
    /// Whether the action may run now (a condition that throws counts as false).
    Q_PROPERTY(bool canExecute READ canExecute NOTIFY canExecuteChanged)

public:
    using Action = std::function<void(const QVariant&)>;
    using Condition = std::function<bool()>;

    /// An action that takes the view's parameter; without a condition it can always run.
    explicit RelayCommand(Action action, Condition canExecute = {}, QObject* parent = nullptr);
    /// An action without a parameter.
    explicit RelayCommand(std::function<void()> action, Condition canExecute = {},
                          QObject* parent = nullptr);

    bool canExecute() const;
    /// Runs the action with `parameter` when canExecute() is true; otherwise does nothing.
    Q_INVOKABLE void execute(const QVariant& parameter = {});
    /// Signals canExecuteChanged so that bound views read the condition again.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void canExecuteChanged();

private:
    Action m_action;
    Condition m_canExecute;
};

} // namespace vexlane
