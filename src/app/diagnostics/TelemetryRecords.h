#pragma once

// The usage telemetry's records: what one POST carries and what the queue file keeps.

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

namespace vexlane {

/// One usage event.
struct TelemetryEvent {
    qint32 seq = 0; ///< 1 for the first event of the process, then 2, 3 ...
    QDateTime at;   ///< UTC
    QString kind;   ///< TelemetryKinds::name
};

/// One crash record.
struct TelemetryCrash {
    QDateTime at;   ///< UTC
    QString kind;   ///< short type name of the innermost exception
    QString origin; ///< where the crash was caught: "fatal", "background", "task", "ui"
    QString signature;
    std::optional<QString> frames;
    qint32 count = 1;
};

/// The body of one POST.
struct TelemetryBatch {
    QString install;
    QString session;
    std::optional<QString> wallet; ///< "0x" and eight hexadecimal digits, once identified
    std::optional<QString> os;
    std::optional<QString> arch;  ///< "X64", "Arm64", ...
    std::optional<QString> stock; ///< the last exchange kind in lower case
    QString channel = QStringLiteral("release");
    bool mine = false;
    QList<TelemetryEvent> events;
    QList<TelemetryCrash> crashes;
};

/// A batch with where it goes: one element of the queue file.
struct PendingBatch {
    QString version;
    QString platform;
    TelemetryBatch body;
};

} // namespace vexlane
