// The connection window offscreen: fixed size and title, the tabs and cards it shows, what
// the flags, the theme switch and the tabs store, the cards' toasts, and the screen index
// its close remembers.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include "ConnectionFakes.h"
#include "app/AppDataFolder.h"
#include "app/AppLifecycle.h"
#include "app/diagnostics/MemorySettings.h"
#include "app/localization/Loc.h"
#include "app/services/AppServices.h"
#include "app/services/ServiceFakes.h"
#include "app/settings/WindowStateManager.h"
#include "app/windows/QmlPreload.h"
#include "app/windows/connection/ConnectionViewModel.h"
#include "app/windows/connection/ConnectionWindow.h"
#include "app/windows/connection/StockTabsModel.h"
#include "api/StockCatalog.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeStock.h"
#include "themes/toast/ToastQueue.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

// BetDex leads this list, yet the window is expected to open on Polymarket when no tab was
// clicked, so the opening tab is not simply the first entry.
const QList<StockType> kWindowKinds{StockType::BetDex, StockType::Polymarket, StockType::Betfair};

// Runs the real window, view model and tab model over fake services. The services own the settings
// object, and the fixture borrows a pointer to it, so a test can plant a stored value before
// open() and read what a click stored afterwards.
class ConnectionWindowTest : public test::AppDataFolder {
protected:
    // The factories must be complete before they are moved into AppServices, and the services must
    // be installed before a test builds a window over them.
    void SetUp() override
    {
        test::AppDataFolder::SetUp();
        AppLifecycle::install(&m_lifecycle);
        AppServices::Factories f;
        // Ownership goes to AppServices while `settings` keeps the raw address. That pointer is
        // null until this factory has run and dangles once TearDown() resets m_services.
        f.settings = [this](AppServices&) {
            auto made = std::make_unique<test::MemorySettings>();
            settings = made.get();
            return made;
        };
        f.telemetry = [this](AppServices&) {
            return std::make_unique<test::JournalTelemetry>(m_journal);
        };
        f.automation = [this](AppServices&) {
            return std::make_unique<test::JournalAutomation>(m_journal);
        };
        f.secretStore = [](AppServices&) { return std::make_unique<fakes::FakeSecretStore>(); };
        f.stocks = [](StockType kind) {
            return std::make_shared<StockAdapter<fakes::FakeStock>>(kind);
        };
        f.updates = [](AppServices&) { return std::make_unique<test::ScriptedUpdates>(); };
        m_services = std::make_unique<AppServices>(std::move(f));
        AppServices::install(m_services.get());
        // Called for its effect, with the result dropped: it makes sure the settings factory has
        // run, because open() and several tests dereference `settings` without a check.
        m_services->settings();
    }
    // Undoes SetUp() from the outside in. The window goes first, since its view model and tab
    // model were built on references to the settings and services that are destroyed further down.
    void TearDown() override
    {
        m_window.reset();
        // Objects released with deleteLater() wait for a DeferredDelete event. A null receiver
        // delivers those events for all objects now, while the services they may still use are
        // alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The update check ends by queued calls once its view model is gone.
        test::spinUntil([] { return false; }, 30);
        // Loc is one instance for the whole process. A test that stops between two flag clicks
        // would otherwise hand Italian to the next test, whose English texts would then fail.
        Loc::instance().setLanguage(AppLanguage::English);
        // The installed pointer is cleared before the object dies, so that nothing running during
        // the destruction can reach a half-destroyed AppServices through it.
        AppServices::install(nullptr);
        m_services.reset();
        AppLifecycle::install(nullptr);
        test::AppDataFolder::TearDown();
    }

