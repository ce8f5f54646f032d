// The main view model over stand-in services: the balance texts, the hidden balance and the
// theme and when each is saved, the portfolio and favourites badges, the tab notifications,
// the commands, and close.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MainFakes.h"
#include "app/mvvm/AsyncCommand.h"
#include "app/mvvm/RelayCommand.h"
#include "app/services/AccountServiceFakes.h"
#include "app/services/FavouriteStore.h"
#include "app/windows/main/MainViewModel.h"
#include "base/async/OneShot.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;

class MainViewModelTest : public ::testing::Test {
protected:
    // The session is on Polymarket before a test body runs. This is separate from the kind given
    // to make(): the session decides whose favourites count, the kind decides the logo.
    MainViewModelTest() { m_session.activate(StockType::Polymarket); }

    // Builds the view model over the fixture's services, so whatever a test puts in them
    // beforehand is the starting state. Each action writes to the journal instead of acting, which
    // makes the journal a record of both what was called and in which order.
    std::unique_ptr<MainViewModel> make(std::optional<StockType> kind = StockType::Polymarket)
    {
        MainViewModel::Actions actions;
        actions.backToConnection = [this] { journal.append(u"back"_s); };
        actions.openDocks = [this] { journal.append(u"docks"_s); };
        // Stands for a settings window that stays open: the coroutine suspends until the test
        // completes settingsClosed, so the command can be examined while it is still running.
        actions.openSettings = [this]() -> QCoro::Task<void> {
            journal.append(u"settings open"_s);
            QCoro::Task<void> closing = settingsClosed.wait();
            co_await std::move(closing);
            journal.append(u"settings closed"_s);
        };
        actions.setTheme = [this](AppTheme theme) {
            // Themes are logged by their enum number; the tests below expect "theme 0" for Light.
            journal.append(u"theme "_s + QString::number(static_cast<int>(theme)));
        };
        actions.openLink = [this](const QString& address) { journal.append(address); };
        // Only the chat address is filled in. The community address stays at its default, which is
        // what makes hasCommunityLink() false in the command test.
        actions.chatUrl = QUrl(u"https://chat.example.com/vexlane"_s);
        return std::make_unique<MainViewModel>(settings, balance, portfolio, favourites, kind,
                                               Logger(u"Test"_s), std::move(actions));
    }

    test::MemorySettings settings;
    test::TextBalance balance;
    test::ListPortfolio portfolio;
    test::FakeSession m_session;
    // Built from settings and m_session, so it must stay declared after both: members are
    // initialised in declaration order.
    FavouriteStore favourites{settings, m_session.session};
    OneShot<void> settingsClosed;
    QStringList journal;
};

