#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "base/LockFile.h"

class QQmlEngine;

namespace vexlane {

/// Why this start cannot become the program (the program that holds the data folder never
/// answers or cannot be reached, or the folder's lock is another machine's), shown in a small
/// window (StartRefusedWindow) with what the trader can do, and a Close button. UI thread only.
class StartRefusal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by StartRefusal::showAndWait")
    /// What happened and what to do, shown wrapped as plain text.
    Q_PROPERTY(QString message READ message CONSTANT)

public:
    explicit StartRefusal(QString message, QObject* parent = nullptr);
    ~StartRefusal() override;

    /// The message of a holder that never answered: the data folder `folder` and the
    /// holder `holder` (holderText()).
    static QString noAnswer(const QString& folder, const QString& holder);
    /// The message of a live holder that no try reached (it may run without its socket).
    static QString unreached(const QString& folder, const QString& holder);
    /// The message of a lock of another machine: the folder, the holder and the lock file.
    static QString otherMachine(const QString& folder, const QString& holder,
                                const QString& lockFile);
    /// The holder as the messages name it: "process 12 on host", or that the lock names
    /// none, in the trader's language.
    static QString holderText(const LockFile::Holder& holder);

    /// Shows `message` in a window made in `engine` and runs the event loop until it closes.
    static void showAndWait(QQmlEngine& engine, QString message);

    QString message() const { return m_message; }
    /// The Close button.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void closeRequested();

private:
    QString m_message;
};

} // namespace vexlane
