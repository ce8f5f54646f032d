#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "app/AppInfo.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/updates/UpdateInfo.h"

namespace vexlane {

class IUpdateService;

/// What the update window shows and does for one offer: the headline and where the running
/// version stands, the download's progress and status, and which buttons show. Installing
/// downloads the package, starts the system's installer and ends the program. UI thread.
class UpdateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the update window")
    /// The headline: available, required, or switched off.
    Q_PROPERTY(QString version READ version CONSTANT)
    /// The second line: where the running version stands.
    Q_PROPERTY(QString warning READ warning CONSTANT)
    /// The line under the progress bar.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    /// The download's fraction, 0 to 1.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    /// A download or an installer start is running.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    /// The progress area shows; stays true once an install was tried.
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    /// "Later" shows.
    Q_PROPERTY(bool canPostpone READ canPostpone NOTIFY canPostponeChanged)
    /// The running version is no longer supported: closing the window ends the program.
    Q_PROPERTY(bool mustUpdate READ mustUpdate CONSTANT)
    /// "Install Now" shows: the offer is not a switched-off version.
    Q_PROPERTY(bool canInstall READ canInstall CONSTANT)
    /// "Close" shows: the running version is switched off.
    Q_PROPERTY(bool canClose READ canClose CONSTANT)
    Q_PROPERTY(RelayCommand* laterCommand READ laterCommand CONSTANT)
    Q_PROPERTY(RelayCommand* closeCommand READ closeCommand CONSTANT)
    Q_PROPERTY(AsyncCommand* installCommand READ installCommand CONSTANT)

public:
    /// Ends the program once the installer has started.
    using Exit = std::function<void()>;

    /// The offer `info` of `service`; `running` is the running version's text.
    UpdateViewModel(IUpdateService& service, UpdateInfo info, Exit exit,
                    QString running = AppInfo::version(), QObject* parent = nullptr);
    ~UpdateViewModel() override;

    const QString& version() const { return m_version; }
    const QString& warning() const { return m_warning; }
    const QString& status() const { return m_status; }
    double progress() const { return m_progress; }
    bool busy() const { return m_busy; }
    bool downloading() const { return m_downloading; }
    bool canPostpone() const { return m_canPostpone; }
    bool mustUpdate() const { return !m_info.supported; }
    bool canInstall() const { return !m_disabled; }
    bool canClose() const { return m_disabled; }
    const UpdateInfo& info() const { return m_info; }
    RelayCommand* laterCommand() const { return m_later; }
    RelayCommand* closeCommand() const { return m_close; }
    AsyncCommand* installCommand() const { return m_install; }

    /// Downloads and verifies the package, starts the installer, asks the window to close
    /// and ends the program. A failure is logged and shown as the status; the offer's
    /// buttons come back. Runs to its end even when the window closes meanwhile.
    QCoro::Task<void> install();

Q_SIGNALS:
    void statusChanged();
    void progressChanged();
    void busyChanged();
    void downloadingChanged();
    void canPostponeChanged();
    /// Asks the window to close.
    void closeRequested();

private:
    static QCoro::Task<void> installFlow(QPointer<UpdateViewModel> self, IUpdateService& service,
                                         UpdateInfo info, Exit exit);
    void fail();
    void setStatus(const QString& status);
    void setProgress(double progress);
    void setBusy(bool busy);
    void setDownloading(bool downloading);
    void setCanPostpone(bool canPostpone);

    IUpdateService& m_service;
    UpdateInfo m_info;
    Exit m_exit;
    bool m_disabled = false;
    QString m_version;
    QString m_warning;
    QString m_status;
    double m_progress = 0;
    bool m_busy = false;
    bool m_downloading = false;
    bool m_canPostpone = true;
    RelayCommand* m_later;
    RelayCommand* m_close;
    AsyncCommand* m_install;
};

} // namespace vexlane
