#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include "JourneyLadder.h"
#include "app/AppDataFolder.h"
#include "app/AppLifecycle.h"
#include "app/services/AccountServiceFakes.h"
#include "app/services/AppServices.h"
#include "app/services/IMarketOpener.h"
#include "app/services/IPortfolioService.h"
#include "app/services/ITermsService.h"
#include "app/services/ServiceFakes.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "app/views/orders/OrdersViewModel.h"
#include "app/views/orders/PositionsViewModel.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"
#include "app/windows/connection/StockViewModel.h"
#include "app/windows/grid/GridViewModel.h"
#include "app/windows/grid/GridWindow.h"
#include "app/windows/ladder/LadderWindow.h"
#include "app/windows/main/MainViewModel.h"
#include "app/windows/main/MainWindow.h"
#include "base/Logger.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "themes/toast/INotificationShow.h"
#include "themes/toast/ToastQueue.h"

namespace vexlane::test {

/// Keeps every toast as "title | body".
class ToastLog final : public INotificationShow {
public:
    void show(NotificationType, const QString& title, const QString& message) override
    {
        shown.append(title + QStringLiteral(" | ") + message);
    }
    QStringList shown;
};

/// What a depth-grid row shows as book: (side, price) → size of every cell with a size.
using ShownBook = std::map<std::pair<StockSide, Decimal>, Decimal>;

/// The program as it runs after start, offscreen: the real service container (settings,
/// secrets, telemetry and automation in memory; everything else the program's own), the
/// window manager with the main and depth-grid windows registered, and the session's
/// adapters made by the journey, pointed at its loopback venue. A journey logs in through
/// a login card's view model, which opens the main window as the program does.
class JourneyFixture : public AppDataFolder {
protected:
    void SetUp() override
    {
        AppDataFolder::SetUp();
        AppLifecycle::install(&m_lifecycle);
        m_lifecycle.setReady();
        AppServices::Factories f;
        f.settings = [](AppServices&) { return std::make_unique<MemorySettings>(); };
        f.telemetry = [this](AppServices&) {
            return std::make_unique<JournalTelemetry>(m_journal);
        };
        f.automation = [this](AppServices&) { return makeAutomation(); };
        f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
        f.sounds = [](AppServices&) { return std::make_unique<CountingSounds>(); };
        f.terms = [](AppServices&) { return std::unique_ptr<ITermsService>(); };
        f.marketWindows = [this](AppServices&) -> IMarketWindows& { return *m_windows; };
        f.stocks = [this](StockType kind) { return makeStock(kind); };
        m_services = std::make_unique<AppServices>(std::move(f));
        AppServices::install(m_services.get());
        m_windows = std::make_unique<WindowManager>(WindowManager::servicesOf(*m_services));
        WindowManager::install(m_windows.get());
        MainWindow::registerIn(*m_windows, m_qml.engine(), *m_services);
        GridWindow::registerIn(*m_windows, m_qml.engine(), *m_services);
        LadderWindow::registerIn(*m_windows, m_qml.engine(), *m_services);
    }

    void TearDown() override
    {
        // The windows drew offscreen all along: any QML warning is a fault.
        EXPECT_TRUE(m_qml.warnings().isEmpty()) << m_qml.warningText().toStdString();
        if (m_windows)
            m_windows->backToConnection();
        m_card.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinUntil([] { return false; }, 50); // lets the adapters' disposal run
        m_windows.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowManager::install(nullptr);
        AppServices::install(nullptr);
        m_services.reset();
        AppLifecycle::install(nullptr);
        AppDataFolder::TearDown();
    }

    /// The session's adapter of `kind`, pointed at the journey's venue.
    virtual std::shared_ptr<BetStock> makeStock(StockType kind) = 0;
    /// The container's automation service: one that only journals its starts and stops,
    /// unless a journey runs the engine.
    virtual std::unique_ptr<IAutomationService> makeAutomation()
    {
        return std::make_unique<JournalAutomation>(m_journal);
    }

    AppServices& services() { return *m_services; }
    WindowManager& windows() { return *m_windows; }

