/*
 * Builds a market tree by hand, with two filter menus above it, and offers two pointer actions for
 * the window that shows it. Small helpers make open, closed and market nodes and return them, so
 * the tree is written as one nested expression. A list model then takes the finished root, and a
 * holder object owned by the returned set-up keeps root, model and filters together. The pointer
 * actions work on a window that is already showing the page.
 */
#include "MarketScreens.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/views/markets/FilterItems.h"
#include "app/views/markets/MarketNode.h"
#include "app/views/markets/TreeListModel.h"
#include "stock/StockMarket.h"

namespace vexlane::screens {

namespace {

using namespace Qt::StringLiterals;

// Children are attached first and the node is expanded afterwards, without using a loader.
// Returning the node lets calls nest; inner calls run before the outer one, so the tree grows from
// its leaves upwards.
MarketNode* open(MarketNode* node, std::initializer_list<MarketNode*> children)
{
    for (MarketNode* child : children)
        node->appendChild(child);
    node->setIsExpanded(true);
    return node;
}

/// A closed node that would load its children on opening; it never opens on the screen.
MarketNode* closed(MarketNode* node)
{
    // The loader yields an empty list. The count a row shows is set separately on the node, so a
    // closed row can say 7 with nothing beneath it.
    node->setChildLoader([]() -> QCoro::Task<QList<MarketNode*>> { co_return {}; });
    return node;
}

// Name, state and in-play flag go both to the stock market and to the node, and both copies must
// agree. The volume is text for the decimal parser and must not be null, since a string view is
// made from it.
MarketNode* market(const QString& name, StockMarketState state, bool inPlay, const char* volume)
{
    auto stock = std::make_shared<StockMarket>();
    stock->name = name;
    stock->state = state;
    stock->inPlay = inPlay;
    return new MarketNode(MarketNodeInit{.displayName = name,
                                         .market = stock,
                                         .kind = MarketNodeKind::Market,
                                         .inPlay = inPlay,
                                         .state = state,
                                         .volume = Decimal::parse(std::string_view(volume))});
}

/// A round two-letter badge, as a downloaded league logo would look.
QImage logo()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting; otherwise the corners
    // outside the circle could show garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xE0, 0x6C, 0x1F));
    painter.setPen(Qt::NoPen);
    // The rectangle shrinks by one pixel on each side, from 32 to 30, which leaves room for the
    // smoothed edge of the circle.
    painter.drawEllipse(image.rect().adjusted(1, 1, -1, -1));
    // The circle was drawn without a pen to avoid an outline, but text is drawn with the pen, so
    // one is set again here.
    painter.setPen(Qt::white);
    QFont font;
    // A size in pixels keeps the letters fitted to the 32-pixel image whatever the screen's
    // resolution; a point size would vary with it.
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, u"NB"_s);
    return image;
}

// The list model is pointed at the root beside it. Members are destroyed in reverse order, so the
// model goes before the root; keep the root declared first.
struct MarketTreeScreen : QObject {
    MarketNode root;
    TreeListModel rows;
    // Plain pointers: both filter lists are created with this object as their parent and are not
    // deleted by hand.
    FilterItems* sports = nullptr;
    FilterItems* dates = nullptr;
};

} // namespace

