// The statistics window's rows: shown texts, first-seen order, updates in place with only
// the moved cells announced, and the reset that keeps the sockets.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/diagnostics/ApiStatsViewModel.h"
#include "app/mvvm/RelayCommand.h"
#include "base/async/Clock.h"
#include "net/ApiMeter.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace vexlane {
namespace {

/// The shown text of `roleName` in row `row` of `model`.
QString cell(const QAbstractItemModel& model, int row, const QByteArray& roleName)
{
    // Looks the role number up by its name, with -1 for an unknown one. The check then reports a
    // misspelled role by name instead of leaving an empty text to puzzle over.
    const int role = model.roleNames().key(roleName, -1);
    EXPECT_NE(role, -1) << roleName.constData();
    return model.data(model.index(row, 0), role).toString();
}

// Reads one role from top to bottom, so a single comparison checks both the row order and the
// number of rows.
QStringList column(const QAbstractItemModel& model, const QByteArray& roleName)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(cell(model, i, roleName));
    return out;
}

// Fills in only what the tests vary; the other counters keep their defaults. An empty
// sinceLastMessage stands for a link that has had no message yet.
SocketLinkRow linkRow(const QString& name, std::chrono::milliseconds uptime, qint64 bytes,
                      std::optional<std::chrono::milliseconds> sinceLastMessage)
{
    SocketLinkRow row;
    row.name = name;
    row.status = u"Connected"_s;
    row.uptime = uptime;
    row.bytes = bytes;
    row.sinceLastMessage = sinceLastMessage;
    return row;
}

class ApiStatsViewModelTest : public ::testing::Test {
protected:
    // The order of these members matters: the meter is built on the clock and the view model on
    // the meter, and they are destroyed in reverse.
    FakeClock m_clock;
    ApiMeter m_meter{m_clock};
    ApiStatsViewModel m_vm{&m_meter};
};

TEST_F(ApiStatsViewModelTest, RestRowsShowErrorsTogetherAndNumbersInTheirFormats)
{
    ApiMeterSnapshot s;
    s.uptime = 25h;
    // The four error counts add up to 8, but the errors cell reads 5, because timeouts and network
    // errors have cells of their own. Averages show two decimals with grouping, so 1234.5678
    // becomes 1,234.57 and 0.005 rounds up to 0.01. Milliseconds are rounded to whole numbers,
    // 1234.6 to 1,235, while plain counts such as 12345 have no grouping.
    s.rest.push_back({.source = u"Betfair"_s,
                      .name = u"POST listMarketBook"_s,
                      .total = 12345,
                      .lastSecond = 3,
                      .lastMinute = 1234,
                      .averagePerSecond = 1234.5678,
                      .averagePerMinute = 0.005,
                      .httpErrors = 3,
                      .timeouts = 1,
                      .networkErrors = 2,
                      .parseErrors = 2,
                      .lastMs = 1234.6,
                      .averageMs = 0.4,
                      .maxMs = 2500.7});
    m_vm.apply(s);
    const QAbstractItemModel& rest = *m_vm.rest();
    const std::pair<QByteArray, QString> cases[] = {
        {"source", u"Betfair"_s},  {"name", u"POST listMarketBook"_s},
        {"lastSecond", u"3"_s},    {"averagePerSecond", u"1,234.57"_s},
        {"lastMinute", u"1234"_s}, {"averagePerMinute", u"0.01"_s},
        {"total", u"12345"_s},     {"errors", u"5"_s},
        {"timeouts", u"1"_s},      {"networkErrors", u"2"_s},
        {"lastMs", u"1,235"_s},    {"averageMs", u"0"_s},
        {"maxMs", u"2,501"_s},
    };
    for (const auto& [role, text] : cases)
        EXPECT_EQ(cell(rest, 0, role), text) << role.constData();
    // Whole days are not shown.
    EXPECT_EQ(m_vm.uptime(), u"1:00:00"_s);
}

