#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/mvvm/RelayCommand.h"
#include "base/Logger.h"

namespace vexlane {

class IBalanceService;
class ISettingManager;
class ITelemetry;
class StockSession;

/// The Diagnostics page of the settings window: usage reporting, the maker's-machine mark
/// and the log file, each applied and saved at once, and the report for support and the log
/// folder shown in the file manager. Reads the switches once, when made. UI thread only.
class DiagnosticsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    /// Whether usage reporting is on.
    Q_PROPERTY(bool telemetryOn READ telemetryOn WRITE setTelemetryOn NOTIFY telemetryOnChanged)
    /// Whether this machine is one of the maker's own.
    Q_PROPERTY(
        bool telemetryMine READ telemetryMine WRITE setTelemetryMine NOTIFY telemetryMineChanged)
    /// Whether the log file takes lines from Debug on.
    Q_PROPERTY(bool writeLog READ writeLog WRITE setWriteLog NOTIFY writeLogChanged)
    /// The last report's full path, or why it failed; empty before the first report.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    /// Writes the report for support and shows it in the file manager.
    Q_PROPERTY(vexlane::RelayCommand* saveReportCommand READ saveReportCommand CONSTANT)
    /// Shows the log folder in the file manager.
    Q_PROPERTY(vexlane::RelayCommand* openFolderCommand READ openFolderCommand CONSTANT)

public:
    /// Shows a file or folder in the file manager; throws when it cannot.
    using Reveal = std::function<void(const QString& path)>;

    /// The services must outlive the view model. `revealer` empty: the platform's file manager
    /// (platformReveal).
    DiagnosticsViewModel(ISettingManager& settings, const StockSession& session,
                         const IBalanceService& balance, ITelemetry& telemetry,
                         Reveal revealer = {}, QObject* parent = nullptr);

    /// Opens the folder that holds `path`: on Windows the explorer with `path` selected,
    /// elsewhere the containing folder through the desktop's file manager. Throws
    /// IOException when nothing could be started.
    static void platformReveal(const QString& path);

    bool telemetryOn() const { return m_telemetryOn; }
    void setTelemetryOn(bool on);
    bool telemetryMine() const { return m_telemetryMine; }
    void setTelemetryMine(bool mine);
    bool writeLog() const { return m_writeLog; }
    /// Stores and saves the setting, applies the logging set-up at once and logs the switch.
    void setWriteLog(bool write);
    QString status() const { return m_status; }
    RelayCommand* saveReportCommand() const { return m_saveReport; }
    RelayCommand* openFolderCommand() const { return m_openFolder; }

    /// Writes the report; `status` becomes its path (or the failure text), then the report
    /// is shown in the file manager.
    void saveReport();
    /// Shows `path` in the file manager; a failure is only logged.
    void reveal(const QString& path);

Q_SIGNALS:
    void telemetryOnChanged();
    void telemetryMineChanged();
    void writeLogChanged();
    void statusChanged();

private:
    void setStatus(const QString& status);

    Logger m_log{QStringLiteral("Vexlane.App.Windows.SettingsWindows.DiagnosticsViewModel")};
    ISettingManager* m_settings;
    const StockSession* m_session;
    const IBalanceService* m_balance;
    ITelemetry* m_telemetry;
    Reveal m_reveal;
    bool m_telemetryOn;
    bool m_telemetryMine;
    bool m_writeLog;
    QString m_status;
    RelayCommand* m_saveReport;
    RelayCommand* m_openFolder;
};

} // namespace vexlane
