/*
 * Words the reasons for a refused start in the user's language and shows one of them in a window
 * of its own. The text builders only format strings and can be called without a window.
 * showAndWait() makes the window, runs the event loop itself and returns when that loop ends. A
 * press on Close travels from close() through closeRequested to the window, whose closed signal
 * then ends the loop.
 */
#include "app/windows/StartRefusal.h"

#include <memory>

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include "app/AppLifecycle.h"
#include "app/QmlPaths.h"
#include "app/localization/Loc.h"
#include "app/windows/AppWindow.h"

using namespace Qt::StringLiterals;

namespace vexlane {

StartRefusal::StartRefusal(QString message, QObject* parent)
    : QObject(parent), m_message(std::move(message))
{
}

StartRefusal::~StartRefusal() = default;

QString StartRefusal::noAnswer(const QString& folder, const QString& holder)
{
    return Loc::instance().t(u"StartRefused_NoAnswer_Body"_s, AppLifecycle::unbrokenPath(folder),
                             holder);
}

QString StartRefusal::unreached(const QString& folder, const QString& holder)
{
    return Loc::instance().t(u"StartRefused_Unreached_Body"_s, AppLifecycle::unbrokenPath(folder),
                             holder);
}

QString StartRefusal::otherMachine(const QString& folder, const QString& holder,
                                   const QString& lockFile)
{
    return Loc::instance().t(u"StartRefused_OtherMachine_Body"_s,
                             AppLifecycle::unbrokenPath(folder), holder,
                             AppLifecycle::unbrokenPath(lockFile));
}

QString StartRefusal::holderText(const LockFile::Holder& holder)
{
    // A lock without a named holder has no process number or host to show, so it gets its own
    // text.
    if (!holder.named())
        return Loc::instance().t(u"StartRefused_NoHolder"_s);
    return Loc::instance().t(u"StartRefused_Holder"_s, QString::number(holder.pid), holder.host);
}

void StartRefusal::close()
{
    Q_EMIT closeRequested();
}

void StartRefusal::showAndWait(QQmlEngine& engine, QString message)
{
    auto made = std::make_unique<StartRefusal>(std::move(message));
    // The window takes the model over in the next statement and leaves `made` empty; this pointer
    // serves the connection below.
    StartRefusal* refusal = made.get();
    AppWindow window(engine, qmlUrl(u"windows/dialogs/StartRefusedWindow"), std::move(made),
                     AppWindow::Toasts::None);
    window.window()->setTitle(Loc::instance().t(u"StartRefused_Title"_s));
    QObject::connect(refusal, &StartRefusal::closeRequested, &window,
                     &AppWindow::closeWithoutAsking);
    // Queued, so exit() runs inside the loop even if the window closes before exec() starts;
    // called directly at that point, it would have no loop to end.
    QObject::connect(
        &window, &AppWindow::closed, QCoreApplication::instance(),
        [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    window.show();
    QGuiApplication::exec();
}

} // namespace vexlane
