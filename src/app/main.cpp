// Program entry: en-US culture, the early log and crash guard, then the desktop application.
#include <cstdio>
#include <exception>

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include "app/AppLifecycle.h"
#include "app/AppPaths.h"
#include "app/HeapTuning.h"
#include "app/MakerAddresses.h"
#include "app/SingleInstance.h"
#include "app/VexlaneApplication.h"
#include "app/diagnostics/ApiMeterLog.h"
#include "app/diagnostics/CrashGuard.h"
#include "app/diagnostics/ITelemetry.h"
#include "app/diagnostics/LogSetup.h"
#include "app/docks/window/DocksWindow.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/services/SecretStore.h"
#include "app/settings/ISettingManager.h"
#include "app/settings/SettingManager.h"
#include "app/windows/ApiStatsWindow.h"
#include "app/windows/AppWindow.h"
#include "app/windows/QmlPreload.h"
#include "app/windows/StartRefusal.h"
#include "app/windows/WindowManager.h"
#include "app/windows/grid/GridWindow.h"
#include "app/windows/ladder/LadderWindow.h"
#include "app/windows/connection/ConnectionWindow.h"
#include "app/windows/main/MainWindow.h"
#include "app/windows/settings/SettingsWindow.h"
#include "app/windows/updates/UpdateWindow.h"
#include "app/settings/DataFolderCheck.h"
#include "base/Error.h"
#include "base/Logger.h"
#include "base/async/Async.h"
#include "base/async/Clock.h"
#include "base/UserRuntimeFolder.h"
#include "base/async/OneShot.h"
#include "themes/ThemeRegistry.h"
#include "themes/docks/DockBrushes.h"

Q_IMPORT_QML_PLUGIN(Vexlane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vexlane_ThemesPlugin)

using namespace Qt::StringLiterals;