TEST_F(ApiStatsViewModelTest, SocketLinksShowTrafficUptimeAndTheLastMessage)
{
    struct Case {
        SocketLinkRow row;
        QString uptime, traffic, lastMessage;
    };
    // Each row sits on an edge. An uptime of zero shows a dash, while 999 ms already counts as
    // 0:00:00; 3723 s is 3600 + 120 + 3, so 1:02:03. One byte below 1048576 the traffic is still
    // in KB and rounds to 1,024.0, and at 1048576 it turns to 1.0 MB. There is no larger unit than
    // MB, and an age stays in seconds however long it gets.
    const Case cases[] = {
        {linkRow(u"a"_s, 0ms, 0, std::nullopt), u"-"_s, u"0.0 KB"_s, u"never"_s},
        {linkRow(u"b"_s, 3723s, 1048575, 1260ms), u"1:02:03"_s, u"1,024.0 KB"_s, u"1.3 s ago"_s},
        {linkRow(u"c"_s, 999ms, 1048576, 0ms), u"0:00:00"_s, u"1.0 MB"_s, u"0.0 s ago"_s},
        {linkRow(u"d"_s, 0ms, 1024LL * 1048576 * 1000, 62'345'000ms), u"-"_s, u"1,024,000.0 MB"_s,
         u"62,345.0 s ago"_s},
    };
    ApiMeterSnapshot s;
    for (const Case& c : cases)
        s.links.push_back(c.row);

    // Before the first refresh the tables are empty; a new row starts with the constructor's
    // texts, which the first apply replaces.
    EXPECT_EQ(SocketLinkItem{}.traffic, u"0 KB"_s);
    m_vm.apply(s);
    const QAbstractItemModel& links = *m_vm.links();
    // Stops the test here if rows are missing, since the loop below reads four of them by index.
    ASSERT_EQ(links.rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cell(links, i, "uptime"), cases[i].uptime);
        EXPECT_EQ(cell(links, i, "traffic"), cases[i].traffic);
        EXPECT_EQ(cell(links, i, "lastMessage"), cases[i].lastMessage);
    }
    EXPECT_EQ(cell(links, 0, "status"), u"Connected"_s);
}

