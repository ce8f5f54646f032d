// The update window: what each offer shows, the install flow with its progress and its
// failures, and what closing the window does.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include "UpdateFakes.h"
#include "app/localization/Loc.h"
#include "app/updates/IUpdateService.h"
#include "app/windows/AppWindow.h"
#include "app/windows/updates/UpdateViewModel.h"
#include "app/windows/updates/UpdateWindow.h"
#include "base/Logger.h"
#include "base/async/OneShot.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// Drives the update view model, and then the real QML window over it, against an update service
// that the test operates by hand. A test builds an offer, executes a command, then feeds the fake
// a fraction, a path or a failure and spins the event loop until the outcome is visible. Install
// has to be executed before progress, finish or fail is used, because downloadAsync is what fills
// the members they rely on. The exit callback only counts, so a test can go on after the program
// would have ended. Offers are judged against this running version: 1.7.0 is an update, while an
// unsupported 1.6.0 is the running build itself, switched off.
const QString kRunning = u"1.6.0"_s;

/// An update service whose downloads wait until the test ends them.
class FakeUpdateService final : public IUpdateService {
public:
    QCoro::Task<std::optional<UpdateInfo>> checkAsync(CancellationToken) override
    {
        // The tests hand their offer straight to the model, so a check finds nothing.
        co_return std::nullopt;
    }
    QCoro::Task<QString> downloadAsync(UpdateInfo info, Progress progress,
                                       CancellationToken) override
    {
        ++downloads;
        offered = info;
        // The parameter hides the member of the same name, hence the explicit this.
        this->progress = std::move(progress);
        // Each download gets its own one-shot, so a retry after a failure has something new to
        // wait on.
        pending = std::make_shared<OneShot<QString>>();
        // The coroutine keeps its own reference, so the one-shot it waits on survives even when a
        // later download replaces the member.
        const std::shared_ptr<OneShot<QString>> waiting = pending;
        QCoro::Task<QString> done = waiting->wait();
        co_return co_await std::move(done);
    }
    IUpdatePlatform& platform() override { return installer; }

    // Needs a download under way: pending is null until the first downloadAsync call.
    void finish(const QString& path) { pending->trySetResult(path); }
    void fail(const QString& message)
    {
        // The exception surfaces at the co_await in downloadAsync and travels on to its caller.
        // Its type name is part of the log text that the failure test expects.
        pending->trySetException(std::make_exception_ptr(HttpRequestException(message)));
    }

    int downloads = 0;
    // Empty until the first download, so a test checks the download count before it dereferences
    // this.
    std::optional<UpdateInfo> offered;
    Progress progress;
    std::shared_ptr<OneShot<QString>> pending;
    // Records the installed paths instead of running anything, and fails the install when
    // installFailure is set.
    test::FakeUpdatePlatform installer;
};

// The flag and the version together pick the kind of offer. False with 1.7.0 gives a required
// update, and false with the running 1.6.0 gives a switched-off build. The address is only filler,
// as the fake service downloads nothing.
UpdateInfo offerOf(const char* version, bool supported)
{
    UpdateInfo info;
    info.version = QString::fromLatin1(version);
    info.supported = supported;
    info.url = u"https://updates.example/p.msix"_s;
    return info;
}

// Holds what an install still needs after its model is gone: the service and the exit counter. The
// callback captures the fixture, so it must not be called once the test is over.
class UpdateViewModelTest : public ::testing::Test {
protected:
    std::unique_ptr<UpdateViewModel> make(const UpdateInfo& info)
    {
        return std::make_unique<UpdateViewModel>(
            service, info, [this] { ++exits; }, kRunning);
    }

    ScopedLogCapture log;
    FakeUpdateService service;
    int exits = 0;
};

