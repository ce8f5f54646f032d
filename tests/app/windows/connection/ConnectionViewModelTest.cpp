// The connection view model: defaults of a first start, theme and language stored, saved
// and applied once, the exchange line after every save, and the update check whose dialog
// waits for the program to be ready.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ConnectionFakes.h"
#include "app/AppInfo.h"
#include "app/AppLifecycle.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/localization/Loc.h"
#include "app/windows/connection/ConnectionViewModel.h"
#include "common/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

/// Lets queued calls run for a moment.
void settleConnection()
{
    // The condition is never true, so the wait lasts its full limit of 30 and its result is
    // ignored. Tests that expect nothing to happen need this, since a wrong dialog would otherwise
    // come too late to be seen.
    test::spinUntil([] { return false; }, 30);
}

// Runs the view model over in-memory settings and a scripted update service. Its two actions only
// record what they were asked: themes go to one list, versions offered in a dialog to another. The
// installed lifecycle starts out not ready, so a test decides when the gate opens.
class ConnectionViewModelTest : public ::testing::Test {
protected:
    ConnectionViewModelTest() { AppLifecycle::install(&lifecycle); }
    ~ConnectionViewModelTest() override
    {
        // Closing the view model cancels a check or an offer still waiting; let them end.
        viewModel.reset();
        // The cancelled coroutines finish in the event loop, which has to run while the services
        // they use still exist.
        settleConnection();
        AppLifecycle::install(nullptr);
        // Loc is shared by the whole process, so the next test would otherwise start in Italian.
        // This comes after the view model is gone because one test ties a languageChanged slot to
        // it that refers to that test's locals; by now that connection has been dropped.
        Loc::instance().setLanguage(AppLanguage::English);
    }

    // The constructor already applies the stored theme and starts the update check, so settings,
    // answers and the lifecycle have to be prepared before this call.
    ConnectionViewModel& make()
    {
        ConnectionViewModel::Actions actions;
        actions.setTheme = [this](AppTheme theme) { themes.push_back(theme); };
        // The co_return makes this lambda a coroutine, as the action's type requires. It ends
        // without suspending, like a dialog closed at once.
        actions.showUpdateDialog = [this](UpdateInfo info) -> QCoro::Task<void> {
            dialogs.append(info.version);
            co_return;
        };
        viewModel = std::make_unique<ConnectionViewModel>(settings, updates, Loc::instance(),
                                                          std::move(actions));
        return *viewModel;
    }

    test::MemorySettings settings;
    test::ScriptedUpdates updates;
    AppLifecycle lifecycle{AppLifecycle::Host{}};
    std::vector<AppTheme> themes;
    QStringList dialogs;
    // Declared last, so it would be destroyed first even without the reset above; it refers to the
    // settings and the updates.
    std::unique_ptr<ConnectionViewModel> viewModel;
};

TEST_F(ConnectionViewModelTest, FirstStartShowsTheDefaultsAndChecksOnce)
{
    ConnectionViewModel& vm = make();
    EXPECT_EQ(vm.themeNumber(), 1);
    EXPECT_EQ(vm.languageNumber(), 0);
    EXPECT_EQ(vm.stockName(), u"Polymarket"_s);
    // Nobody has answered the scripted check, so it is still waiting here.
    EXPECT_EQ(vm.versionStatus(), u"Checking for updates\u2026"_s);
    EXPECT_FALSE(vm.updateAvailable());
    EXPECT_FALSE(vm.isReady());
    EXPECT_EQ(vm.version(), AppInfo::version());
    EXPECT_EQ(themes, std::vector<AppTheme>{AppTheme::Dark}); // the stored theme, applied
    EXPECT_EQ(updates.checks, 1);
    // Applying the stored theme at the start is not a change and writes nothing.
    EXPECT_EQ(settings.saves, 0);
}

TEST_F(ConnectionViewModelTest, ThemeIsStoredSavedAndAppliedOnlyWhenItChanges)
{
    ConnectionViewModel& vm = make();
    // Drops the theme applied during construction, so that the list holds only what the setter
    // causes.
    themes.clear();
    QSignalSpy changed(&vm, &ConnectionViewModel::themeChanged);
    // 1 is Dark, which is already the theme: nothing is saved or applied.
    vm.setThemeNumber(1);
    EXPECT_EQ(settings.saves, 0);
    EXPECT_TRUE(themes.empty());

    vm.setThemeNumber(0);
    EXPECT_EQ(settings.record.theme, AppTheme::Light);
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(themes, std::vector<AppTheme>{AppTheme::Light});
    EXPECT_EQ(changed.count(), 1);

    vm.setThemeNumber(7); // anything but Dark is Light: no change
    EXPECT_EQ(settings.saves, 1);
    vm.setThemeNumber(1);
    EXPECT_EQ(settings.record.theme, AppTheme::Dark);
    EXPECT_EQ(settings.saves, 2);
}

TEST_F(ConnectionViewModelTest, LanguageIsSavedOnceThenEveryTextFollows)
{
    ConnectionViewModel& vm = make();
    QSignalSpy changed(&vm, &ConnectionViewModel::languageChanged);
    // No save count can be -1, so a signal that never came is told apart from one that came before
    // any save.
    int savesSeenByLoc = -1;
    QObject::connect(&Loc::instance(), &Loc::languageChanged, &vm,
                     [&] { savesSeenByLoc = settings.saves; });

    vm.setLanguageNumber(int(AppLanguage::Italian));
    EXPECT_EQ(settings.record.language, AppLanguage::Italian);
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(savesSeenByLoc, 1); // saved before the texts switch
    EXPECT_EQ(Loc::instance().language(), AppLanguage::Italian);
    EXPECT_EQ(Loc::instance().t(u"Connect_Title"_s), u"Vexlane - Connetti"_s);
    EXPECT_EQ(changed.count(), 1);

    // The language already set, one past the range and one below it: all three are ignored, and
    // the count stays at one save.
    vm.setLanguageNumber(int(AppLanguage::Italian));
    vm.setLanguageNumber(4); // no such language
    vm.setLanguageNumber(-1);
    EXPECT_EQ(settings.saves, 1);
    EXPECT_EQ(vm.language(), AppLanguage::Italian);
}

