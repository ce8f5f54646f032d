// The order cards' views over their models: each loads offscreen without a warning, typing
// into a box reaches the model, a text that is no number shows the mark and disables send,
// the send tip shows on hover either way, and a step button held down keeps stepping.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/QmlPaths.h"
#include "app/views/cards/DraftOrderViewModel.h"
#include "app/views/cards/OrderModel.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"

namespace vexlane {
namespace {

using namespace Qt::StringLiterals;
using test::dec;
using test::findItem;

/// The step button of `field` pointing up or down.
QQuickItem* spinOf(QQuickItem* field, bool up)
{
    // Searches the visual children level by level, so the match nearest the field wins. Step
    // buttons are recognised by their properties rather than by name.
    QList<QQuickItem*> todo{field};
    while (!todo.isEmpty()) {
        QQuickItem* item = todo.takeFirst();
        // Reading an unknown property gives an invalid value that converts to false. Without the
        // isValid test, an auto-repeating item with no such property would pass for the down
        // button.
        const QVariant isUp = item->property("up");
        if (isUp.isValid() && item->property("autoRepeat").toBool() && isUp.toBool() == up)
            return item;
        todo.append(item->childItems());
    }
    // Null when nothing matches, so callers assert on the result before they aim the mouse at it.
    return nullptr;
}

void typeText(QWindow* window, const char* text)
{
    // Keys go to the window, which passes them to the item with active focus, so the caller must
    // focus the box first. Each char is one key, which suits plain ASCII only.
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

QPoint cardCentreOf(QQuickItem* item)
{
    // Mouse events are sent in window coordinates, so the centre is mapped out of the item's own
    // system and rounded to whole pixels.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

class CardViewsTest : public ::testing::Test {
protected:
    QQuickItem* load(const char16_t* file, QObject* viewModel, int width = 250)
    {
        // The model and the width are passed in as initial properties, so bindings see them from
        // the start.
        QObject* root =
            qml.load(qmlUrl(QString::fromUtf16(file)),
                     {{u"viewModel"_s, QVariant::fromValue(viewModel)}, {u"width"_s, width}});
        // Non-fatal, since this function returns a value.
        EXPECT_NE(root, nullptr) << qml.warningText().toStdString();
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
        qml.grab(QSize(width, 80)); // shown, so that input lands
        // Gives null both for a failed load and for a root that is not a visual item, so one check
        // in the caller covers both.
        return qobject_cast<QQuickItem*>(root);
    }

    test::QmlHarness qml;
};

TEST_F(CardViewsTest, EveryCardLoadsWithoutWarnings)
{
    // An order still waiting under a temporary id: it shows its countdown, has no profit to show
    // yet and cannot be cancelled.
    OwnOrderViewModel waiting(OwnOrderViewModel::newWaitingId(), u"r"_s, u"Home"_s, QString(),
                              StockSide::Lay, true);
    waiting.setDelayLeft(3);
    QQuickItem* own = load(u"views/cards/OwnOrderView", &waiting);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(findItem(own, u"Delay"_s)->isVisible());
    EXPECT_FALSE(findItem(own, u"Profit"_s)->isVisible());
    EXPECT_FALSE(findItem(own, u"Cancel"_s)->isEnabled());

    TradeViewModel::Fill fill;
    fill.price = dec("2.5");
    fill.size = dec("10");
    fill.fee = dec("0.2");
    TradeViewModel trade(fill, QTimeZone::utc());
    QQuickItem* tradeView = load(u"views/cards/TradeView", &trade);
    ASSERT_NE(tradeView, nullptr);
    QQuickItem* details = findItem(tradeView, u"Details"_s);
    EXPECT_FALSE(details->isVisible());
    // Taken before the details open, to compare with the height after the layout has run again.
    const qreal closedHeight = tradeView->implicitHeight();
    trade.setIsOpen(true);
    EXPECT_TRUE(details->isVisible());
    qml.grab(QSize(250, 160)); // the layouts settle
    EXPECT_GT(tradeView->implicitHeight(), closedHeight);
    // The check inside load saw only the closed card. This one also covers opening it.
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();

    DraftOrderViewModel draft(u"r"_s, u"Home"_s, StockSide::Back, dec("2"), dec("10"));
    ASSERT_NE(load(u"views/cards/DraftOrderView", &draft), nullptr);
}

TEST_F(CardViewsTest, TypingReachesTheModelAndABadTextBlocksTheSend)
{
    OrderModel draft(nullptr, StockSide::Back, dec("3.45"), dec("25"));
    QQuickItem* card = load(u"views/cards/OrderView", &draft);
    ASSERT_NE(card, nullptr);
    QQuickItem* price = findItem(card, u"Price"_s);
    auto* figure = price->property("figure").value<QQuickItem*>();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->property("text").toString(), u"3.45"_s);

    figure->forceActiveFocus();
    // With everything selected, the first key replaces the old 3.45 instead of adding to it.
    QMetaObject::invokeMethod(figure, "selectAll");
    typeText(qml.window(), "3.5");
    // No Enter was pressed and the loop was not spun, so the model has to follow each edit at
    // once.
    EXPECT_EQ(draft.price(), dec("3.5"));
    EXPECT_EQ(draft.priceText(), u"3.5"_s);
    // A back order wins its stake times the price less one: 25 × (3.5 − 1) = 62.5.
    EXPECT_EQ(draft.profitText(), u"$62.5"_s);

    QQuickItem* send = findItem(card, u"Send"_s);
    auto* mark = price->property("_mark").value<QQuickItem*>();
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_TRUE(send->isEnabled());
    // Typing dropped the selection and left the cursor at the end, so this key is appended and
    // gives 3.5x.
    typeText(qml.window(), "x");
    EXPECT_EQ(figure->property("text").toString(), u"3.5x"_s);
    EXPECT_FALSE(draft.priceValid());
    EXPECT_TRUE(mark->isVisible());
    EXPECT_FALSE(send->isEnabled());
    // The bad text does not reach the number: the model keeps the last valid price while the box
    // shows what was typed.
    EXPECT_EQ(draft.price(), dec("3.5"));

    // A price set by the model replaces the text and clears the mark.
    draft.setPrice(dec("4"));
    EXPECT_EQ(figure->property("text").toString(), u"4"_s);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
}

TEST_F(CardViewsTest, TheSendTipShowsOnHoverWhetherOrNotTheDraftCanBeSent)
{
    const struct {
        const char* name;
        const char16_t* stake;
        bool canSend;
    } cases[] = {{"Sendable", u"10", true}, {"StakeNoNumber", u"10x", false}};
    // Both outlive every card loaded, as a grid's drafts outlive their cards.
    std::vector<std::unique_ptr<DraftOrderViewModel>> drafts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The drafts live on the heap, so this reference and the pointer held by the card stay
        // valid when the vector grows.
        DraftOrderViewModel& draft = *drafts.emplace_back(std::make_unique<DraftOrderViewModel>(
            u"r"_s, u"Home"_s, StockSide::Back, dec("2"), dec("10")));
        // For 10x the text is no number, which must disable the send button although the draft was
        // created with a valid stake of 10.
        draft.setStakeText(QString::fromUtf16(c.stake));
        QQuickItem* card = load(u"views/cards/DraftOrderView", &draft, 420);
        ASSERT_NE(card, nullptr);
        QQuickItem* send = findItem(card, u"Send"_s);
        auto* tip = card->findChild<QObject*>(u"SendTip"_s);
        ASSERT_TRUE(send && tip);
        EXPECT_EQ(send->isEnabled(), c.canSend);
        EXPECT_FALSE(tip->property("opened").toBool());

        // In the second case the pointer rests on a disabled button, and the tip has to open there
        // too.
        QTest::mouseMove(qml.window(), cardCentreOf(send));
        EXPECT_TRUE(test::spinUntil([&] { return tip->property("opened").toBool(); }));
        EXPECT_EQ(tip->property("text").toString(), u"Send to the venue"_s);
        // Leaving the button must close the tip again, without any click.
        QTest::mouseMove(qml.window(), QPoint(2, 2)); // the card's title band
        EXPECT_TRUE(test::spinUntil([&] { return !tip->property("opened").toBool(); }));
        EXPECT_TRUE(qml.warnings().isEmpty()) << qml.warningText().toStdString();
    }
}

TEST_F(CardViewsTest, AHeldStepButtonKeepsStepping)
{
    OrderModel draft(nullptr, StockSide::Back, dec("3"), dec("10"));
    QQuickItem* card = load(u"views/cards/OrderView", &draft);
    ASSERT_NE(card, nullptr);
    QQuickItem* up = spinOf(findItem(card, u"Size"_s), true);
    ASSERT_NE(up, nullptr);
    QTest::mousePress(qml.window(), Qt::LeftButton, {}, cardCentreOf(up));
    // Only one press is sent, so going from 10 to 13 depends on the button repeating. The test is
    // for at least 13, because further steps may land between two checks.
    EXPECT_TRUE(test::spinUntil([&] { return draft.size() >= dec("13"); }));
    // Ends the repeating, so the size holds still for the comparison below.
    QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, cardCentreOf(up));
    // Compared with the model's own size, since how many steps were made depends on timing.
    EXPECT_EQ(draft.sizeText(), draft.size().toString());

    QQuickItem* down = spinOf(findItem(card, u"Price"_s), false);
    ASSERT_NE(down, nullptr);
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, cardCentreOf(down));
    EXPECT_EQ(draft.price(), dec("3")); // no ladder: the price stepper does nothing
}

} // namespace
} // namespace vexlane
