/*
 * Backs the diagnostics settings: three switches, a report writer and a way to show files on the
 * desktop. Each switch setter drops an unchanged value, then passes the new one on before it
 * signals. Saving a report sets the status first and reveals the file after, through the same path
 * that opens the log folder.
 */
#include "app/windows/settings/DiagnosticsViewModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "app/AppInfo.h"
#include "app/diagnostics/DiagnosticsReport.h"
#include "app/diagnostics/ITelemetry.h"
#include "app/diagnostics/LogSetup.h"
#include "app/localization/Loc.h"
#include "app/settings/ISettingManager.h"
#include "base/Error.h"
#include "base/SetIfChanged.h"

namespace vexlane {

using namespace Qt::StringLiterals;

// The services are kept as bare pointers, so they must outlive this object. The telemetry switch
// starts from the service itself, the other two from the stored settings. An empty `revealer`
// falls back to the platform's own.
DiagnosticsViewModel::DiagnosticsViewModel(ISettingManager& settings, const StockSession& session,
                                           const IBalanceService& balance, ITelemetry& telemetry,
                                           Reveal revealer, QObject* parent)
    : QObject(parent), m_settings(&settings), m_session(&session), m_balance(&balance),
      m_telemetry(&telemetry), m_reveal(revealer ? std::move(revealer) : Reveal(&platformReveal)),
      m_telemetryOn(telemetry.enabled()), m_telemetryMine(settings.settings().telemetryMine),
      m_writeLog(settings.settings().writeLog),
      m_saveReport(new RelayCommand([this] { saveReport(); }, {}, this)),
      m_openFolder(new RelayCommand([this] { reveal(LogSetup::directory()); }, {}, this))
{
}

void DiagnosticsViewModel::platformReveal(const QString& path)
{
#ifdef Q_OS_WIN
    // The explorer reads "/select," and the quoted path as one argument, unescaped.
    QProcess explorer;
    explorer.setProgram(u"explorer.exe"_s);
    explorer.setNativeArguments(u"/select,\""_s + QDir::toNativeSeparators(path) + u"\""_s);
    if (!explorer.startDetached())
        throw IOException(u"explorer.exe could not be started."_s);
#else
    // Opens the containing folder without selecting the file: /a/b/report.txt opens /a/b.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        throw IOException(u"No file manager opened "_s + folder + u"."_s);
#endif
}

void DiagnosticsViewModel::setTelemetryOn(bool on)
{
    if (!setIfChanged(m_telemetryOn, on))
        return;
    m_telemetry->setEnabled(on);
    Q_EMIT telemetryOnChanged();
}

void DiagnosticsViewModel::setTelemetryMine(bool mine)
{
    if (!setIfChanged(m_telemetryMine, mine))
        return;
    m_settings->settings().telemetryMine = mine;
    m_settings->save();
    Q_EMIT telemetryMineChanged();
}

void DiagnosticsViewModel::setWriteLog(bool write)
{
    if (!setIfChanged(m_writeLog, write))
        return;
    m_settings->settings().writeLog = write;
    m_settings->save();
    // Applied before the message below, which therefore meets the new logging state.
    LogSetup::apply(write);
    m_log.info(u"Logging turned {0} from settings", write ? u"on"_s : u"off"_s);
    Q_EMIT writeLogChanged();
}

void DiagnosticsViewModel::saveReport()
{
    QString path;
    try {
        path = DiagnosticsReport::write(*m_session, *m_balance, AppInfo::version());
        setStatus(path);
    } catch (const std::exception& e) {
        m_log.error(e, u"Could not write the diagnostics report");
        setStatus(Loc::instance().t(u"Diagnostics_ReportFailed"_s));
        // Without a written file there is no path to reveal.
        return;
    }
    reveal(path);
}

void DiagnosticsViewModel::reveal(const QString& path)
{
    // A failed reveal is only logged, so after a save the status still shows where the report is.
    try {
        m_reveal(path);
    } catch (const std::exception& e) {
        m_log.warn(e, u"Could not open {0}", path);
    }
}

void DiagnosticsViewModel::setStatus(const QString& status)
{
    if (!setIfChanged(m_status, status))
        return;
    Q_EMIT statusChanged();
}

} // namespace vexlane