TEST_F(ApiStatsViewModelTest, RowsKeepTheirFirstSeenOrderAndMissingRowsStay)
{
    ApiMeterSnapshot s;
    // B stands before A on purpose: rows that were sorted by name would fail the check on the
    // source column.
    s.rest = {{.source = u"B"_s, .name = u"x"_s, .total = 1},
              {.source = u"A"_s, .name = u"y"_s, .total = 5}};
    // The key parts stay apart: "ab" + "c" and "a" + "bc" are two rows.
    s.socketEvents = {{.source = u"ab"_s, .channel = u"c"_s, .eventType = u"e"_s, .total = 1},
                      {.source = u"a"_s, .channel = u"bc"_s, .eventType = u"e"_s, .total = 2}};
    m_vm.apply(s);
    // The snapshot now sorts differently, one row is new and one is gone.
    s.rest = {{.source = u"C"_s, .name = u"z"_s, .total = 9},
              {.source = u"A"_s, .name = u"y"_s, .total = 6}};
    s.socketEvents.clear();
    m_vm.apply(s);
    // B and A keep rows 0 and 1 although the second snapshot starts with C, which is appended as
    // row 2. B is missing from that snapshot and still shows its old total of 1, while A moves
    // from 5 to 6 in place.
    EXPECT_EQ(column(*m_vm.rest(), "source"), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
    EXPECT_EQ(column(*m_vm.rest(), "total"), (QStringList{u"1"_s, u"6"_s, u"9"_s}));
    // An empty list in the snapshot removes nothing. Two rows here also show that the similar keys
    // were not merged.
    EXPECT_EQ(column(*m_vm.socketEvents(), "total"), (QStringList{u"1"_s, u"2"_s}));
}

TEST_F(ApiStatsViewModelTest, ARefreshAnnouncesOnlyTheMovedCells)
{
    ApiMeterSnapshot s;
    s.takenUtc = QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
    s.rest = {{.source = u"A"_s, .name = u"x"_s, .total = 1, .lastMs = 10}};
    s.links = {linkRow(u"l"_s, 5s, 100, 10ms)};
    m_vm.apply(s);

    // The spies are attached after the first apply, so the signals for inserting and first filling
    // the rows are not counted.
    QSignalSpy restChanged(m_vm.rest(), &QAbstractItemModel::dataChanged);
    QSignalSpy linksChanged(m_vm.links(), &QAbstractItemModel::dataChanged);
    QSignalSpy uptimeChanged(&m_vm, &ApiStatsViewModel::uptimeChanged);
    QSignalSpy takenChanged(&m_vm, &ApiStatsViewModel::takenAtChanged);
    // Applying an identical snapshot must be silent. The counts are summed because a signal from
    // any of the four sources is a failure.
    m_vm.apply(s);
    EXPECT_EQ(restChanged.count() + linksChanged.count() + uptimeChanged.count() +
                  takenChanged.count(),
              0);

    // Moves one REST cell and the time of the snapshot, and leaves the link row and the uptime
    // alone, so those two must stay quiet.
    s.rest[0].lastMs = 11;
    s.takenUtc = s.takenUtc.addSecs(1);
    m_vm.apply(s);
    ASSERT_EQ(restChanged.count(), 1);
    // The third argument of dataChanged is the list of changed roles. An empty list would mean
    // that all roles changed, so the size is checked before the entry is read.
    const QList<int> roles = restChanged[0][2].value<QList<int>>();
    ASSERT_EQ(roles.size(), 1);
    EXPECT_EQ(m_vm.rest()->roleNames().value(roles[0]), "lastMs");
    EXPECT_EQ(linksChanged.count(), 0);
    EXPECT_EQ(takenChanged.count(), 1);
    EXPECT_EQ(uptimeChanged.count(), 0);
}

TEST_F(ApiStatsViewModelTest, ResetEmptiesRestAndEventsKeepsTheSocketsZeroed)
{
    m_meter.recordRest(u"Betfair", u"GET", u"x", RestOutcome::Ok, 5);
    m_meter.recordSocketEvent(u"Betfair", u"mcm", u"change");
    // The link is held by reference, so what is recorded on it here is what the meter hands to the
    // view model on refresh.
    SocketLink& link = m_meter.link(u"stream"_s);
    link.addConnectAttempt();
    link.frame(2048);
    // 90,000 ms is one minute and thirty seconds, the uptime expected after the refresh.
    m_clock.advance(90'000);
    m_vm.refresh();
    ASSERT_EQ(m_vm.rest()->rowCount(), 1);
    ASSERT_EQ(m_vm.socketEvents()->rowCount(), 1);
    EXPECT_EQ(cell(*m_vm.links(), 0, "connectAttempts"), u"1"_s);
    EXPECT_EQ(m_vm.uptime(), u"0:01:30"_s);

    // Unlike an apply with an empty list, which leaves rows standing, the command takes the REST
    // and event rows away. The link's row remains and its counters go back to zero, and all of
    // this shows without a further refresh.
    m_vm.resetCommand()->execute();
    EXPECT_EQ(m_vm.rest()->rowCount(), 0);
    EXPECT_EQ(m_vm.socketEvents()->rowCount(), 0);
    ASSERT_EQ(m_vm.links()->rowCount(), 1);
    EXPECT_EQ(cell(*m_vm.links(), 0, "connectAttempts"), u"0"_s);
    EXPECT_EQ(cell(*m_vm.links(), 0, "frames"), u"0"_s);
    // The clock has not moved since the reset, yet the uptime reads one second and not zero.
    EXPECT_EQ(m_vm.uptime(), u"0:00:01"_s);

    // New traffic after the reset comes back as new rows.
    m_meter.recordRest(u"Betfair", u"GET", u"x", RestOutcome::HttpError, 5);
    // The errors cell holds just the failure recorded after the reset.
    m_vm.refresh();
    ASSERT_EQ(m_vm.rest()->rowCount(), 1);
    EXPECT_EQ(cell(*m_vm.rest(), 0, "errors"), u"1"_s);
}

} // namespace
} // namespace vexlane
