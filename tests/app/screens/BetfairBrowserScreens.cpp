/*
 * Builds the Betfair market browser in three states for the screen tests. Each entry point makes a
 * BrowserScreen, whose constructor fills a session, applies the settings and loads the model, then
 * opens tree nodes by name. Finally setup() gives the page a pointer to the model and hands the
 * whole screen object to the ScreenSetup that keeps it alive. Opening a node starts a load, so
 * settle() has to run before the children of that node are read.
 */
#include "BetfairBrowserScreens.h"

#include <functional>
#include <memory>

#include <QQuickWindow>
#include <QTest>

#include "ScreenServices.h"
#include "app/localization/Loc.h"
#include "app/services/AccountServiceFakes.h"
#include "app/views/markets/betfair/BetfairMarketsViewModel.h"
#include "app/views/markets/betfair/BetfairBrowseSample.h"
#include "base/Error.h"
#include "common/TestSupport.h"
#include "themes/ThemeRegistry.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;

/// A browser over its own Betfair session, loaded before the page shows it.
class BrowserScreen : public QObject {
public:
    BrowserScreen(Clock& clock, const std::function<void(AppSettings&)>& choose)
    {
        browse.activate(StockType::Betfair);
        test::fillBrowseSample(*browse.betfair, clock.utcNow());
        // The settings are chosen before the model exists, so whatever it reads while being built
        // or attached is already the state the screen wants.
        choose(settings.record);
        model = std::make_unique<BetfairMarketsViewModel>(
            browse.session, settings, ScreenServices::instance().services().marketOpener(),
            Loc::instance(), clock, Logger(u"Screens"_s), nullptr);
        model->attach();
        settle();
    }
    // The model is built over browse and settings, so it goes before them.
    ~BrowserScreen() override { model.reset(); }

    /// Opens the node named `name` under `parent` and waits for its children.
    BetfairNode* open(const BetfairNode* parent, const QString& name)
    {
        // Only direct children are searched, by exact name. A missing name throws, so a changed
        // sample fails loudly instead of giving a picture of a closed tree.
        for (BetfairNode* node : parent->nodes()) {
            if (node->name == name) {
                node->setIsExpanded(true);
                settle();
                return node;
            }
        }
        throw InvalidOperationException(u"The screen's tree has no "_s + name + u'.');
    }

    void settle()
    {
        FakeClock::settle();
        // A load that never ends becomes an exception here rather than a page shown half loaded.
        if (!test::spinUntil([this] { return !model->isLoading(); }))
            throw TimeoutException(u"The screen's browser did not finish loading."_s);
        FakeClock::settle();
    }

    // Takes ownership of the very object it is called on: the property is a bare pointer into this
    // screen, which therefore has to live as long as the setup.
    ScreenSetup setup(std::unique_ptr<BrowserScreen> self)
    {
        ScreenSetup made;
        made.properties = {{u"viewModel"_s, QVariant::fromValue<QObject*>(model.get())}};
        made.owned.push_back(std::move(self));
        return made;
    }

    test::BrowseSession browse;
    test::MemorySettings settings;
    std::unique_ptr<BetfairMarketsViewModel> model;
};

} // namespace

ScreenSetup betfairBrowserAllSports(ScreenContext& context)
{
    auto screen = std::make_unique<BrowserScreen>(context.clock, [](AppSettings&) {});
    screen->open(screen->model->root(), u"Tennis"_s);
    // Taken before the move, so that the call does not go through the pointer it empties.
    BrowserScreen& self = *screen;
    return self.setup(std::move(screen));
}

ScreenSetup betfairBrowserSport(ScreenContext& context)
{
    auto screen = std::make_unique<BrowserScreen>(context.clock, [](AppSettings& s) {
        s.betfairSport = u"1"_s;
        s.betfairSearch = true;
    });
    screen->open(screen->model->root(), u"Arsenal v Chelsea"_s);
    BrowserScreen& self = *screen;
    return self.setup(std::move(screen));
}

ScreenSetup betfairBrowserRacing(ScreenContext& context)
{
    auto screen = std::make_unique<BrowserScreen>(context.clock, [](AppSettings& s) {
        s.betfairSport = u"7"_s;
    });
    BetfairNode* britain = screen->open(screen->model->root(), u"United Kingdom"_s);
    // open() has already waited for the children, so the list is filled by now; the check keeps
    // nodeAt(0) off an empty one.
    if (!britain->nodes().isEmpty())
        britain->nodeAt(0)->setIsExpanded(true);
    BrowserScreen& self = *screen;
    return self.setup(std::move(screen));
}

void betfairBrowserGround(QQuickWindow& window)
{
    window.setColor(ThemeRegistry::instance().color(u"WindowDefaultBackground",
                                                    ThemeRegistry::instance().variant()));
    // The pointer rests on the empty tree, not on the reload button in the corner. Two
    // moves: the test library drops a move to where it last put the pointer.
    QTest::mouseMove(&window, QPoint(window.width() / 2, window.height() - 6));
    // In a window 600 high the moves land at y 594 and 596, which makes the second a new position.
    QTest::mouseMove(&window, QPoint(window.width() / 2, window.height() - 4));
}

} // namespace vexlane::screens
