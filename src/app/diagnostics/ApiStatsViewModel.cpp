/*
 * Turns snapshots of the API meter into three list models and two header texts for a view.
 * refresh() takes a snapshot, and apply() sends each of its rows through upsert(), which finds or
 * appends the model row; the item's own apply() then copies the figures and returns the roles that
 * changed. The maps beside the models hold row positions, so a model and its map have to be
 * emptied together. Nothing here runs on a timer: the figures move when refresh(), apply() or
 * reset() is called.
 */
#include "app/diagnostics/ApiStatsViewModel.h"

#include <QTimeZone>

#include "app/mvvm/RelayCommand.h"
#include "base/SetIfChanged.h"
#include "base/format/Format.h"
#include "net/ApiMeter.h"
#include "net/ApiMeterReport.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

// Hands the view text rather than a number, without digit grouping: 1234567 stays "1234567".
QVariant integer(qint64 v)
{
    return QString::number(v);
}
QVariant n2(double v)
{
    return formatDouble(v, u"N2");
}
QVariant n0(double v)
{
    return formatDouble(v, u"N0");
}

/// Role numbers of a row type, from the first role in declaration order.
constexpr int role(int index)
{
    // Qt::UserRole is 256, so index 0 gives 257 and index 12, the last of RestStatItem, gives 269.
    return Qt::UserRole + 1 + index;
}

/// Sets `member` to `value` and, when it changed, notes the role `index`.
template <typename T, typename U> void put(T& member, U&& value, int index, QList<int>& changed)
{
    // An equal value adds nothing, so a row whose figures stand still ends with an empty list and
    // no change signal.
    if (setIfChanged(member, std::forward<U>(value)))
        changed.append(role(index));
}

// Finds the model row for `key`, appending one made by `make` when the key is new, then applies
// `row` to it. Rows are never removed here: one that is absent from a later snapshot keeps its
// position and its last figures, which keeps the stored positions valid.
template <typename Item, typename Row, typename Make>
void upsert(ObjectListModel<Item>& model,
            std::map<std::tuple<QString, QString, QString>, int>& rows,
            std::tuple<QString, QString, QString> key, const Row& row, Make make)
{
    auto it = rows.find(key);
    if (it == rows.end()) {
        // The count is read before the append, so it is the index the new item will get: with 4
        // rows present, the fifth is stored as 4.
        it = rows.emplace(std::move(key), model.count()).first;
        model.append(make());
    }
    // Runs for a new row too, since `make` fills in just the key texts and the figures arrive
    // here.
    const QList<int> changed = model.rowAt(it->second).apply(row);
    if (!changed.isEmpty())
        model.rowChanged(it->second, changed);
}

} // namespace

// Roles are listed in the order of the apply steps; the indexes below follow that list.
QList<ListRole<RestStatItem>> RestStatItem::listRoles()
{
    using R = const RestStatItem&;
    // The position in this list is the index that apply() passes to put(). Inserting or moving an
    // entry means renumbering there, or the view is told about the wrong column.
    return {
        {"source", [](R r) { return QVariant(r.source); }},
        {"name", [](R r) { return QVariant(r.name); }},
        {"lastSecond", [](R r) { return integer(r.lastSecond); }},
        {"averagePerSecond", [](R r) { return n2(r.averagePerSecond); }},
        {"lastMinute", [](R r) { return integer(r.lastMinute); }},
        {"averagePerMinute", [](R r) { return n2(r.averagePerMinute); }},
        {"total", [](R r) { return integer(r.total); }},
        {"errors", [](R r) { return integer(r.errors); }},
        {"timeouts", [](R r) { return integer(r.timeouts); }},
        {"networkErrors", [](R r) { return integer(r.networkErrors); }},
        {"lastMs", [](R r) { return n0(r.lastMs); }},
        {"averageMs", [](R r) { return n0(r.averageMs); }},
        {"maxMs", [](R r) { return n0(r.maxMs); }},
    };
}

