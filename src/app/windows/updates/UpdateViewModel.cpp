/*
 * Drives one update offer from headline to installer. The constructor settles the texts and
 * commands; install() switches the window to its busy state and awaits installFlow, which
 * downloads, starts the installer, asks the window to close and calls exit. The flow is static and
 * reaches the view model only through a weak pointer, so it can finish after the view model is
 * gone.
 */
#include "app/windows/updates/UpdateViewModel.h"

#include <QPointer>

#include "app/localization/Loc.h"
#include "app/mvvm/PostToUi.h"
#include "app/updates/IUpdatePlatform.h"
#include "app/updates/IUpdateService.h"
#include "base/Logger.h"
#include "base/SetIfChanged.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

const Logger& updateLog()
{
    static const Logger instance(
        u"Vexlane.App.Windows.UpdateWindows.UpdateViews.UpdateViewModel"_s);
    return instance;
}

} // namespace

// The initializers depend on the members' declaration order: m_info is filled before m_disabled
// asks it, and the parameter info has been moved from by then.
UpdateViewModel::UpdateViewModel(IUpdateService& service, UpdateInfo info, Exit exit,
                                 QString running, QObject* parent)
    : QObject(parent), m_service(service), m_info(std::move(info)), m_exit(std::move(exit)),
      m_disabled(m_info.disabled(running)),
      m_later(new RelayCommand([this]() { Q_EMIT closeRequested(); }, {}, this)),
      m_close(new RelayCommand([this]() { Q_EMIT closeRequested(); }, {}, this)),
      m_install(new AsyncCommand([this]() { return install(); }, {}, this))
{
    const Loc& loc = Loc::instance();
    // Switched off wins over required: for such a version the supported flag changes neither text.
    if (m_disabled)
        m_version = loc.t(u"Update_Disabled"_s);
    else
        m_version =
            loc.t(mustUpdate() ? u"Update_Required"_s : u"Update_Available"_s, m_info.version);
    if (m_disabled)
        m_warning = loc.t(u"Update_Disabled_Body"_s, running);
    else
        m_warning =
            loc.t(m_info.supported ? u"Update_Current"_s : u"Update_Unsupported"_s, running);
    m_canPostpone = !mustUpdate();
}

UpdateViewModel::~UpdateViewModel() = default;

QCoro::Task<void> UpdateViewModel::install()
{
    setBusy(true);
    setDownloading(true);
    setCanPostpone(false);
    setStatus(Loc::instance().t(u"Update_Downloading"_s));
    // The flow holds its own copies: closing an optional offer does not stop it.
    QCoro::Task<void> flow =
        installFlow(QPointer<UpdateViewModel>(this), m_service, m_info, m_exit);
    // Nothing may touch this object after the await, since it may have been destroyed meanwhile.
    co_await std::move(flow);
}

// The service is held by reference and must outlive the flow; self turns null when the view model
// is destroyed, so it is tested again after each await.
QCoro::Task<void> UpdateViewModel::installFlow(QPointer<UpdateViewModel> self,
                                               IUpdateService& service, UpdateInfo info, Exit exit)
{
    try {
        // Fractions arrive from the download's continuations; each is shown on a later
        // turn of the event loop.
        const IUpdateService::Progress progress = [self](double fraction) {
            // The posted call tests self once more, because the view model can go between posting
            // and running.
            postToUi(self.data(), [self, fraction] {
                if (self)
                    self->setProgress(fraction);
            });
        };
        QCoro::Task<QString> download = service.downloadAsync(info, progress, {});
        const QString package = co_await std::move(download);
        if (self)
            self->setStatus(Loc::instance().t(u"Update_Starting"_s));
        QCoro::Task<void> installing = service.platform().installAsync(package);
        co_await std::move(installing);
    } catch (const std::exception& e) {
        updateLog().error(e, u"Update install failed.");
        if (self)
            self->fail();
        // Returns before exit is reached, so a failed install leaves the program running.
        co_return;
    }
    if (self)
        Q_EMIT self->closeRequested();
    // This is the flow's own copy, still callable if the close request destroyed the view model.
    if (exit)
        exit();
}

void UpdateViewModel::fail()
{
    setBusy(false);
    setStatus(Loc::instance().t(u"Update_InstallFailed_Body"_s));
    // "Later" returns only for a supported running version; a required offer keeps it hidden after
    // a failure too.
    setCanPostpone(!mustUpdate());
}

void UpdateViewModel::setStatus(const QString& status)
{
    if (setIfChanged(m_status, status))
        Q_EMIT statusChanged();
}

void UpdateViewModel::setProgress(double progress)
{
    if (setIfChanged(m_progress, progress))
        Q_EMIT progressChanged();
}

void UpdateViewModel::setBusy(bool busy)
{
    if (setIfChanged(m_busy, busy))
        Q_EMIT busyChanged();
}

void UpdateViewModel::setDownloading(bool downloading)
{
    if (setIfChanged(m_downloading, downloading))
        Q_EMIT downloadingChanged();
}

void UpdateViewModel::setCanPostpone(bool canPostpone)
{
    if (setIfChanged(m_canPostpone, canPostpone))
        Q_EMIT canPostponeChanged();
}

} // namespace vexlane