// The line is announced per save, not per change of name. The last two rows both read Polymarket,
// one for a kind that has no name of its own here and one for no stored exchange, and each still
// counts.
TEST_F(ConnectionViewModelTest, ExchangeLineIsAnnouncedOnEverySave)
{
    ConnectionViewModel& vm = make();
    QSignalSpy announced(&vm, &ConnectionViewModel::stockNameChanged);
    const std::pair<std::optional<StockType>, QString> cases[] = {
        {StockType::Betfair, u"Betfair"_s}, {StockType::BetDex, u"BETDEX"_s},
        {StockType::BetSx, u"SX Bet"_s},    {StockType::Kraken, u"Polymarket"_s},
        {std::nullopt, u"Polymarket"_s},
    };
    int saves = 0;
    for (const auto& [kind, name] : cases) {
        SCOPED_TRACE(name.toStdString());
        settings.record.lastStock = kind;
        settings.save();
        EXPECT_EQ(announced.count(), ++saves);
        EXPECT_EQ(vm.stockName(), name);
    }
}

// An empty answer means that the check found nothing. Otherwise the status depends on version and
// support together: an unsupported 1.7.0 is still an available update, while an unsupported offer
// of the running version means that it is switched off.
struct CheckCase {
    const char* name;
    std::optional<UpdateInfo> answer;
    QString status;
};

TEST_F(ConnectionViewModelTest, CheckResultAndTheDialogAfterTheGate)
{
    const CheckCase cases[] = {
        {"NoUpdate", std::nullopt, u"You are on the latest version"_s},
        {"Offered", test::offer(u"1.7.0"_s), u"Update available: 1.7.0"_s},
        {"Required", test::offer(u"1.7.0"_s, false), u"Update available: 1.7.0"_s},
        {"SwitchedOff", test::offer(AppInfo::version(), false),
         u"This version is switched off"_s},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A lifecycle that has become ready is of no use to the next row, so each row gets its own
        // closed gate, installed before the view model is made.
        AppLifecycle gate{AppLifecycle::Host{}};
        AppLifecycle::install(&gate);
        dialogs.clear();
        // A one-shot takes a single result, so the one answered in the previous row cannot serve
        // again.
        updates.pending = std::make_shared<OneShot<std::optional<UpdateInfo>>>();
        ConnectionViewModel& vm = make();
        QSignalSpy available(&vm, &ConnectionViewModel::updateAvailableChanged);

        updates.answer(c.answer); // the answer comes before the terms are accepted
        ASSERT_TRUE(test::spinUntil([&] { return vm.versionStatus() == c.status; }));
        EXPECT_EQ(vm.updateAvailable(), c.answer.has_value());
        EXPECT_EQ(available.count(), c.answer ? 1 : 0);
        // Gives a dialog that ignores the gate time to show itself.
        settleConnection();
        EXPECT_TRUE(dialogs.isEmpty());

        gate.setReady();
        // Any offer opens the dialog once the gate is open, the switched-off version included;
        // only an empty answer does not.
        if (c.answer) {
            ASSERT_TRUE(test::spinUntil([&] { return !dialogs.isEmpty(); }));
            EXPECT_EQ(dialogs, QStringList{c.answer->version});
        } else {
            settleConnection();
            EXPECT_TRUE(dialogs.isEmpty());
        }
        // The view model goes before the gate, which is local to this pass, and the fixture's
        // lifecycle is put back so that the installed pointer does not outlive its object.
        viewModel.reset();
        AppLifecycle::install(&lifecycle);
    }
}

TEST_F(ConnectionViewModelTest, AnOfferToAReadyProgramOpensTheDialogOnce)
{
    // Both the gate and the answer are ready before construction, so nothing in the check has to
    // wait.
    lifecycle.setReady();
    updates.answerNow = test::offer(u"2.0.0"_s);
    ConnectionViewModel& vm = make();
    ASSERT_TRUE(test::spinUntil([&] { return !dialogs.isEmpty(); }));
    EXPECT_TRUE(vm.isReady());
    // The first dialog has been seen; this leaves room for a second one to turn up.
    settleConnection();
    EXPECT_EQ(dialogs, QStringList{u"2.0.0"_s});
    EXPECT_EQ(updates.checks, 1);
}

TEST_F(ConnectionViewModelTest, AViewModelGoneBeforeTheGateOpensNoDialog)
{
    make();
    updates.answer(test::offer(u"1.7.0"_s));
    // Makes sure the offer has arrived and only the gate holds the dialog back. Without this wait
    // the test could pass merely because the check had not finished.
    ASSERT_TRUE(test::spinUntil([&] { return viewModel->updateAvailable(); }));
    viewModel.reset();
    lifecycle.setReady();
    settleConnection();
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(ConnectionViewModelTest, ReadyIsAnnouncedWhenTheGatePasses)
{
    ConnectionViewModel& vm = make();
    QSignalSpy ready(&vm, &ConnectionViewModel::readyChanged);
    lifecycle.setReady();
    // Read straight after setReady(), so the signal has to be sent within that call.
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(vm.isReady());
}

} // namespace
} // namespace vexlane