ScreenSetup marketTree(ScreenContext&)
{
    auto screen = std::make_unique<MarketTreeScreen>();
    // A fixed moment in UTC, so the picture does not change with the day or the machine's time
    // zone.
    const QDateTime kickOff(QDate(2024, 6, 1), QTime(15, 0), Qt::UTC);

    // Made ahead of the tree because its logo is set by a separate call, which the nested
    // expression below has no place for.
    auto* basketball =
        closed(new MarketNode(MarketNodeInit{.id = u"sports|basketball"_s,
                                             .displayName = u"NBA"_s,
                                             .icon = u"Target"_s,
                                             .imageUrl = u"https://images.example/nba.png"_s,
                                             .count = 7}));
    basketball->setLogo(logo());

    MarketNode& root = screen->root;
    // The counts are written in, not added up: Soccer says 42 while England and Spain under it say
    // 12 and 9. The deepest path runs Sports, Soccer, England, Arsenal v Chelsea, Goals and then
    // the markets. The live event starts 4200 seconds before 15:00, at 13:50, while its "67'" is
    // plain text that is not worked out from that start.
    root.appendChild(open(
        new MarketNode(MarketNodeInit{
            .id = u"sports|all"_s, .displayName = u"Sports"_s, .icon = u"Trophy"_s, .count = 128}),
        {
            open(
                new MarketNode(MarketNodeInit{.id = u"sports|soccer"_s,
                                              .displayName = u"Soccer"_s,
                                              .icon = u"Goal"_s,
                                              .iconPath = u"qrc:/Vexlane/App/assets/Sport/1.svg"_s,
                                              .count = 42}),
                {
                    open(new MarketNode(MarketNodeInit{.id = u"sports|soccer|eng"_s,
                                                       .displayName = u"England"_s,
                                                       .countryCode = u"GB"_s,
                                                       .count = 12}),
                         {
                             open(new MarketNode(
                                      MarketNodeInit{.displayName = u"Arsenal v Chelsea"_s,
                                                     .detail = u"15:00"_s,
                                                     .kind = MarketNodeKind::Event,
                                                     .start = kickOff}),
                                  {open(new MarketNode(MarketNodeInit{.displayName = u"Goals"_s,
                                                                      .kind = MarketNodeKind::Group,
                                                                      .count = 2}),
                                        {market(u"Over/Under 2.5 Goals"_s, StockMarketState::Open,
                                                false, "12345"),
                                         market(u"Both Teams to Score"_s,
                                                StockMarketState::Suspended, false, "999.4")})}),
                             open(new MarketNode(MarketNodeInit{.displayName = u"Leeds v Fulham"_s,
                                                                .detail = u"67'"_s,
                                                                .kind = MarketNodeKind::Event,
                                                                .inPlay = true,
                                                                .start = kickOff.addSecs(-4200)}),
                                  {market(u"Match Odds"_s, StockMarketState::Open, true, "1250000"),
                                   market(u"Next Goal"_s, StockMarketState::Closed, true, "0")}),
                         }),
                    // Opened while its children are on their way: the loading row.
                    open(new MarketNode(MarketNodeInit{.id = u"sports|soccer|esp"_s,
                                                       .displayName = u"Spain"_s,
                                                       .countryCode = u"ES"_s,
                                                       .count = 9}),
                         {MarketNode::placeholder()}),
                }),
            basketball,
            closed(new MarketNode(
                MarketNodeInit{.displayName = u"Tennis"_s, .icon = u"CircleDot"_s, .count = 5})),
        }));
    root.appendChild(closed(new MarketNode(
        MarketNodeInit{.displayName = u"Politics"_s, .icon = u"Landmark"_s, .count = 3})));
    // Unlike basketball, this node has an image address but no logo set on it, and it is given no
    // count.
    root.appendChild(
        closed(new MarketNode(MarketNodeInit{.displayName = u"Crypto"_s,
                                             .icon = u"Bitcoin"_s,
                                             .imageUrl = u"https://images.example/crypto.png"_s})));
    // The model gets the root once the tree is complete. The root lives inside the heap-allocated
    // holder, so its address stays the same when ownership of the holder moves to the set-up.
    screen->rows.setRoot(&root);

    // Both callbacks do nothing, so picking a filter on this screen leaves the tree as it is.
    const auto pick = [](int) {};
    const auto after = [] {};
    screen->sports =
        new FilterItems({new FilterItem(pick, after, 0, u"All sports"_s, u"LayoutGrid"_s),
                         new FilterItem(pick, after, 1, u"Soccer"_s, u"Goal"_s),
                         new FilterItem(pick, after, 2, u"Tennis"_s, u"CircleDot"_s),
                         new FilterItem(pick, after, 3, u"Basketball"_s, u"Target"_s)},
                        1, screen.get());
    // One item has a further short text, "2h"; the other two leave that argument out.
    screen->dates =
        new FilterItems({new FilterItem(pick, after, 0, u"Today"_s, u"CalendarDays"_s),
                         new FilterItem(pick, after, 1, u"Next 2 hours"_s, u"Clock2"_s, u"2h"_s),
                         new FilterItem(pick, after, 2, u"Tomorrow"_s, u"CalendarPlus"_s)},
                        1, screen.get());

    ScreenSetup setup;
    setup.properties = {
        {u"tree"_s, QVariant::fromValue<QObject*>(&screen->rows)},
        {u"sportFilters"_s, QVariant::fromValue<QObject*>(screen->sports)},
        {u"dateFilters"_s, QVariant::fromValue<QObject*>(screen->dates)},
    };
    // The move comes after the properties are filled, since it leaves the local pointer null. The
    // set-up must outlive whatever uses those properties.
    setup.owned.push_back(std::move(screen));
    return setup;
}

void openSportMenu(QQuickWindow& window)
{
    // The page is the content item's child; its own items are its QObject children.
    QQuickItem* button = nullptr;
    // The outer loop goes through visual children, while findChild searches the QObject tree below
    // each page at any depth. The first match is kept and later pages are passed over.
    for (const QQuickItem* page : window.contentItem()->childItems()) {
        if (!button)
            button = page->findChild<QQuickItem*>(u"SportMenuButton"_s);
    }
    // Without a button there is no click and no error, so the menu simply stays closed.
    if (!button)
        return;
    // The middle of the button is turned from its own coordinates into the window's, which the
    // click expects. A button of 100 by 30 placed unscaled at (20, 10) is clicked at (70, 25).
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

void pointAtNothing(QQuickWindow& window)
{
    // The offscreen pointer starts over the first menu button; park it on empty ground.
    // Two moves: a move to where the test's pointer already is would not count.
    const QPoint corner(window.width() - 4, window.height() - 4);
    // In a window of 800 by 600 the pointer goes to (786, 586) and then to (796, 596). The window
    // must be larger than 14 pixels each way for both points to lie inside it, and the corner must
    // stay free of items that react to hovering.
    QTest::mouseMove(&window, corner - QPoint(10, 10));
    QTest::mouseMove(&window, corner);
}

} // namespace vexlane::screens