TEST_F(MainViewModelTest, StartsFromTheServicesAndSettingsWithoutSavingOrApplying)
{
    settings.record.theme = AppTheme::Light;
    settings.record.hideBalance = true;
    balance.available = u"120.50"_s;
    balance.total = u"187.25"_s;
    balance.currency = u"USDC"_s;
    // The kind differs from the fixture's Polymarket session on purpose of the check below: the
    // logo has to follow the kind passed in.
    const auto vm = make(StockType::Betfair);
    EXPECT_EQ(vm->theme(), AppTheme::Light);
    EXPECT_TRUE(vm->balanceHidden());
    EXPECT_EQ(vm->available(), u"120.50"_s);
    EXPECT_EQ(vm->total(), u"187.25"_s);
    EXPECT_EQ(vm->balanceSymbol(), u"USDC"_s);
    EXPECT_EQ(vm->stockLogo(), u"qrc:/Vexlane/App/assets/Stocks/betfair-logo.svg"_s);
    EXPECT_EQ(vm->sectionIndex(), 0);
    EXPECT_TRUE(vm->isMarkets());
    // With no positions the sum of profits is 0, and 0 counts as up.
    EXPECT_TRUE(vm->positionsUp());
    EXPECT_FALSE(vm->hasPositions());
    // Loading the saved values must not look like a user's change, so there is no save and no
    // setTheme call.
    EXPECT_EQ(settings.saves, 0);
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(MainViewModelTest, FollowsTheBalanceServiceUntilClosed)
{
    const auto vm = make();
    EXPECT_EQ(vm->available(), QString());
    EXPECT_EQ(vm->balanceSymbol(), u"$"_s);
    QSignalSpy available(vm.get(), &MainViewModel::availableChanged);
    balance.available = u"0.00"_s;
    balance.total = u"10.00"_s;
    balance.announce();
    EXPECT_EQ(vm->available(), u"0.00"_s);
    EXPECT_EQ(vm->total(), u"10.00"_s);
    EXPECT_EQ(available.count(), 1);

    // Capturing starts after the view model is built, so the exact comparison below sees just the
    // lines written by close().
    ScopedLogCapture log;
    vm->close();
    EXPECT_EQ(log->messages(LogLevel::Info), QStringList{u"Closing MainViewModel"_s});
    // Closing saves once even though no setting was changed here.
    EXPECT_EQ(settings.saves, 1);
    // All three sources change after the close. The old values must remain, which shows that the
    // balance, portfolio and favourites are each disconnected.
    balance.available = u"5.00"_s;
    balance.announce();
    portfolio.addPosition("-3");
    portfolio.announce();
    favourites.add(u"m1"_s);
    EXPECT_EQ(vm->available(), u"0.00"_s);
    EXPECT_FALSE(vm->hasPositions());
    EXPECT_FALSE(vm->hasFavourites());
    vm->close();                  // a second close does nothing
    EXPECT_EQ(settings.saves, 2); // the favourite's own save only
}

TEST_F(MainViewModelTest, HidingTheBalanceSavesAtOnce)
{
    const auto vm = make();
    // The toggle goes through the same stored flag as setBalanceHidden(): the record changes and
    // one save follows, without waiting for close() as the theme does.
    vm->toggleBalanceCommand()->execute();
    EXPECT_TRUE(vm->balanceHidden());
    EXPECT_TRUE(settings.record.hideBalance);
    EXPECT_EQ(settings.saves, 1);
    vm->setBalanceHidden(true); // the same value: nothing
    EXPECT_EQ(settings.saves, 1);
    vm->toggleBalanceCommand()->execute();
    EXPECT_FALSE(settings.record.hideBalance);
    EXPECT_EQ(settings.saves, 2);
}

TEST_F(MainViewModelTest, TheThemeAppliesAtOnceAndIsSavedOnClose)
{
    const auto vm = make();
    QSignalSpy changed(vm.get(), &MainViewModel::themeChanged);
    // The record starts on Dark, so 0 is a real change. The record and the setTheme action are
    // updated immediately; only the save waits for close().
    vm->setThemeNumber(0);
    EXPECT_EQ(settings.record.theme, AppTheme::Light);
    EXPECT_EQ(journal, QStringList{u"theme 0"_s});
    EXPECT_EQ(settings.saves, 0);
    vm->setThemeNumber(7); // anything but 1 is light: no change
    EXPECT_EQ(changed.count(), 1);
    vm->close();
    EXPECT_EQ(settings.saves, 1);
}

TEST_F(MainViewModelTest, TheSettingsCommandReReadsTheThemeWhenTheWindowCloses)
{
    const auto vm = make();
    AsyncCommand* command = vm->openSettingsCommand();
    command->execute();
    // The command is suspended inside openSettings here, and a running command refuses to start
    // again. The second execute() is proved harmless by the single "settings open" entry in the
    // journal.
    EXPECT_FALSE(command->canExecute()); // never twice at once
    command->execute();
    // Writing the record directly raises no signal, so the view model keeps Dark until the command
    // finishes and reads the record again.
    settings.record.theme = AppTheme::Light; // changed in the settings window
    EXPECT_EQ(vm->theme(), AppTheme::Dark);
    settingsClosed.trySetResult();
    // The coroutine may resume through the event loop, so the test spins until the command can run
    // again before it looks at the theme.
    ASSERT_TRUE(test::spinUntil([&] { return command->canExecute(); }));
    EXPECT_EQ(vm->theme(), AppTheme::Light);
    // The order matters: the theme is applied after the window has closed, not while it is open.
    EXPECT_EQ(journal, (QStringList{u"settings open"_s, u"settings closed"_s, u"theme 0"_s}));
}

TEST_F(MainViewModelTest, PositionsBadgeAddsTheKnownProfitsExactly)
{
    struct PortfolioCase {
        const char* name;
        std::vector<std::pair<const char*, bool>> positions; // profit, known
        bool up;
    };
    // The badge is up when the known profits add up to 0 or more. In the first case 50 is unknown
    // and skipped, leaving -3, so it is down; counting it would give 47 and up. With only unknown
    // profits the sum is 0, so it is up.
    const PortfolioCase cases[] = {
        {"KnownLossAndUnknown", {{"-3", true}, {"50", false}}, false},
        {"KnownZero", {{"0", true}, {"-50", false}}, true},
        {"OnlyUnknown", {{"-1", false}}, true},
        // Exact decimals: 0.1 + 0.2 − 0.3 is 0, not a hair below it.
        {"ExactSum", {{"0.1", true}, {"0.2", true}, {"-0.3", true}}, true},
        {"TinyLoss", {{"0.1", true}, {"0.2", true}, {"-0.3000000001", true}}, false},
    };
    for (const PortfolioCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The portfolio is shared by the cases, so it is emptied first. The view model is made
        // after the list is filled and reads it on construction, with no announce() needed.
        portfolio.positionList.clear();
        for (const auto& [profit, known] : c.positions)
            portfolio.addPosition(profit, known);
        const auto vm = make();
        EXPECT_EQ(vm->positionsUp(), c.up);
        EXPECT_TRUE(vm->hasPositions());
    }
}

TEST_F(MainViewModelTest, PortfolioBadgesFollowTheService)
{
    const auto vm = make();
    QSignalSpy up(vm.get(), &MainViewModel::positionsUpChanged);
    EXPECT_FALSE(vm->hasOpenOrders());
    portfolio.addPosition("-3");
    // If this unknown 8 were counted, -3 + 8 = 5 would turn the badge up, so the false below shows
    // it is left out.
    portfolio.addPosition("8", false);
    portfolio.orderList.append(std::make_shared<StockOrder>());
    portfolio.announce();
    EXPECT_TRUE(vm->hasPositions());
    EXPECT_FALSE(vm->positionsUp());
    EXPECT_TRUE(vm->hasOpenOrders());

    // The list holds shared pointers, so this edits the position in place. The sum goes from -3 to
    // 0, which is up again.
    portfolio.positionList.first()->pnl = test::dec("0");
    portfolio.announce();
    EXPECT_TRUE(vm->positionsUp());
    // Two changes: up to down at the first announcement, down to up at the second.
    EXPECT_EQ(up.count(), 2);

    portfolio.positionList.clear();
    portfolio.orderList.clear();
    portfolio.announce();
    EXPECT_FALSE(vm->hasPositions());
    EXPECT_FALSE(vm->hasOpenOrders());
}

TEST_F(MainViewModelTest, OnlyTheConnectedExchangesFavouritesCount)
{
    // Favourites are keyed by exchange name. This one belongs to Betfair while the session is on
    // Polymarket, so it must not light the badge.
    settings.record.favourites[u"Betfair"_s] = {u"1.234"_s};
    const auto vm = make();
    EXPECT_FALSE(vm->hasFavourites());
    favourites.add(u"0xabc"_s);
    EXPECT_TRUE(vm->hasFavourites());
    favourites.remove(u"0xabc"_s);
    EXPECT_FALSE(vm->hasFavourites());
}

TEST_F(MainViewModelTest, SelectingATabNotifiesEveryTabFlagAfterTheIndex)
{
    const auto vm = make();
    QStringList order;
    const std::pair<const char*, void (MainViewModel::*)()> signals[] = {
        {"sectionIndex", &MainViewModel::sectionIndexChanged},
        {"section", &MainViewModel::sectionChanged},
        {"isMarkets", &MainViewModel::isMarketsChanged},
        {"isOrders", &MainViewModel::isOrdersChanged},
        {"isFavourites", &MainViewModel::isFavouritesChanged},
    };
    for (const auto& [name, signal] : signals) {
        // The init-capture copies the name pointer into the lambda, so it outlives the loop
        // variable; it points to a string literal and stays valid.
        QObject::connect(vm.get(), signal, vm.get(),
                         [&order, name = name] { order.append(QString::fromLatin1(name)); });
    }
    vm->setSectionIndex(1);
    // The index signal has to come first. The order of the other four is left open.
    EXPECT_EQ(order.first(), u"sectionIndex"_s);
    EXPECT_EQ(order.size(), 5);
    // isFavourites is false both before and after this move from tab 0 to 1, yet its signal is
    // still expected: every flag is announced on a change of tab.
    EXPECT_TRUE(order.contains(u"isFavourites"_s));
    EXPECT_TRUE(vm->isOrders());
    EXPECT_FALSE(vm->isMarkets());
    EXPECT_EQ(vm->section(), u"Portfolio"_s);
    // Selecting the current tab again emits nothing, so the count stays at 5.
    vm->setSectionIndex(1);
    EXPECT_EQ(order.size(), 5);
    vm->setSectionIndex(2);
    EXPECT_TRUE(vm->isFavourites());
    EXPECT_EQ(vm->section(), u"Favourites"_s);
}

TEST_F(MainViewModelTest, CommandsReachTheProgram)
{
    const auto vm = make();
    EXPECT_TRUE(vm->hasChatLink());
    EXPECT_FALSE(vm->hasCommunityLink());
    vm->lockCommand()->execute();
    vm->openDocksCommand()->execute();
    vm->openTelegramCommand()->execute();
    vm->openDiscordCommand()->execute(); // no address in this build: nothing
    EXPECT_EQ(journal, (QStringList{u"back"_s, u"docks"_s, u"https://chat.example.com/vexlane"_s}));
    // The accessor must hand out one lasting command object, not a new one per call.
    EXPECT_EQ(vm->lockCommand(), vm->lockCommand());
}

} // namespace
} // namespace vexlane
