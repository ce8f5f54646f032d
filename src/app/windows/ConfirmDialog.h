#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QWindow;

namespace vexlane {

class AppWindow;

/// A yes/no question in a small modal window (ConfirmWindow): Yes (Enter) and No (Escape).
/// The view model of one question; the window lives for that question only. UI thread only.
class ConfirmDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ConfirmDialog::askAsync")
    /// The question, shown wrapped as plain text.
    Q_PROPERTY(QString message READ message CONSTANT)

public:
    explicit ConfirmDialog(QString message, QObject* parent = nullptr);
    ~ConfirmDialog() override;

    /// Asks `message` in a window titled `title`, modal to `owner` (none: to the whole
    /// program) and centred on it, and ends when the window closes: true for Yes, false for
    /// No or when the window was closed another way. The window is made in `engine`.
    static QCoro::Task<bool> askAsync(QQmlEngine& engine, QWindow* owner, QString title,
                                      QString message);
    /// The same, modal to the program window `owner`, in the engine that made it. Throws
    /// InvalidOperationException when `owner` was not made from QML.
    static QCoro::Task<bool> askAsync(AppWindow& owner, QString title, QString message);

    QString message() const { return m_message; }
    /// The answer given; none until a button was pressed.
    std::optional<bool> answer() const { return m_answer; }

    /// The Yes (true) or No (false) button: keeps the first answer and closes the window.
    Q_INVOKABLE void choose(bool yes);

Q_SIGNALS:
    /// A button was pressed.
    void chosen();

private:
    QString m_message;
    std::optional<bool> m_answer;
};

} // namespace vexlane