    // Builds the window without showing it, from the settings as they are at this moment, so a
    // stored value has to be planted before the call. The reference is valid until m_window is
    // reset or replaced. Assigning builds the new window before the old one goes, so a loop resets
    // m_window at the end of each round to have one window at a time.
    ConnectionWindow& open(const QList<StockType>& catalogue = kWindowKinds)
    {
        ConnectionViewModel::Actions actions;
        // The action only records the request, which lets a test count how often a theme was
        // applied and in which order.
        actions.setTheme = [this](AppTheme theme) { themes.push_back(theme); };
        auto viewModel = std::make_unique<ConnectionViewModel>(*settings, m_services->updates(),
                                                               Loc::instance(), std::move(actions));
        auto tabs = std::make_unique<StockTabsModel>(*settings, catalogue,
                                                     StockTabsModel::cardsOf(*m_services));
        m_window = std::make_unique<ConnectionWindow>(m_engine.engine(), std::move(viewModel),
                                                      std::move(tabs));
        return *m_window;
    }

    /// Opens and shows the window; every open card has ended its opening.
    QQuickWindow& shown(const QList<StockType>& catalogue = kWindowKinds)
    {
        ConnectionWindow& window = open(catalogue);
        window.show();
        // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
        // function that returns a reference. A window that is not exposed fails the test but does
        // not stop it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.window()));
        return *window.window();
    }

    /// The item named `name` in the window's item tree (delegates included).
    QQuickItem* part(const char* name) const
    {
        // The walk follows visual children from the content item. Items made by a repeater or
        // loader are reached this way even where their QObject parent lies elsewhere. The result
        // is null if no item has the name.
        return find(m_window->window()->contentItem(), QString::fromLatin1(name));
    }
    // Depth first, the item itself before its children, and the first match wins. A name used in
    // several cards, such as LoginButton, must therefore be searched from the card in question and
    // not from the window's root. `item` must not be null.
    static QQuickItem* find(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }

    // Sends a mouse click to the window at the item's centre, so an item covered by another does
    // not get it. A failed ASSERT leaves only this helper: the test that called it goes on.
    void click(const char* name)
    {
        QQuickItem* item = part(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isVisible()) << name;
        // The centre is taken in the item's own coordinates and then mapped. An item of 40 by 20
        // whose corner is at (100, 50) in an unscaled scene is clicked at (120, 60).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window->window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // An absent item gives "<missing>", so the comparison fails with a readable value in place of
    // a null dereference. An item without a text property gives an empty string.
    QString textOf(const char* name) const
    {
        QQuickItem* item = part(name);
        return item ? item->property("text").toString() : u"<missing>"_s;
    }

    // Declaration order matters if TearDown() is not reached: members are destroyed in reverse, so
    // the window goes before the services, the journal they write to and the engine it was built
    // with.
    test::QmlHarness m_engine;
    AppLifecycle m_lifecycle{AppLifecycle::Host{}};
    QStringList m_journal;
    std::unique_ptr<AppServices> m_services;
    test::MemorySettings* settings = nullptr;
    // The themes that the window asked to apply, oldest first.
    std::vector<AppTheme> themes;
    std::unique_ptr<ConnectionWindow> m_window;
};

TEST_F(ConnectionWindowTest, OpensFixedWithEveryTabAndTheCardsWaitingForTheGate)
{
    QQuickWindow& window = shown();
    EXPECT_EQ(window.title(), u"Vexlane - Connect"_s);
    EXPECT_EQ(window.size(), QSize(650, 430));
    EXPECT_EQ(window.minimumSize(), QSize(650, 430));
    EXPECT_EQ(window.maximumSize(), QSize(650, 430));
    EXPECT_FALSE(window.flags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window.flags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window.icon().isNull());
    // The pointer is tested before its visibility, so a missing item is a failure that names the
    // tab and not a crash. The strip itself is checked along with its tabs.
    for (const char* tab : {"BetfairTab", "PolymarketTab", "BetDexTab", "TabStrip"})
        EXPECT_TRUE(part(tab) && part(tab)->isVisible()) << tab;
    EXPECT_TRUE(part("PolymarketTab")->property("checked").toBool());
    EXPECT_TRUE(part("PolymarketCard")->isVisible());
    EXPECT_FALSE(part("BetDexCard")->isVisible());
    EXPECT_FALSE(part("BetfairHost")->isVisible());
    // The Betfair card is in the item tree even while its host is hidden, so presence and
    // visibility are two separate checks here.
    EXPECT_NE(part("BetfairCard"), nullptr);
    EXPECT_EQ(textOf("StockName"), u"Polymarket"_s);
    EXPECT_EQ(textOf("Welcome"), u"Welcome to"_s);
    // Checked means the dark theme: the theme test below turns the switch off and finds Light
    // stored.
    EXPECT_TRUE(part("ThemeSwitch")->property("checked").toBool());
    EXPECT_TRUE(part("Flag_gb")->property("checked").toBool());

    // The cards are visible from the start but take no input until the lifecycle reports ready.
    // Both sides of setReady() are checked, since a gate that was open all along would pass the
    // second check alone.
    EXPECT_FALSE(part("Cards")->isEnabled());
    m_lifecycle.setReady();
    EXPECT_TRUE(part("Cards")->isEnabled());
    // A binding that fails in QML only prints a warning and leaves a default value behind, so the
    // test must ask for the warnings to notice it.
    EXPECT_TRUE(m_engine.warnings().isEmpty()) << m_engine.warningText().toStdString();
}

TEST_F(ConnectionWindowTest, AFlagSwitchesEveryTextAndSavesOnce)
{
    QQuickWindow& window = shown();
    click("Flag_it");
    // No wait stands between the click and these checks, so the stored language, the single save
    // and the new texts must all be in place when the click returns.
    EXPECT_EQ(settings->record.language, AppLanguage::Italian);
    EXPECT_EQ(settings->saves, 1);
    EXPECT_EQ(window.title(), u"Vexlane - Connetti"_s);
    EXPECT_EQ(textOf("Welcome"), u"Benvenuto in"_s);
    EXPECT_EQ(textOf("VersionLabel"), u"Versione:"_s);
    EXPECT_TRUE(part("Flag_it")->property("checked").toBool());
    EXPECT_FALSE(part("Flag_gb")->property("checked").toBool());

    click("Flag_it"); // the checked flag again
    EXPECT_EQ(settings->saves, 1);
    // An ordinary checkable button would go off at its second click. The current language's flag
    // has to stay on, or no flag would be checked at all.
    EXPECT_TRUE(part("Flag_it")->property("checked").toBool());

    click("Flag_gb");
    // The count goes from 1 to 2 over three clicks, because the click on the flag that was already
    // checked saved nothing.
    EXPECT_EQ(settings->saves, 2);
    EXPECT_EQ(window.title(), u"Vexlane - Connect"_s);
    EXPECT_TRUE(m_engine.warnings().isEmpty()) << m_engine.warningText().toStdString();
}

TEST_F(ConnectionWindowTest, TheSwitchOffStoresAndAppliesLight)
{
    shown();
    // Drops whatever the opening applied, so that the list compared below holds the click's
    // requests alone.
    themes.clear();
    click("ThemeSwitch");
    EXPECT_EQ(settings->record.theme, AppTheme::Light);
    EXPECT_EQ(settings->saves, 1);
    // The whole list is compared, so applying the theme twice for one click fails as well as
    // applying the wrong one.
    EXPECT_EQ(themes, std::vector<AppTheme>{AppTheme::Light});
    EXPECT_FALSE(part("ThemeSwitch")->property("checked").toBool());
    click("ThemeSwitch");
    EXPECT_EQ(settings->record.theme, AppTheme::Dark);
    EXPECT_TRUE(part("ThemeSwitch")->property("checked").toBool());
}

TEST_F(ConnectionWindowTest, ATabShowsItsCardAndNamesTheExchange)
{
    shown();
    click("BetDexTab");
    EXPECT_EQ(settings->record.lastStock, StockType::BetDex);
    EXPECT_EQ(settings->saves, 1);
    EXPECT_EQ(textOf("StockName"), u"BETDEX"_s);
    EXPECT_TRUE(part("BetDexTab")->property("checked").toBool());
    EXPECT_FALSE(part("PolymarketTab")->property("checked").toBool());
    EXPECT_TRUE(part("BetDexCard")->isVisible());
    EXPECT_FALSE(part("PolymarketCard")->isVisible());

    click("BetDexTab");
    // Clicking the tab that is already chosen must not write the settings again. The click on
    // Betfair below then brings the count to exactly 2.
    EXPECT_EQ(settings->saves, 1);

    click("BetfairTab");
    EXPECT_EQ(textOf("StockName"), u"Betfair"_s);
    EXPECT_TRUE(part("BetfairHost")->isVisible());
    EXPECT_FALSE(part("BetDexCard")->isVisible());
    EXPECT_EQ(settings->saves, 2);

    // Every card fills the panel: its Login stands where the others' does.
    const struct {
        const char* tab;
        const char* card;
    } cards[] = {{"PolymarketTab", "PolymarketCard"},
                 {"BetDexTab", "BetDexCard"},
                 {"BetfairTab", "BetfairHost"}};
    QList<double> loginTops;
    for (const auto& c : cards) {
        click(c.tab);
        // Called for the frame it renders, not for the image: rendering polishes the items first,
        // so the positions read next belong to the card just chosen.
        m_window->window()->grabWindow();
        // The search starts in the chosen card, because each card has its own item with this name
        // and a search from the root would keep finding the first.
        QQuickItem* login = find(part(c.card), u"LoginButton"_s);
        ASSERT_NE(login, nullptr) << c.card;
        loginTops.append(login->mapToScene(QPointF(0, 0)).y());
    }
    // Index 0 is Polymarket, 1 is BetDex and 2 is Betfair. The tops are compared exactly, so a
    // shift of even half a pixel between two cards fails.
    EXPECT_EQ(loginTops[1], loginTops[0]);
    EXPECT_EQ(loginTops[2], loginTops[0]);
    EXPECT_TRUE(m_engine.warnings().isEmpty()) << m_engine.warningText().toStdString();
}

TEST_F(ConnectionWindowTest, WithoutBetfairThereIsNoTabAndNoCard)
{
    shown({StockType::BetDex, StockType::Polymarket});
    // Null, not merely hidden: an exchange left out of the catalogue must add neither a tab nor a
    // card to the tree, and the tab model must hold no card for it either.
    EXPECT_EQ(part("BetfairTab"), nullptr);
    EXPECT_EQ(part("BetfairCard"), nullptr);
    EXPECT_EQ(m_window->tabs()->betfairCard(), nullptr);
    EXPECT_TRUE(part("BetDexTab")->isVisible());
    EXPECT_TRUE(m_engine.warnings().isEmpty()) << m_engine.warningText().toStdString();
}

TEST_F(ConnectionWindowTest, ASingleExchangeHidesTheStrip)
{
    shown({StockType::Polymarket});
    // The strip still exists with a single exchange and is only hidden, so part() can be
    // dereferenced here.
    EXPECT_FALSE(part("TabStrip")->isVisible());
    EXPECT_TRUE(part("PolymarketCard")->isVisible());
    EXPECT_TRUE(m_engine.warnings().isEmpty()) << m_engine.warningText().toStdString();
}

TEST_F(ConnectionWindowTest, ACardsToastShowsInThisWindow)
{
    shown();
    ToastQueue* queue = m_window->toasts();
    ASSERT_NE(queue, nullptr);
    StockTabsModel* tabs = m_window->tabs();
    // Each card speaks through its own relay. All three must end up in this window's one queue,
    // whichever card is on view.
    tabs->polymarketRelay()->show(NotificationType::Error, u"Polymarket"_s, u"Refused"_s);
    tabs->betfairRelay()->show(NotificationType::Warning, u"Betfair"_s, u"Code"_s);
    // A third, as long as the longest languages write them.
    tabs->betDexRelay()->show(NotificationType::Error, u"BetDex"_s,
                              u"A message long enough to take several lines in the narrow "
                              u"strip over the brand, as the longer languages make it."_s);
    // Waits for the toasts through the event loop and does not expect them at once. The entries
    // read below would be out of range with fewer than two.
    ASSERT_TRUE(test::spinUntil([&] { return queue->count() == 3; }));
    EXPECT_EQ(queue->toasts()[0].title, u"Polymarket"_s);
    EXPECT_EQ(queue->toasts()[1].message, u"Code"_s);

    // Stacked, the toasts shown leave the tabs, the language flags and every part of the
    // shown card in view; the newest always shows.
    QList<QQuickItem*> toasts;
    // A std::function, because the lambda has to call itself by name. It gathers the visible
    // toasts in tree order, and the check on the title below relies on the newest being last.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == u"Toast"_s && item->isVisible())
            toasts.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    // The condition runs again at each poll, so the list is cleared first: otherwise items would
    // be added twice, or pointers kept to toasts deleted meanwhile. A height above zero shows that
    // the last one has been laid out and its rectangle can be trusted.
    ASSERT_TRUE(test::spinUntil([&] {
        toasts.clear();
        collect(m_window->window()->contentItem());
        return !toasts.isEmpty() && toasts.last()->height() > 0;
    }));
    // The newest toast must be among those shown. The older ones need not be: the loop below goes
    // over however many are visible.
    EXPECT_EQ(toasts.last()->property("title").toString(), u"BetDex"_s);
    QQuickItem* card = part("PolymarketCard");
    ASSERT_NE(card, nullptr);
    // Toasts and card parts have different parents, so their rectangles can only be compared in
    // scene coordinates.
    const auto sceneRect = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    for (QQuickItem* toast : toasts) {
        // A toast must lie wholly inside the 650 by 430 window and overlap none of the listed
        // items. Rectangles that only share an edge do not count as intersecting.
        const QRectF covered = sceneRect(toast);
        EXPECT_TRUE(QRectF(QPointF(0, 0), m_window->window()->size()).contains(covered));
        for (QQuickItem* inUse :
             {part("TabStrip"), find(card, u"KeyBox"_s), find(card, u"LoginButton"_s),
              part("ThemeSwitch"), part("Flag_gb"), part("Flag_br"), part("Flag_it"),
              part("Flag_es")}) {
            ASSERT_NE(inUse, nullptr);
            EXPECT_FALSE(covered.intersects(sceneRect(inUse))) << inUse->objectName().toStdString();
        }
    }
}

TEST_F(ConnectionWindowTest, CloseStoresOnlyTheScreenIndex)
{
    shown();
    m_window->close();
    // The record is read only after the window reports itself closed, so that the saving done by
    // the close has happened.
    ASSERT_TRUE(test::spinUntil([&] { return m_window->isClosed(); }));
    const std::optional<WindowSettings> stored = WindowStateManager::restore(u"ConnectionWindow"_s);
    ASSERT_TRUE(stored.has_value());
    // Comparing with a default record covers all fields at once: a stored size, position or state
    // would make it differ.
    EXPECT_EQ(*stored, WindowSettings{}); // screen 0, nothing else
}

TEST_F(ConnectionWindowTest, AStoredScreenThatIsGoneLeavesTheWindowCentred)
{
    // Index 0 is the primary screen. With one screen, 1 and 5 lie past the end of the list, one
    // just past it and one far past it, and must give the same position as 0.
    for (const qint32 index : {0, 1, 5}) {
        SCOPED_TRACE(index);
        WindowSettings record;
        record.screenIndex = index;
        WindowStateManager::save(Qt::WindowNoState, u"ConnectionWindow"_s, record);
        ConnectionWindow& window = open();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // On a free area of 800 by 800 at (0, 0) this is (75, 185): half of 800 - 650 and half of
        // 800 - 430. The window is not shown, so its position must already be set when open()
        // returns.
        EXPECT_EQ(window.window()->position(), QPoint(area.x() + (area.width() - 650) / 2,
                                                      area.y() + (area.height() - 430) / 2));
        m_window.reset();
    }
}

// The start reads the window's file and the card it opens with ahead: those must be the files
// the window and its tab loader then read, for each exchange a start can open on.
TEST_F(ConnectionWindowTest, TheFilesReadAheadAreTheWindowAndTheCardItOpensWith)
{
    // The empty value is a first start with nothing stored, when the opening card must still be
    // predicted correctly.
    const std::optional<StockType> stored[] = {std::nullopt, StockType::Polymarket,
                                               StockType::BetDex, StockType::Betfair};
    for (const std::optional<StockType>& last : stored) {
        SCOPED_TRACE(last ? static_cast<int>(*last) : 0);
        // Written before anything is preloaded, because both openingCardFile() and the window
        // opened below take their choice from this record.
        settings->record.lastStock = last;
        QmlPreload preload(m_engine.engine());
        preload.add(ConnectionWindow::qmlFile());
        const QUrl card = ConnectionWindow::openingCardFile(*settings);
        preload.add(card);

        ConnectionWindow& window = open(StockCatalog::all());
        EXPECT_TRUE(m_engine.warnings().isEmpty()) << m_engine.warningText().toStdString();
        QUrl shown;
        // A slot may be absent where the catalogue lacks that exchange, hence the null check. If
        // no slot is chosen, the URL stays empty and the comparison with the predicted file fails.
        for (const char* name : {"PolymarketCard", "BetDexCard", "BetfairCard"}) {
            const QQuickItem* slot = part(name);
            if (slot && slot->property("chosen").toBool())
                shown = slot->property("source").toUrl();
        }
        EXPECT_EQ(shown.toString(), card.toString());
        EXPECT_NE(window.window(), nullptr);
        m_window.reset();
    }
}

// The start loads the window's fonts ahead: every text the window shows or holds, for each
// card it can open with, is drawn in one of them.
TEST_F(ConnectionWindowTest, EveryTextIsInAFontLoadedAhead)
{
    const QList<QFont> ahead = ConnectionWindow::textFonts();
    // Two fonts match when family, pixel size and weight agree. A font sized in points has a pixel
    // size of -1, so it cannot match a font listed in pixels.
    const auto loadedAhead = [&ahead](const QFont& font) {
        return std::any_of(ahead.begin(), ahead.end(), [&font](const QFont& known) {
            return known.family() == font.family() && known.pixelSize() == font.pixelSize() &&
                   known.weight() == font.weight();
        });
    };
    // The empty value is left out here, so `*last` below has a value in each round.
    const std::optional<StockType> stored[] = {StockType::Polymarket, StockType::BetDex,
                                               StockType::Betfair};
    for (const std::optional<StockType>& last : stored) {
        SCOPED_TRACE(static_cast<int>(*last));
        settings->record.lastStock = last;
        ConnectionWindow& window = open(StockCatalog::all());
        // A breadth-first walk in which the list grows while it is read. It goes by index because
        // appending may move the storage and would invalidate iterators. Hidden items are visited
        // too, since their texts may be shown later.
        QList<QQuickItem*> items{window.window()->contentItem()};
        int texts = 0;
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem* item = items[i];
            items += item->childItems();
            // An item without a font property gives an invalid variant and is skipped, as is one
            // that has neither text nor placeholder.
            const QVariant font = item->property("font");
            const bool hasText = !item->property("text").toString().isEmpty() ||
                                 !item->property("placeholderText").toString().isEmpty();
            if (!font.isValid() || !hasText)
                continue;
            ++texts;
            const QFont used = font.value<QFont>();
            EXPECT_TRUE(loadedAhead(used))
                << item->metaObject()->className() << " \"" << item->objectName().toStdString()
                << "\": " << used.family().toStdString() << " " << used.pixelSize()
                << " px, weight " << used.weight();
        }
        // Guards against passing with nothing checked: if the walk found no texts, none of the
        // checks inside the loop would have run.
        EXPECT_GT(texts, 10);
        m_window.reset();
    }
}

} // namespace
} // namespace vexlane