// Starts at index 2 because roles 0 and 1, source and name, form the row's key and cannot differ
// for a row found by it.
QList<int> RestStatItem::apply(const RestStatRow& row)
{
    QList<int> changed;
    put(lastSecond, row.lastSecond, 2, changed);
    put(averagePerSecond, row.averagePerSecond, 3, changed);
    put(lastMinute, row.lastMinute, 4, changed);
    put(averagePerMinute, row.averagePerMinute, 5, changed);
    put(total, row.total, 6, changed);
    // One column for two counters: 3 HTTP errors and 2 parse errors show as 5. Timeouts and
    // network errors have columns of their own and are not added in.
    put(errors, row.httpErrors + row.parseErrors, 7, changed);
    put(timeouts, row.timeouts, 8, changed);
    put(networkErrors, row.networkErrors, 9, changed);
    put(lastMs, row.lastMs, 10, changed);
    put(averageMs, row.averageMs, 11, changed);
    put(maxMs, row.maxMs, 12, changed);
    return changed;
}

QList<ListRole<SocketStatItem>> SocketStatItem::listRoles()
{
    using R = const SocketStatItem&;
    return {
        {"source", [](R r) { return QVariant(r.source); }},
        {"channel", [](R r) { return QVariant(r.channel); }},
        {"eventType", [](R r) { return QVariant(r.eventType); }},
        {"lastSecond", [](R r) { return integer(r.lastSecond); }},
        {"averagePerSecond", [](R r) { return n2(r.averagePerSecond); }},
        {"lastMinute", [](R r) { return integer(r.lastMinute); }},
        {"averagePerMinute", [](R r) { return n2(r.averagePerMinute); }},
        {"total", [](R r) { return integer(r.total); }},
    };
}

// Three texts form the key here (source, channel and event type), so the figures start at index 3.
QList<int> SocketStatItem::apply(const SocketStatRow& row)
{
    QList<int> changed;
    put(lastSecond, row.lastSecond, 3, changed);
    put(averagePerSecond, row.averagePerSecond, 4, changed);
    put(lastMinute, row.lastMinute, 5, changed);
    put(averagePerMinute, row.averagePerMinute, 6, changed);
    put(total, row.total, 7, changed);
    return changed;
}

QList<ListRole<SocketLinkItem>> SocketLinkItem::listRoles()
{
    using R = const SocketLinkItem&;
    return {
        {"name", [](R r) { return QVariant(r.name); }},
        {"status", [](R r) { return QVariant(r.status); }},
        {"uptime", [](R r) { return QVariant(r.uptime); }},
        {"connectAttempts", [](R r) { return integer(r.connectAttempts); }},
        {"connectSuccess", [](R r) { return integer(r.connectSuccess); }},
        {"connectFail", [](R r) { return integer(r.connectFail); }},
        {"heartbeatTimeouts", [](R r) { return integer(r.heartbeatTimeouts); }},
        {"frames", [](R r) { return integer(r.frames); }},
        {"traffic", [](R r) { return QVariant(r.traffic); }},
        {"lastMessage", [](R r) { return QVariant(r.lastMessage); }},
    };
}

// The name alone is the key, so the changing roles start at 1. Uptime, traffic and last message
// are stored as finished text, and they count as changed only when that text differs.
QList<int> SocketLinkItem::apply(const SocketLinkRow& row)
{
    QList<int> changed;
    put(status, row.status, 1, changed);
    const qint64 upSeconds = std::chrono::duration_cast<std::chrono::seconds>(row.uptime).count();
    // The zero test looks at the duration itself, not at the whole seconds: an uptime above zero
    // but below one second shows as "0:00:00", not as a dash.
    put(uptime,
        row.uptime.count() == 0 ? u"-"_s : ApiStatsViewModel::hoursMinutesSeconds(upSeconds), 2,
        changed);
    put(connectAttempts, row.connectAttempts, 3, changed);
    put(connectSuccess, row.connectSuccess, 4, changed);
    put(connectFail, row.connectFail, 5, changed);
    put(heartbeatTimeouts, row.heartbeatTimeouts, 6, changed);
    put(frames, row.frames, 7, changed);
    put(traffic, ApiMeterReport::formatBytes(row.bytes), 8, changed);
    // The count is divided as a double to keep the fraction, so 2500 becomes 2.5 before
    // formatting. An age of zero is still an age; "never" is for a link that has no value at all.
    put(lastMessage,
        row.sinceLastMessage
            ? formatDouble(double(row.sinceLastMessage->count()) / 1000.0, u"N1") + u" s ago"_s
            : u"never"_s,
        9, changed);
    return changed;
}