    /// Opens the login card `Card` as the connection window does, lets `type` fill it, and
    /// presses Login; ends when the login has run. The card opens the main window.
    template <typename Card> Card& logIn(const std::function<void(Card&)>& type)
    {
        std::unique_ptr<Card> card = m_services->create<Card>(&cardToasts);
        Card& made = *card;
        m_card = std::move(card);
        EXPECT_TRUE(spinUntil([&] { return made.isOpened() && !made.isLoading(); }));
        type(made);
        EXPECT_TRUE(made.loginCommand()->canExecute());
        made.loginCommand()->execute();
        EXPECT_TRUE(spinUntil([&] { return !made.loginCommand()->isRunning(); }, 15'000));
        return made;
    }

    /// The main window the login opened; null when none.
    QQuickWindow* mainWindow() const
    {
        return m_windows->mainWindow() ? m_windows->mainWindow()->window() : nullptr;
    }

    /// The item named `name` in the main window; fails the test when there is none.
    QQuickItem* mainItem(const QString& name) const
    {
        QQuickWindow* window = mainWindow();
        QQuickItem* item = window ? window->findChild<QQuickItem*>(name) : nullptr;
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item;
    }

    /// The available balance the main window shows.
    QString shownAvailable() const
    {
        QQuickItem* item = mainItem(QStringLiteral("AvailableText"));
        return item ? item->property("text").toString() : QString();
    }

    /// The view model of the main window's view named `name`, as `VM`.
    template <typename VM> VM* mainViewModel(const QString& name) const
    {
        QQuickItem* item = mainItem(name);
        return item ? qobject_cast<VM*>(item->property("viewModel").value<QObject*>()) : nullptr;
    }

    /// Opens `marketId` in its depth-grid window through the market opener, as a list's
    /// Alt-click does; the window's model once it has attached.
    GridViewModel* openGrid(const QString& marketId)
    {
        EXPECT_TRUE(await(m_services->marketOpener().openByIdAsync(marketId, false, &cardToasts)))
            << cardToasts.shown.join(u'\n').toStdString();
        AppWindow* window = m_windows->marketWindow(WindowManager::MarketKind::Grid, marketId);
        if (!window)
            return nullptr;
        m_grid = window;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        auto* model = qobject_cast<GridViewModel*>(window->viewModel());
        EXPECT_TRUE(spinUntil([&] { return model && !model->isPriming(); }));
        return model;
    }

    /// Opens `marketId` in the ladder window of its event, filed under `key`, through the
    /// market opener, as a browser's double click does.
    JourneyLadder openLadder(const QString& marketId, const QString& key)
    {
        return JourneyLadder::open(*m_services, *m_windows, marketId, key, &cardToasts);
    }

    /// Toasts of the open depth-grid window as "title | body".
    QStringList gridToasts() const { return JourneyLadder::toastsOf(m_grid.data()); }

    /// The texts the open depth-grid window draws, once it has drawn its latest state.
    QStringList gridWindowTexts() const
    {
        if (!m_grid)
            return {};
        m_grid->window()->grabWindow(); // lays out and draws what changed
        return JourneyLadder::textsIn(m_grid->window()->contentItem());
    }

    /// The book a grid row shows.
    static ShownBook shownBook(const GridRowViewModel& row)
    {
        ShownBook out;
        for (const PriceCell& cell : row.cells()) {
            if (cell.hasSize() && !cell.isGap)
                out[{cell.side, cell.price}] = cell.size;
        }
        return out;
    }

    /// The text of every cell of a row with a size, as "B 2.5 120" (side, price, size).
    static QStringList cellTexts(const GridRowViewModel& row)
    {
        QStringList out;
        for (const PriceCell& cell : row.cells()) {
            if (cell.hasSize())
                out.append((cell.side == StockSide::Back ? QStringLiteral("B ")
                                                          : QStringLiteral("L ")) +
                           cell.priceText + u' ' + cell.sizeText);
        }
        return out;
    }

    /// Stages a draft on the best cell of `side` in `outcomeId`'s row, as a tap there does,
    /// and types `stake` into it; null when the row has no such cell.
    static DraftOrderViewModel* stageBest(GridViewModel& grid, const QString& outcomeId,
                                          StockSide side, const QString& stake)
    {
        const int rowIndex = int(grid.rows().indexOf(grid.row(outcomeId)));
        if (rowIndex < 0)
            return nullptr;
        const QList<PriceCell>& cells = grid.rows().at(rowIndex)->cells();
        int cellIndex = -1;
        for (int i = 0; i < cells.size(); ++i) {
            if (cells[i].isBest && cells[i].side == side && !cells[i].isGap)
                cellIndex = i;
        }
        if (cellIndex < 0)
            return nullptr;
        const qsizetype before = grid.drafts().size();
        grid.tapCell(rowIndex, cellIndex);
        if (grid.drafts().size() != before + 1)
            return nullptr;
        DraftOrderViewModel* draft = grid.drafts().value(0);
        draft->setStakeText(stake);
        return draft;
    }

    /// Whether every row of `grid` shows the book `venueBook` gives for its outcome.
    static bool gridShows(const GridViewModel& grid,
                          const std::function<ShownBook(const QString&)>& venueBook)
    {
        for (const GridRowViewModel* row : grid.rows()) {
            if (shownBook(*row) != venueBook(row->outcomeId()))
                return false;
        }
        return !grid.rows().isEmpty();
    }

    /// Opens the main window's Portfolio tab and reads its positions again; the tab's model
    /// once its positions section has rows.
    OrdersViewModel* portfolioTab()
    {
        auto* main = qobject_cast<MainViewModel*>(m_windows->mainWindow()->viewModel());
        EXPECT_NE(main, nullptr);
        if (!main)
            return nullptr;
        main->setSectionIndex(1);
        auto* orders = mainViewModel<OrdersViewModel>(QStringLiteral("OrdersView"));
        if (!orders)
            return nullptr;
        orders->positions()->reload();
        EXPECT_TRUE(spinUntil([&] { return !orders->positions()->allRows().isEmpty(); }));
        return orders;
    }

    /// Opens the main window's Orders tab on its open orders; their section's model.
    OpenOrdersViewModel* openOrdersTab()
    {
        auto* main = qobject_cast<MainViewModel*>(m_windows->mainWindow()->viewModel());
        EXPECT_NE(main, nullptr);
        if (!main)
            return nullptr;
        main->setSectionIndex(1);
        auto* orders = mainViewModel<OrdersViewModel>(QStringLiteral("OrdersView"));
        if (!orders)
            return nullptr;
        orders->setSection(OrdersViewModel::Open);
        return orders->openOrders();
    }

    /// After the venue filled 2 of the 5 of `card`'s order at the price shown as
    /// `priceText`: one fill card of 2 at that price, and the order's card keeps 3.
    static void expectTwoOfFiveFilled(const GridViewModel& grid, const OwnOrderViewModel& card,
                                      const QString& priceText)
    {
        ASSERT_TRUE(spinUntil([&] { return !grid.trades().isEmpty(); }));
        EXPECT_EQ(grid.trades().size(), 1);
        EXPECT_EQ(grid.trades().first()->sizeText(), QStringLiteral("2"));
        EXPECT_EQ(grid.trades().first()->priceText(), priceText);
        EXPECT_TRUE(spinUntil([&] { return card.sizeRemainingText() == QStringLiteral("3"); }))
            << card.sizeRemainingText().toStdString();
    }

    /// After a placement of 5 from `grid` whose answer the venue's stream overtook with a
    /// match of 5 − `left`: in the grid and on the ladder column of the same market, the
    /// order's card shows `left` waiting (none working at 0) and the fill is listed (in the
    /// grid `cardsPerFill` cards: a Polymarket fill shows on both outcomes).
    static void expectRunAhead(const GridViewModel& grid, const OutcomeLadderColumn& column,
                               const QString& orderId, const Decimal& left, qsizetype gridFills,
                               qsizetype ladderFills, qsizetype cardsPerFill = 1)
    {
        ASSERT_TRUE(spinUntil([&] { return cardOf(grid, orderId) != nullptr; }));
        const OwnOrderViewModel* card = cardOf(grid, orderId);
        EXPECT_TRUE(spinUntil([&] { return card->sizeRemaining() == left; }))
            << card->sizeRemainingText().toStdString();
        EXPECT_EQ(card->isWorking(), left.sign() > 0);
        EXPECT_TRUE(spinUntil([&] { return grid.trades().size() == gridFills + cardsPerFill; }))
            << grid.trades().size();
        EXPECT_TRUE(spinUntil([&] { return column.trades().size() == ladderFills + 1; }))
            << column.trades().size();
        const auto onLadder = [&] {
            const QList<OwnOrderViewModel*> cards = column.orders();
            return std::any_of(cards.cbegin(), cards.cend(), [&](const OwnOrderViewModel* c) {
                return c->orderId() == orderId && c->sizeRemaining() == left;
            });
        };
        EXPECT_EQ(spinUntil(onLadder, left.sign() > 0 ? 5000 : 200), left.sign() > 0);
    }

    /// Sends `draft` from `grid` while the venue holds the answer back, and closes the
    /// session once the venue has the order (`received`): true when the send has ended by
    /// then, as it must once the session's adapter is disposed, the answer still held.
    bool logOutWhileTheAnswerIsHeld(GridViewModel& grid, DraftOrderViewModel* draft,
                                    const std::function<bool()>& received)
    {
        QCoro::Task<void> send = grid.sendDraftAsync(draft);
        if (!spinUntil(received))
            return false;
        m_windows->backToConnection();
        return spinUntil([&] { return send.isReady(); }, 5000);
    }

    /// The card of order `orderId` in the grid's lists; null when none.
    static OwnOrderViewModel* cardOf(const GridViewModel& grid, const QString& orderId)
    {
        for (OwnOrderViewModel* card : grid.cards()) {
            if (card->orderId() == orderId)
                return card;
        }
        return nullptr;
    }

    ToastLog cardToasts;
    QStringList m_journal;

private:
    AppLifecycle m_lifecycle{AppLifecycle::Host{}};
    QmlHarness m_qml;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<WindowManager> m_windows;
    std::unique_ptr<QObject> m_card;
    QPointer<AppWindow> m_grid;
};

} // namespace vexlane::test