namespace {

/// How long the secret store's probe waits for the connection window's first frame at most.
constexpr qint64 kFirstFrameWaitMs = 1000;

/// Ends when `frame` is set or after kFirstFrameWaitMs (a window that starts hidden or
/// minimised draws nothing), whichever comes first.
QCoro::Task<void> firstFrameOrLimit(std::shared_ptr<vexlane::OneShot<>> frame)
{
    try {
        QCoro::Task<void> shown = frame->wait(kFirstFrameWaitMs, {});
        co_await std::move(shown);
    } catch (const vexlane::Error&) {
        // No frame in time: the probe goes on without it.
    }
}

using HandOver = vexlane::SingleInstance::HandOver;

/// What a task run by runToEnd() ended with.
template <typename T> struct Ended {
    std::optional<T> value;
    std::exception_ptr error;
};

/// Awaits `task`, keeps how it ended in `ended` and ends the event loop.
template <typename T>
QCoro::Task<void> keepAsync(QCoro::Task<T> task, std::shared_ptr<Ended<T>> ended)
{
    try {
        ended->value = co_await std::move(task);
    } catch (...) {
        ended->error = std::current_exception();
    }
    // Posted: the loop may not run yet when the task ends at once.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

/// Runs the event loop until `task` has ended, and answers as it did (its value, or its
/// exception thrown again).
template <typename T> T runToEnd(QCoro::Task<T> task, const vexlane::Logger& log)
{
    auto ended = std::make_shared<Ended<T>>();
    vexlane::detach(keepAsync(std::move(task), ended), QStringLiteral("Start"), log);
    QGuiApplication::exec();
    if (ended->error)
        std::rethrow_exception(ended->error);
    return *ended->value;
}

/// A later start over a data folder that a live program holds: hands this start's
/// arguments to it, running the event loop until it is done.
HandOver handOver(vexlane::SingleInstance& instance, const vexlane::Logger& log)
{
    return runToEnd(instance.handOverAsync(QCoreApplication::arguments().mid(1)), log);
}

/// The one-program lock: the data folder's, or, in a session that keeps nothing there, one
/// in the user's private runtime folder that every start over this data folder finds.
QString programLock(const vexlane::Logger& log)
{
    using namespace vexlane;
    if (!AppPaths::keepsNothing())
        return AppPaths::programLockFile();
    QString whyNot;
    std::optional<QString> runtime = UserRuntimeFolder::path(&whyNot);
    if (!runtime)
        runtime = UserRuntimeFolder::sessionFolder();
    if (runtime)
        return AppPaths::sessionLockFile(*runtime);
    // No private folder at all: the local socket alone keeps a second program out.
    log.warn(u"No private runtime folder for the program's lock ({0}); only the local socket "
             u"tells another start over this data folder.",
             whyNot);
    return QString();
}

/// Why this start cannot become the program.
enum class Refusal { OtherMachine, NoAnswer, Unreached };

/// This start cannot become the program: says why on the standard error stream and in a
/// window in the trader's language and theme, until the trader closes it.
void refuse(const vexlane::SingleInstance& instance, Refusal why)
{
    using namespace vexlane;
    // The data folder, also where a session that keeps nothing holds its lock elsewhere.
    const QString folder = QDir::toNativeSeparators(AppPaths::dataFolder());
    const QString holder = instance.holder().describe();
    const QString file = QDir::toNativeSeparators(instance.lockFile());
    // The holder lives and may have orders working: the trader is never told to end it.
    QString said;
    switch (why) {
    case Refusal::OtherMachine:
        said = u"The data folder "_s + folder + u" is held by " + holder +
               u" on another machine; if no program runs there, delete " + file + u".\n";
        break;
    case Refusal::NoAnswer:
        said = u"The program that holds the data folder "_s + folder + u" (" + holder +
               u") did not answer in time; bring its window to the front.\n";
        break;
    case Refusal::Unreached:
        said = u"The program that holds the data folder "_s + folder + u" (" + holder +
               u") could not be reached; it may be running without its local socket. Bring "
               u"its window to the front.\n";
        break;
    }
    std::fputs(said.toLocal8Bit().constData(), stderr);
    SettingManager settings;
    Loc::instance().setLanguage(settings.settings().language);
    QQuickStyle::setStyle(u"Basic"_s);
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    DockBrushes::apply(ThemeRegistry::instance());
    WindowManager::setTheme(settings.settings().theme);
    const QString shownHolder = StartRefusal::holderText(instance.holder());
    QString message;
    switch (why) {
    case Refusal::OtherMachine:
        message = StartRefusal::otherMachine(folder, shownHolder, file);
        break;
    case Refusal::NoAnswer:
        message = StartRefusal::noAnswer(folder, shownHolder);
        break;
    case Refusal::Unreached:
        message = StartRefusal::unreached(folder, shownHolder);
        break;
    }
    StartRefusal::showAndWait(engine, std::move(message));
}

/// The program: the services, the windows and the start, then the event loop until the
/// program ends; its exit code.
int runProgram(vexlane::VexlaneApplication& app, vexlane::SingleInstance& instance,
               const vexlane::Logger& log)
{
    using namespace vexlane;
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    // Qt 6.4 does not look for modules in the resources by itself.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The connection window's QML is read on the engine's loader thread while the
    // services and the theme are set up; the window then waits only for what is left.
    // Between the steps below this thread answers what the loader waits for from it.
    QmlPreload preload(engine);
    preload.add(ConnectionWindow::qmlFile());
    preload.answerLoader();
    // The program's container: markets open in the window manager's tracked windows. It
    // lives until the process ends, as the window manager and the crash guard reach it.
    AppServices::Factories factories;
    factories.marketWindows = [](AppServices&) -> IMarketWindows& {
        return WindowManager::instance();
    };
    // The secret store's probe loads the keychain's libraries and asks the session bus:
    // it waits for the connection window's first frame so as not to hold that frame up.
    // The login cards wait for the probe either way.
    const auto firstFrame = std::make_shared<OneShot<>>();
    factories.secretStore = [firstFrame](AppServices& container) {
        return SecretStore::create(container.logger(),
                                   [firstFrame] { return firstFrameOrLimit(firstFrame); });
    };
    AppServices::install(new AppServices(std::move(factories)));
    AppServices& services = AppServices::instance();
    preload.add(ConnectionWindow::openingCardFile(services.settings()));
    preload.answerLoader();
    DockBrushes::apply(ThemeRegistry::instance());
    preload.answerLoader();

    Loc::instance().setLanguage(services.settings().settings().language);
    preload.answerLoader();
    // Crashes are reported to the container's telemetry, which lives until the process
    // ends: the guard holds it without owning it.
    CrashGuard::watchUi();
    CrashGuard::setTelemetry(
        std::shared_ptr<ITelemetry>(std::shared_ptr<void>(), &services.telemetry()));
    ApiMeterLog::start();
    preload.answerLoader();

    // The windows go before the engine that made them.
    WindowManager windows(WindowManager::servicesOf(services));
    WindowManager::install(&windows);
    ApiStatsWindow::registerIn(windows, engine);
    DocksWindow::registerIn(windows, engine, services);
    MainWindow::registerIn(windows, engine, services);
    preload.answerLoader();
    SettingsWindow::registerIn(windows, engine);
    UpdateWindow::registerIn(windows, engine, services.updates());
    GridWindow::registerIn(windows, engine, services);
    LadderWindow::registerIn(windows, engine, services);
    preload.answerLoader();

    AppLifecycle lifecycle(AppLifecycle::programHost(services, windows, engine));
    AppLifecycle::install(&lifecycle);
    lifecycle.watch(app);
    preload.answerLoader();
    // The window's fonts are loaded while its files are still being read.
    for (const QFont& font : ConnectionWindow::textFonts()) {
        QFontMetricsF(font).horizontalAdvance(u'0');
        preload.answerLoader();
    }
    detach(lifecycle.startAsync(), QStringLiteral("Start"), log);
    // From here a later start raises the window the start has shown; those that came while
    // the program was starting are told now.
    instance.setOnAnotherStart(
        [&lifecycle](const QStringList& arguments) { return lifecycle.anotherStart(arguments); });
    // The start has shown the connection window by now, unless it failed on the way.
    if (AppWindow* connection = windows.connectionWindow()) {
        QObject::connect(connection->window(), &QQuickWindow::frameSwapped, connection,
                         [firstFrame] { firstFrame->trySetResult(); });
        // Once the user has the window, the ladder window's QML is read in the
        // background and the heap made ready for the windows to come: the first ladder
        // then opens without waiting for either.
        QObject::connect(
            connection->window(), &QQuickWindow::frameSwapped, connection,
            [&preload] {
                preload.add(LadderWindow::qmlFile());
                HeapTuning::preferLargePages();
            },
            Qt::SingleShotConnection);
    } else {
        firstFrame->trySetResult();
    }

    const int code = QGuiApplication::exec();
    // What the last flush could not send waits in the queue file for the next start.
    services.telemetry().persist();
    log.info(u"Application save setting...");
    log.info(u"Application exiting normally.");
    // Later starts wait from here for the lock that ends with this process.
    instance.end();
    AppLifecycle::install(nullptr);
    WindowManager::install(nullptr);
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace vexlane;
#if defined(Q_OS_LINUX)
    // Unless TZ names the zone, the C library checks the zone file on every local-time
    // conversion, and every log line converts its time: name the system's zone once.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
    HeapTuning::atStart();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Before anything is written: a data folder that cannot be used is left as it is, and
    // the log lives in memory only (the Log panel).
    const std::optional<DataFolderCheck::Problem> unusable =
        DataFolderCheck::check(AppPaths::dataFolder(), AppPaths::settingsFile());
    AppPaths::setKeepsNothing(unusable.has_value());
    LogSetup::apply(false);
    CrashGuard::install();

    const Logger log(QStringLiteral("Vexlane.App.Program"));
    int code = 0;
    try {
        log.info(u"Application starting.");
        // The settings' own line tells the Log panel.
        if (unusable)
            std::fputs((u"Vexlane cannot use "_s + unusable->path + u": " +
                        DataFolderCheck::englishReason(unusable->reason) +
                        u". Nothing of this session will be kept.\n")
                           .toLocal8Bit()
                           .constData(),
                       stderr);
        MakerAddresses::warnIgnored();

        VexlaneApplication app(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("Vexlane"));
        // One program per data folder: a later start hands its arguments to the running one.
        SingleInstance instance(programLock(log), Clock::system());
        instance.setDataFolder(AppPaths::dataFolder());
        HandOver handed = HandOver::Claimed;
        // The event loop runs while a start without the lock asks whether a program answers.
        const SingleInstance::Claim claim = runToEnd(instance.claimAsync(), log);
        if (claim == SingleInstance::Claim::Running)
            handed = handOver(instance, log);
        if (claim == SingleInstance::Claim::OtherMachine) {
            refuse(instance, Refusal::OtherMachine);
            code = 1;
        } else {
            switch (handed) {
            case HandOver::Claimed:
                code = runProgram(app, instance, log);
                break;
            case HandOver::Taken:
                code = 0;
                break;
            case HandOver::NoAnswer:
                refuse(instance, Refusal::NoAnswer);
                code = 1;
                break;
            case HandOver::Unreached:
                refuse(instance, Refusal::Unreached);
                code = 1;
                break;
            }
        }
    } catch (const std::exception& e) {
        log.error(e, u"Unhandled exception occurred.");
        code = 1;
    } catch (...) {
        log.error(u"Unhandled exception occurred.");
        code = 1;
    }
    LogManager::shutdown();
    return code;
}