// A null `meter` selects the process-wide one. The pointer is kept as it is, so a meter passed in
// must outlive this object.
ApiStatsViewModel::ApiStatsViewModel(ApiMeter* meter, QObject* parent)
    : QObject(parent), m_meter(meter ? meter : &ApiMeter::instance()),
      m_rest(std::make_unique<ObjectListModel<RestStatItem>>()),
      m_socketEvents(std::make_unique<ObjectListModel<SocketStatItem>>()),
      m_links(std::make_unique<ObjectListModel<SocketLinkItem>>())
{
}

ApiStatsViewModel::~ApiStatsViewModel() = default;

// Created on the first request; later calls return the same object.
RelayCommand* ApiStatsViewModel::resetCommand()
{
    if (!m_resetCommand)
        m_resetCommand = new RelayCommand([this] { reset(); }, {}, this);
    return m_resetCommand;
}

// Hours are not padded, minutes and seconds take two digits: 3725 seconds give "1:02:05".
QString ApiStatsViewModel::hoursMinutesSeconds(qint64 totalSeconds)
{
    const qint64 hours = (totalSeconds / 3600) % 24;
    return QString::number(hours) + u':' +
           u"%1"_s.arg((totalSeconds / 60) % 60, 2, 10, QLatin1Char('0')) + u':' +
           u"%1"_s.arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
}

void ApiStatsViewModel::refresh()
{
    apply(m_meter->snapshot());
}

void ApiStatsViewModel::apply(const ApiMeterSnapshot& snapshot)
{
    if (setIfChanged(m_uptime, hoursMinutesSeconds(snapshot.uptime.count())))
        Q_EMIT uptimeChanged();
    // The time is converted from UTC to local before formatting. Two snapshots within the same
    // second give the same text and send no signal.
    if (setIfChanged(m_takenAt, snapshot.takenUtc.toLocalTime().toString(u"HH:mm:ss"_s)))
        Q_EMIT takenAtChanged();

    {
        // The braces end this batch before the next model's begins. REST rows are keyed by source
        // and name, which leaves the third key part unused.
        ObjectListModelBase::Batch batch(*m_rest);
        for (const RestStatRow& row : snapshot.rest)
            upsert(*m_rest, m_restRows, {row.source, row.name, {}}, row,
                   [&] { return RestStatItem{.source = row.source, .name = row.name}; });
    }
    {
        ObjectListModelBase::Batch batch(*m_socketEvents);
        for (const SocketStatRow& row : snapshot.socketEvents)
            upsert(
                *m_socketEvents, m_eventRows, {row.source, row.channel, row.eventType}, row, [&] {
                    return SocketStatItem{
                        .source = row.source, .channel = row.channel, .eventType = row.eventType};
                });
    }
    {
        // Links use the name as their whole key, so two entries with the same name in a snapshot
        // would share one row, the later one's figures staying.
        ObjectListModelBase::Batch batch(*m_links);
        for (const SocketLinkRow& row : snapshot.links)
            upsert(*m_links, m_linkRows, {row.name, {}, {}}, row,
                   [&] { return SocketLinkItem{.name = row.name}; });
    }
}

// The meter is cleared first so that the closing refresh() reads the new counts. Each map is
// emptied with its model, because a position left over would point past the end of the emptied
// list. The link rows and their map both stay, so those positions still match.
void ApiStatsViewModel::reset()
{
    m_meter->reset();
    m_restRows.clear();
    m_eventRows.clear();
    m_rest->reset({});
    m_socketEvents->reset({});
    refresh();
}

} // namespace vexlane
