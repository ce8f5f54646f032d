#pragma once

#include <QString>
#include <QtGlobal>

namespace vexlane {

/// The customer reference the engine sends with every order of an executor.
struct EngineOrderRef {
    /// "3-<worker id>-<task id>"; worker 17 of task 5 gives "3-17-5". Never parsed back.
    static QString encode(qint64 workerId, qint64 taskId)
    {
        return QStringLiteral("3-") + QString::number(workerId) + QLatin1Char('-') +
               QString::number(taskId);
    }
};

} // namespace vexlane