TEST_F(UpdateViewModelTest, EachOfferShowsItsTextsAndButtons)
{
    // The three flags are the buttons Later, Install Now and Close. Close appears only where there
    // is nothing to install, so the user always has at least one way on.
    const struct {
        const char* name;
        UpdateInfo info;
        const char* version;
        const char* warning;
        bool later, install, close;
    } cases[] = {
        {"optional", offerOf("1.7.0", true), "Update available: 1.7.0", "You are on 1.6.0.", true,
         true, false},
        {"required", offerOf("1.7.0", false), "Update required: 1.7.0",
         "Version 1.6.0 is no longer supported.", false, true, false},
        {"switched off", offerOf("1.6.0", false), "This version is switched off",
         "Version 1.6.0 can no longer be used. Ask us for a current build.", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<UpdateViewModel> model = make(c.info);
        EXPECT_EQ(model->version(), QString::fromUtf8(c.version));
        EXPECT_EQ(model->warning(), QString::fromUtf8(c.warning));
        EXPECT_EQ(model->canPostpone(), c.later);
        EXPECT_EQ(model->canInstall(), c.install);
        EXPECT_EQ(model->canClose(), c.close);
        EXPECT_FALSE(model->downloading());
        EXPECT_FALSE(model->busy());
        // Follows the supported flag alone, so it is true for the switched-off build as well,
        // although that one offers no install.
        EXPECT_EQ(model->mustUpdate(), !c.info.supported);
    }
}

TEST_F(UpdateViewModelTest, InstallingShowsProgressStartsTheInstallerAndEnds)
{
    const std::unique_ptr<UpdateViewModel> model = make(offerOf("1.7.0", true));
    int closeRequests = 0;
    QObject::connect(model.get(), &UpdateViewModel::closeRequested, [&] { ++closeRequests; });
    // The checks below run without spinning the loop, so execute has to get as far as the
    // service's download before it returns.
    model->installCommand()->execute();
    EXPECT_TRUE(model->busy());
    EXPECT_TRUE(model->downloading());
    EXPECT_FALSE(model->canPostpone());
    EXPECT_EQ(model->status(), u"Downloading…"_s);
    // Fatal on failure, because the next line dereferences an optional that only a download fills.
    ASSERT_EQ(service.downloads, 1);
    EXPECT_EQ(service.offered->version, u"1.7.0"_s);

    // A fraction reaches the view on a later turn of the event loop.
    service.progress(0.25);
    EXPECT_EQ(model->progress(), 0.0);
    // Comparing with == is exact here, since 0.25 has no rounding error in binary.
    ASSERT_TRUE(test::spinUntil([&] { return model->progress() == 0.25; }));

    service.finish(u"/tmp/Vexlane-1.7.0.msix"_s);
    // The exit is awaited, and the installer, status and close request are then read without
    // further spinning. They must all have happened by the time the exit callback runs.
    ASSERT_TRUE(test::spinUntil([&] { return exits == 1; }));
    EXPECT_EQ(service.installer.installed, QStringList{u"/tmp/Vexlane-1.7.0.msix"_s});
    EXPECT_EQ(model->status(), u"Starting the installer…"_s);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(log->messages(LogLevel::Warn).isEmpty());
}

TEST_F(UpdateViewModelTest, AFailureBringsTheOffersButtonsBack)
{
    for (const bool supported : {true, false}) {
        SCOPED_TRACE(supported ? "optional" : "required");
        // The capture lasts for the whole test. Without clearing it, the second round would find
        // two errors where exactly one is expected.
        log.sink().clear();
        const std::unique_ptr<UpdateViewModel> model = make(offerOf("1.7.0", supported));
        model->installCommand()->execute();
        service.progress(0.5);
        ASSERT_TRUE(test::spinUntil([&] { return model->progress() == 0.5; }));
        service.fail(u"Response status code does not indicate success: 404 (Not Found)."_s);
        ASSERT_TRUE(test::spinUntil([&] { return !model->busy(); }));

        EXPECT_EQ(model->status(), u"Update failed. Please try again later."_s);
        EXPECT_EQ(model->canPostpone(), supported);
        EXPECT_TRUE(model->downloading()) << "the status line stays";
        EXPECT_EQ(model->progress(), 0.5) << "kept until a new download reports";
        EXPECT_EQ(exits, 0);
        // Fatal on failure, so that back() below is never called on an empty list.
        ASSERT_EQ(log->messages(LogLevel::Error), QStringList{u"Update install failed."_s});
        EXPECT_EQ(log->records().back().exception,
                  u"HttpRequestException: Response status code does not indicate success: 404 "
                  u"(Not Found)."_s);

        // Install Now starts the whole download again.
        const int before = service.downloads;
        // Waits for the command itself as well as for busy, because executing it too early would
        // start no download.
        ASSERT_TRUE(test::spinUntil([&] { return model->installCommand()->canExecute(); }));
        model->installCommand()->execute();
        EXPECT_EQ(service.downloads, before + 1);
        // Ends the retry too, so that no download is left waiting when the model is destroyed at
        // the end of the round.
        service.fail(u"again"_s);
        ASSERT_TRUE(test::spinUntil([&] { return !model->busy(); }));
    }
}

TEST_F(UpdateViewModelTest, AFailingInstallerIsAFailureToo)
{
    const std::unique_ptr<UpdateViewModel> model = make(offerOf("1.7.0", false));
    // The download succeeds in this test and only the installer step throws, yet status, buttons
    // and log must match those of a failed download.
    service.installer.installFailure = u"The update image does not contain Vexlane.app."_s;
    model->installCommand()->execute();
    service.finish(u"/tmp/p.dmg"_s);
    ASSERT_TRUE(test::spinUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->status(), u"Update failed. Please try again later."_s);
    EXPECT_FALSE(model->canPostpone());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(log->messages(LogLevel::Error), QStringList{u"Update install failed."_s});
}

TEST_F(UpdateViewModelTest, InstallPressedTwiceDownloadsOnce)
{
    const std::unique_ptr<UpdateViewModel> model = make(offerOf("1.7.0", true));
    model->installCommand()->execute();
    // The second press must be ignored while the first runs. A second download would also replace
    // pending, and finish would then end only the later one.
    model->installCommand()->execute();
    EXPECT_EQ(service.downloads, 1);
    service.finish(u"/tmp/p.msix"_s);
    ASSERT_TRUE(test::spinUntil([&] { return exits == 1; }));
    EXPECT_EQ(service.installer.installed.size(), 1);
}

TEST_F(UpdateViewModelTest, AnOptionalOfferClosedWhileDownloadingStillInstallsAndEnds)
{
    std::unique_ptr<UpdateViewModel> model = make(offerOf("1.7.0", true));
    model->installCommand()->execute();
    // This fraction is still waiting for the event loop when the model is destroyed, so its late
    // delivery must cope with a missing model.
    service.progress(0.5);
    model.reset(); // the window closed and took its view model along
    // From here the install has to finish without the model, using only the service and the exit
    // callback.
    service.finish(u"/tmp/p.msix"_s);
    ASSERT_TRUE(test::spinUntil([&] { return exits == 1; }));
    EXPECT_EQ(service.installer.installed, QStringList{u"/tmp/p.msix"_s});
}

/// The window over the program's QML, offscreen.
class UpdateWindowTest : public UpdateViewModelTest {
protected:
    std::unique_ptr<AppWindow> open(const UpdateInfo& info)
    {
        std::unique_ptr<AppWindow> window = UpdateWindow::create(
            qml.engine(), info, service, [this] { ++exits; }, kRunning);
        window->show();
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(test::spinUntil([&] { return window->window()->isExposed(); }));
        return window;
    }

    static bool shown(QQuickWindow& window, const char* name)
    {
        // Looks the item up by its objectName. An item that does not exist counts as hidden, and
        // so does one whose parent is hidden.
        const auto* item = window.findChild<QQuickItem*>(QString::fromLatin1(name));
        return item && item->isVisible();
    }

    // The windows are locals of the tests, so they are destroyed before the engine they were
    // created with.
    test::QmlHarness qml;
};

TEST_F(UpdateWindowTest, ClosingARequiredOrSwitchedOffOfferEndsTheProgram)
{
    const struct {
        const char* name;
        UpdateInfo info;
        bool later, install, close;
        // Dismissing an optional offer leaves the program running. The other two mean the running
        // version may not be used, so closing the window must end it.
        int exits;
    } cases[] = {
        {"optional", offerOf("1.7.0", true), true, true, false, 0},
        {"required", offerOf("1.7.0", false), false, true, false, 1},
        {"switched off", offerOf("1.6.0", false), false, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would otherwise carry over from the case before.
        exits = 0;
        std::unique_ptr<AppWindow> window = open(c.info);
        QQuickWindow& view = *window->window();
        EXPECT_EQ(view.title(), u"Vexlane — Update"_s);
        EXPECT_EQ(view.size(), QSize(420, 210));
        EXPECT_EQ(shown(view, "LaterButton"), c.later);
        EXPECT_EQ(shown(view, "InstallButton"), c.install);
        EXPECT_EQ(shown(view, "CloseButton"), c.close);
        EXPECT_FALSE(shown(view, "ProgressArea"));
        view.close(); // the title bar's close box
        EXPECT_TRUE(window->isClosed());
        EXPECT_EQ(exits, c.exits);
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
}

TEST_F(UpdateWindowTest, LaterAndCloseCloseTheWindow)
{
    std::unique_ptr<AppWindow> optional = open(offerOf("1.7.0", true));
    // The command is executed directly rather than by a click, so this covers the path from
    // command to closed window, not the button.
    auto* later = qobject_cast<UpdateViewModel*>(optional->viewModel())->laterCommand();
    later->execute();
    EXPECT_TRUE(optional->isClosed());
    EXPECT_EQ(exits, 0);

    std::unique_ptr<AppWindow> off = open(offerOf("1.6.0", false));
    qobject_cast<UpdateViewModel*>(off->viewModel())->closeCommand()->execute();
    EXPECT_TRUE(off->isClosed());
    // Still counts just one exit for both windows: Later added none, and closing the switched-off
    // offer added one.
    EXPECT_EQ(exits, 1);
}

TEST_F(UpdateWindowTest, TheDownloadShowsItsProgressAreaAndTheFailureKeepsTheStatus)
{
    std::unique_ptr<AppWindow> window = open(offerOf("1.7.0", true));
    QQuickWindow& view = *window->window();
    auto* model = qobject_cast<UpdateViewModel*>(window->viewModel());
    model->installCommand()->execute();
    ASSERT_TRUE(test::spinUntil([&] { return shown(view, "DownloadProgress"); }));
    // During a download the button is disabled, so it cannot start another.
    EXPECT_FALSE(view.findChild<QQuickItem*>(u"InstallButton"_s)->isEnabled());
    service.fail(u"offline"_s);
    // The bar disappearing marks the end of the failed attempt. The status text must stay to
    // explain it, while Later and Install come back.
    ASSERT_TRUE(test::spinUntil([&] { return !shown(view, "DownloadProgress"); }));
    EXPECT_TRUE(shown(view, "StatusText"));
    EXPECT_TRUE(shown(view, "LaterButton"));
    EXPECT_TRUE(view.findChild<QQuickItem*>(u"InstallButton"_s)->isEnabled());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
