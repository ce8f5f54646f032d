#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include "app/services/AppServices.h"
#include "app/services/IMarketOpener.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"
#include "app/windows/ladder/EventLadderViewModel.h"
#include "app/windows/ladder/LadderViewModel.h"
#include "app/windows/ladder/LadderWindow.h"
#include "app/windows/ladder/OutcomeLadderColumn.h"
#include "app/views/cards/OwnOrderViewModel.h"
#include "app/views/cards/TradeViewModel.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "themes/toast/INotificationShow.h"
#include "themes/toast/ToastQueue.h"

namespace vexlane::test {

/// The cells of a ladder rung, left to right.
enum class RungCell { Green, Lay, Price, Back, Traded };

/// One market's tab in a journey's ladder window, opened as a browser's double click opens
/// it, and what the window draws of it: the rungs' book, the cells a trader clicks, the
/// badges and cards of a column. Every read lays out and draws the window first, so what it
/// answers is what the trader sees.
class JourneyLadder {
public:
    /// What a column's rungs show as book: (side, price) → size of every rung with a size.
    using Book = std::map<std::pair<StockSide, Decimal>, Decimal>;

    /// Opens `marketId` through the market opener in the ladder window of its event, filed
    /// under `key`; invalid when it did not open or its columns never came.
    static JourneyLadder open(AppServices& services, WindowManager& windows,
                              const QString& marketId, const QString& key, INotificationShow* host)
    {
        JourneyLadder out;
        EXPECT_TRUE(await(services.marketOpener().openByIdAsync(marketId, true, host)));
        auto* window = qobject_cast<LadderWindow*>(
            windows.marketWindow(WindowManager::MarketKind::Ladder, key));
        EXPECT_NE(window, nullptr) << key.toStdString();
        if (!window)
            return out;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        LadderViewModel* tab = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            for (LadderViewModel* t : window->events()->tabs()) {
                if (t->market() && t->market()->id == marketId && !t->allColumns().isEmpty())
                    tab = t;
            }
            return tab != nullptr;
        }));
        out.m_window = window;
        out.m_tab = tab;
        return out;
    }

    explicit operator bool() const { return m_window && m_tab; }
    LadderWindow* window() const { return m_window.data(); }
    LadderViewModel* tab() const { return m_tab.data(); }
    /// The column of `outcomeId`; fails the test when there is none.
    OutcomeLadderColumn* column(const QString& outcomeId) const
    {
        OutcomeLadderColumn* c = m_tab ? m_tab->column(outcomeId) : nullptr;
        EXPECT_NE(c, nullptr) << outcomeId.toStdString();
        return c;
    }

    /// The book the rungs of `column` show.
    static Book shownBook(const OutcomeLadderColumn& column)
    {
        Book out;
        const LadderRows& rows = column.rows();
        for (int i = 0; i < rows.count(); ++i) {
            const LadderPriceRow& rung = rows.at(i);
            if (rung.hasBack())
                out[{StockSide::Back, rung.price()}] = rung.backSize();
            if (rung.hasLay())
                out[{StockSide::Lay, rung.price()}] = rung.laySize();
        }
        return out;
    }

    /// `gridBook` (a book as the depth grid shows it: on each side's cells the money a click
    /// there would meet) as the ladder shows it: on the back cells the money waiting to
    /// back, which a back order clicked there joins, on the lay cells the money waiting to lay.
    static Book fromGrid(const std::map<std::pair<StockSide, Decimal>, Decimal>& gridBook)
    {
        Book out;
        for (const auto& [key, size] : gridBook)
            out[{key.first == StockSide::Back ? StockSide::Lay : StockSide::Back, key.second}] =
                size;
        return out;
    }

    /// What every column shows as book, one line per column: "outcome: B 3.1 60, L 3.2 70".
    QString shownText() const
    {
        QStringList lines;
        for (const OutcomeLadderColumn* c :
             m_tab ? m_tab->allColumns() : QList<OutcomeLadderColumn*>()) {
            QStringList levels;
            for (const auto& [key, size] : shownBook(*c))
                levels.append(
                    (key.first == StockSide::Back ? QStringLiteral("B ") : QStringLiteral("L ")) +
                    key.second.toString() + u' ' + size.toString());
            lines.append(c->runnerId() + QStringLiteral(": ") + levels.join(QStringLiteral(", ")));
        }
        return lines.join(u'\n');
    }

    /// Whether every column shows the book `venueBook` gives for its outcome.
    bool shows(const std::function<Book(const QString&)>& venueBook) const
    {
        if (!m_tab || m_tab->allColumns().isEmpty())
            return false;
        for (const OutcomeLadderColumn* c : m_tab->allColumns()) {
            if (shownBook(*c) != venueBook(c->runnerId()))
                return false;
        }
        return true;
    }

    /// The rung of `price` in `column`; -1 when the tick ladder has none.
    static int rungOf(const OutcomeLadderColumn& column, const Decimal& price)
    {
        const LadderRows& rows = column.rows();
        for (int i = 0; i < rows.count(); ++i) {
            if (rows.at(i).price() == price)
                return i;
        }
        return -1;
    }

    /// The visible item named `name` that belongs to `column` ("Table", "Orders"); null
    /// when the window draws none.
    QQuickItem* itemOf(const QString& name, const OutcomeLadderColumn* column) const
    {
        if (!m_window)
            return nullptr;
        draw();
        for (QQuickItem* item : visibleItemsNamed(m_window->window()->contentItem(), name)) {
            if (item->property("column").value<QObject*>() == column)
                return item;
        }
        return nullptr;
    }

    /// The visible item named `name` inside `column`'s item named `within`.
    QQuickItem* itemIn(const QString& within, const OutcomeLadderColumn* column,
                       const QString& name) const
    {
        QQuickItem* outer = itemOf(within, column);
        return outer ? visibleItemsNamed(outer, name).value(0) : nullptr;
    }

    /// The drawn rung `row` of `column`, scrolled into view when it is not; null when the
    /// table draws none.
    QQuickItem* rungItem(const OutcomeLadderColumn* column, int row) const
    {
        QQuickItem* rungs = itemIn(QStringLiteral("Table"), column, QStringLiteral("Rungs"));
        if (!rungs || row < 0)
            return nullptr;
        const auto drawn = [&]() -> QQuickItem* {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(rungs, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, row));
            if (!item || !item->isVisible())
                return nullptr;
            const QRectF inList = item->mapRectToItem(rungs, item->boundingRect());
            return inList.top() >= 0 && inList.bottom() <= rungs->height() ? item : nullptr;
        };
        if (QQuickItem* item = drawn())
            return item;
        QMetaObject::invokeMethod(rungs, "positionViewAtIndex", Q_ARG(int, row),
                                  Q_ARG(int, 1 /* ListView.Center */));
        draw();
        return drawn();
    }

    /// The texts rung `row` of `column` draws, left to right.
    QStringList rungTexts(const OutcomeLadderColumn* column, int row) const
    {
        QQuickItem* rung = rungItem(column, row);
        return rung ? textsIn(rung) : QStringList();
    }

    /// Clicks `cell` of rung `row` of `column` with the left button, as a trader does.
    bool click(const OutcomeLadderColumn* column, int row, RungCell cell) const
    {
        QQuickItem* rung = rungItem(column, row);
        QQuickItem* target = rung ? rung->childItems().value(int(cell)) : nullptr;
        EXPECT_NE(target, nullptr) << "rung " << row;
        return target && click(target);
    }

    /// Clicks the middle of `item` with the left button.
    bool click(QQuickItem* item) const
    {
        if (!item || !m_window)
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window->window(), Qt::LeftButton, {}, centre.toPoint());
        draw();
        return true;
    }

    /// Turns one-click trading on with a click on the toggle of `column`'s orders strip and
    /// enters `stake` in its stake box; true when the strip shows both.
    bool oneClickWith(OutcomeLadderColumn* column, const QString& stake) const
    {
        if (!click(itemIn(QStringLiteral("Orders"), column, QStringLiteral("OneClick"))) ||
            !column->oneClick())
            return false;
        column->setStakeText(stake); // what typing into the stake box sets
        draw();
        return textsIn(itemIn(QStringLiteral("Orders"), column, QStringLiteral("Stake")))
            .contains(stake);
    }

    /// Rung `row` of `column` shows the own order `orderId` of `stakeText` on its badge.
    void expectOrderShown(OutcomeLadderColumn* column, int row, const QString& orderId,
                          const QString& stakeText) const
    {
        ASSERT_TRUE(spinUntil([&] { return column->rows().at(row).hasBet(); }));
        EXPECT_EQ(column->rows().at(row).betOrderId(), std::optional<QString>(orderId));
        QQuickItem* rung = rungItem(column, row);
        ASSERT_NE(rung, nullptr);
        const QStringList badge = textsIn(visibleItemsNamed(rung, QStringLiteral("Bet")).value(0));
        EXPECT_EQ(badge, QStringList{stakeText}) << rungTexts(column, row).join(u',').toStdString();
    }

    /// After a one-click order `orderId` of `stakeText` sent from rung `row` of `column`:
    /// nothing is left to send again (no draft), the order's card is in the strip and its
    /// badge on the rung.
    void expectOneClickOrderLeft(OutcomeLadderColumn* column, int row, const QString& orderId,
                                 const QString& stakeText) const
    {
        EXPECT_TRUE(column->drafts().isEmpty());
        ASSERT_TRUE(spinUntil([&] {
            const QList<OwnOrderViewModel*> cards = column->orders();
            return std::any_of(cards.cbegin(), cards.cend(),
                               [&](const OwnOrderViewModel* c) { return c->orderId() == orderId; });
        }));
        expectOrderShown(column, row, orderId, stakeText);
    }

    /// After the venue filled 2 of the 5 of the order on rung `row` of `column` at the price
    /// shown as `priceText`: one fill card of 2 in the strip, the rung's badge keeps 3 and it
    /// holds the 2 matched.
    void expectTwoOfFiveFilled(OutcomeLadderColumn* column, int row, const QString& priceText) const
    {
        ASSERT_TRUE(spinUntil([&] { return column->trades().size() == 1; }));
        EXPECT_EQ(column->trades().first()->sizeText(), QStringLiteral("2"));
        EXPECT_EQ(column->trades().first()->priceText(), priceText);
        ASSERT_TRUE(spinUntil([&] { return fillCards(column).size() == 1; }));
        EXPECT_TRUE(fillCards(column).first().contains(QStringLiteral("2")))
            << fillCards(column).join(u'\n').toStdString();
        ASSERT_TRUE(
            spinUntil([&] { return column->rows().at(row).betText() == QStringLiteral("3"); }));
        EXPECT_EQ(column->rows().at(row).backMatchedText(), QStringLiteral("2"));
        // The badge keeps 3; the traded cell, where the column shows it, the 2 matched.
        const QStringList drawn = rungTexts(column, row);
        EXPECT_TRUE(drawn.contains(QStringLiteral("3"))) << drawn.join(u',').toStdString();
        EXPECT_EQ(drawn.contains(QStringLiteral("2")), column->showTraded())
            << drawn.join(u',').toStdString();
    }

    /// Clicks the cross of the own order's badge on rung `row` of `column`.
    bool cancelAtBadge(const OutcomeLadderColumn* column, int row) const
    {
        QQuickItem* rung = rungItem(column, row);
        return rung && click(visibleItemsNamed(rung, QStringLiteral("Kill")).value(0));
    }

    /// Rung `row` of `column` has let go of its own order: no amount, no badge drawn.
    bool cleared(const OutcomeLadderColumn* column, int row) const
    {
        if (column->rows().at(row).hasBet())
            return false;
        QQuickItem* rung = rungItem(column, row);
        return rung && visibleItemsNamed(rung, QStringLiteral("Bet")).isEmpty();
    }

    /// The texts of the fill cards of `column`'s orders strip, one line per card.
    QStringList fillCards(const OutcomeLadderColumn* column) const
    {
        QStringList out;
        QQuickItem* trades = itemIn(QStringLiteral("Orders"), column, QStringLiteral("TradesList"));
        if (!trades)
            return out;
        for (QQuickItem* card : visibleItemsNamed(trades, QStringLiteral("TradeView")))
            out.append(textsIn(card).join(u' '));
        return out;
    }

    /// The toasts `window` shows or has waiting for a place (oldest first), as
    /// "title | body": a toast raised while three are open shows only when one closes, which
    /// may be steps later.
    static QStringList toastsOf(const AppWindow* window)
    {
        QStringList out;
        if (window && window->toasts()) {
            for (const auto& toast : window->toasts()->toasts())
                out.append(toast.title + QStringLiteral(" | ") + toast.message);
            for (const auto& toast : window->toasts()->waiting())
                out.append(toast.title + QStringLiteral(" | ") + toast.message);
        }
        return out;
    }
    QStringList toasts() const { return toastsOf(m_window.data()); }

    /// Every non-empty text drawn under `root`, in tree order.
    static QStringList textsIn(QQuickItem* root)
    {
        QStringList out;
        QList<QQuickItem*> todo;
        if (root)
            todo.append(root);
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            if (!item->isVisible())
                continue;
            const QVariant text = item->property("text");
            if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
                out.append(text.toString());
            todo = item->childItems() + todo;
        }
        return out;
    }

    /// Lays the window out and draws what changed.
    void draw() const
    {
        if (m_window)
            m_window->window()->grabWindow();
    }

private:
    QPointer<LadderWindow> m_window;
    QPointer<LadderViewModel> m_tab;
};

} // namespace vexlane::test
