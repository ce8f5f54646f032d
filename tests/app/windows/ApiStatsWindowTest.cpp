// The statistics window offscreen: it loads without warnings, shows the meter's rows on
// opening, Reset restarts the measurement, and the window manager opens it once.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "app/diagnostics/ApiStatsViewModel.h"
#include "app/windows/ApiStatsWindow.h"
#include "app/windows/AppWindow.h"
#include "app/windows/WindowManager.h"
#include "base/async/Clock.h"
#include "common/QmlHarness.h"
#include "common/TestSupport.h"
#include "net/ApiMeter.h"

using namespace Qt::StringLiterals;

namespace vexlane {
namespace {

class ApiStatsWindowTest : public ::testing::Test {
protected:
    // One record goes into each of the three kinds, so every table has exactly one row to show.
    // The body runs after the members are built, so the meter and its clock are ready.
    ApiStatsWindowTest()
    {
        m_meter.recordRest(u"Betfair", u"POST", u"listMarketBook", RestOutcome::Ok, 12);
        m_meter.recordSocketEvent(u"Betfair", u"mcm", u"change");
        m_meter.link(u"stream"_s).addConnectAttempt();
        // These five seconds are what the uptime text shows on opening.
        m_clock.advance(5000);
    }

    template <typename T> T* part(const char* name)
    {
        // The search goes by object name through the window's children. m_window has to be set
        // first, and a missing or differently typed part gives null.
        return m_window->window()->findChild<T*>(QString::fromLatin1(name));
    }
    int rows(const char* table)
    {
        QQuickItem* t = part<QQuickItem>(table);
        EXPECT_NE(t, nullptr) << table;
        auto* list = t ? t->findChild<QQuickItem*>(u"Rows"_s) : nullptr;
        // A missing list gives -1, so it cannot be mistaken for a table with no rows.
        return list ? list->property("count").toInt() : -1;
    }

    test::QmlHarness m_qml;
    // The order of these members matters. The meter refers to the clock, so the clock comes first;
    // the window uses the meter and the engine, so it is last and is destroyed before them.
    FakeClock m_clock;
    ApiMeter m_meter{m_clock};
    std::unique_ptr<AppWindow> m_window;
};

TEST_F(ApiStatsWindowTest, OpensWithTheMeterRowsAndResetRestarts)
{
    m_window = ApiStatsWindow::create(m_qml.engine(), &m_meter);
    ASSERT_TRUE(m_qml.warnings().isEmpty()) << m_qml.warningText().toStdString();
    QQuickWindow& window = *m_window->window();
    EXPECT_EQ(window.title(), u"API statistics"_s);
    EXPECT_EQ(window.size(), QSize(1120, 720));
    EXPECT_EQ(window.minimumSize(), QSize(480, 400));
    EXPECT_TRUE(window.flags().testFlag(Qt::Tool));

    // The first refresh comes at once on opening.
    m_window->show();
    ASSERT_TRUE(test::spinUntil([&] { return rows("RestTable") == 1; }));
    EXPECT_EQ(part<QQuickItem>("UptimeText")->property("text").toString(),
              u"Measuring for 0:00:05"_s);
    EXPECT_EQ(rows("RestTable"), 1);
    EXPECT_EQ(rows("SocketEventsTable"), 1);
    EXPECT_EQ(rows("LinksTable"), 1);

    QQuickItem* reset = part<QQuickItem>("ResetButton");
    ASSERT_NE(reset, nullptr);
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      reset->mapToScene({reset->width() / 2, reset->height() / 2}).toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(rows("RestTable"), 0);
    EXPECT_EQ(rows("SocketEventsTable"), 0);
    // A reset drops the counted requests and events but keeps the link, with its count of attempts
    // back at zero.
    EXPECT_EQ(rows("LinksTable"), 1);
    EXPECT_EQ(m_meter.snapshot().links.at(0).connectAttempts, 0);
    // The fake clock has not moved since the reset, yet the text reads one second and not zero.
    EXPECT_EQ(part<QQuickItem>("UptimeText")->property("text").toString(),
              u"Measuring for 0:00:01"_s);

    // Narrower than its columns, the window still lays out without a warning.
    window.resize(480, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_qml.warnings().isEmpty()) << m_qml.warningText().toStdString();
    m_window->closeWithoutAsking();
}

TEST_F(ApiStatsWindowTest, TablesShareTheHeightAndScrollOnlyBelowTheirWidth)
{
    m_window = ApiStatsWindow::create(m_qml.engine(), &m_meter);
    QQuickWindow& window = *m_window->window();
    m_window->show();
    ASSERT_TRUE(test::spinUntil([&] { return rows("RestTable") == 1; }));
    const auto scrolls = [&](const char* table) {
        auto* flick = part<QQuickItem>(table)->findChild<QQuickItem*>(u"Sideways"_s);
        EXPECT_NE(flick, nullptr) << table;
        // The half pixel of tolerance keeps a rounding difference in the layout from counting as
        // scrollable.
        return flick && flick->property("contentWidth").toReal() > flick->width() + 0.5;
    };

    // At the default size every table fits across and the three share the height 3 : 2 : 1.2,
    // the last one ending inside the window.
    QCoreApplication::processEvents();
    EXPECT_FALSE(scrolls("RestTable"));
    EXPECT_FALSE(scrolls("SocketEventsTable"));
    EXPECT_FALSE(scrolls("LinksTable"));
    const qreal rest = part<QQuickItem>("RestTable")->height();
    const qreal events = part<QQuickItem>("SocketEventsTable")->height();
    QQuickItem* links = part<QQuickItem>("LinksTable");
    // The shares add up to 6.2, so 620 pixels would split into 300, 200 and 120. Ratios are
    // compared, with a small margin, because heights may be rounded.
    EXPECT_NEAR(rest / events, 3.0 / 2.0, 0.02);
    EXPECT_NEAR(links->height() / events, 1.2 / 2.0, 0.02);
    EXPECT_LE(links->mapToScene({0, links->height()}).y(), window.height());

    // Narrower than a table's minimum, only that table scrolls sideways.
    window.resize(900, 720);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scrolls("RestTable"));
    EXPECT_FALSE(scrolls("SocketEventsTable"));
    EXPECT_TRUE(scrolls("LinksTable"));
    m_window->closeWithoutAsking();
}

TEST_F(ApiStatsWindowTest, TheManagerOpensItOnceThroughItsStatisticsSlot)
{
    // A local of the test, so the manager is destroyed before the fixture's engine.
    WindowManager windows({});
    // The registration has to come before the first open, because it tells the manager how to
    // create this window.
    ApiStatsWindow::registerIn(windows, m_qml.engine());
    windows.openApiStatsWindow();
    AppWindow* first = windows.apiStatsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(qobject_cast<ApiStatsViewModel*>(first->viewModel()), nullptr);
    windows.openApiStatsWindow();
    // The same pointer after the second call shows that the open window was reused.
    EXPECT_EQ(windows.apiStatsWindow(), first);
    EXPECT_TRUE(m_qml.warnings().isEmpty()) << m_qml.warningText().toStdString();
}

} // namespace
} // namespace vexlane
