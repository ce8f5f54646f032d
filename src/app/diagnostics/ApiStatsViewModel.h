#pragma once

#include <map>
#include <memory>
#include <tuple>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/mvvm/ObjectListModel.h"
#include "app/mvvm/RelayCommand.h"
#include "net/ApiMeterSnapshot.h"

namespace vexlane {

class ApiMeter;

/// One REST call name in the statistics window. The roles give the shown texts.
struct RestStatItem {
    QString source;
    QString name;
    qint64 lastSecond = 0;
    qint64 lastMinute = 0;
    qint64 total = 0;
    qint64 errors = 0;
    qint64 timeouts = 0;
    qint64 networkErrors = 0;
    double averagePerSecond = 0;
    double averagePerMinute = 0;
    double lastMs = 0;
    double averageMs = 0;
    double maxMs = 0;

    /// Copies `row` in; gives the roles whose values changed.
    QList<int> apply(const RestStatRow& row);
    static QList<ListRole<RestStatItem>> listRoles();
};

/// One stream event (source, channel, event type) in the statistics window.
struct SocketStatItem {
    QString source;
    QString channel;
    QString eventType;
    qint64 lastSecond = 0;
    qint64 lastMinute = 0;
    qint64 total = 0;
    double averagePerSecond = 0;
    double averagePerMinute = 0;

    QList<int> apply(const SocketStatRow& row);
    static QList<ListRole<SocketStatItem>> listRoles();
};

/// One named socket in the statistics window.
struct SocketLinkItem {
    QString name;
    QString status = QStringLiteral("Unknown");
    QString uptime = QStringLiteral("-");
    qint64 connectAttempts = 0;
    qint64 connectSuccess = 0;
    qint64 connectFail = 0;
    qint64 heartbeatTimeouts = 0;
    qint64 frames = 0;
    QString traffic = QStringLiteral("0 KB");
    QString lastMessage = QStringLiteral("never");

    QList<int> apply(const SocketLinkRow& row);
    static QList<ListRole<SocketLinkItem>> listRoles();
};

/// The live counts of the API meter for the statistics window: three tables whose rows keep
/// the order in which they first appeared and are updated in place, a cell announced only
/// when its value moved. UI thread only.
class ApiStatsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the statistics window")
    /// The measuring period of the last snapshot, "h:mm:ss" without whole days.
    Q_PROPERTY(QString uptime READ uptime NOTIFY uptimeChanged)
    /// The local time of the last snapshot, "HH:mm:ss"; empty before the first.
    Q_PROPERTY(QString takenAt READ takenAt NOTIFY takenAtChanged)
    Q_PROPERTY(QObject* rest READ rest CONSTANT)
    Q_PROPERTY(QObject* socketEvents READ socketEvents CONSTANT)
    Q_PROPERTY(QObject* links READ links CONSTANT)
    /// Restarts the measurement.
    Q_PROPERTY(QObject* resetCommand READ resetCommand CONSTANT)

public:
    /// A view model over `meter` (the process meter by default).
    explicit ApiStatsViewModel(ApiMeter* meter = nullptr, QObject* parent = nullptr);
    ~ApiStatsViewModel() override;

    QString uptime() const { return m_uptime; }
    QString takenAt() const { return m_takenAt; }
    ObjectListModel<RestStatItem>* rest() const { return m_rest.get(); }
    ObjectListModel<SocketStatItem>* socketEvents() const { return m_socketEvents.get(); }
    ObjectListModel<SocketLinkItem>* links() const { return m_links.get(); }
    RelayCommand* resetCommand();

    /// Reads a new snapshot of the meter and updates every property and row.
    Q_INVOKABLE void refresh();
    /// Updates from `snapshot`: new rows are appended, known rows updated in place, rows
    /// missing from it left as they are.
    void apply(const ApiMeterSnapshot& snapshot);
    /// Restarts the measurement: the meter is reset, the REST and event rows are dropped (the
    /// socket rows stay, the meter keeps its sockets), then a refresh.
    Q_INVOKABLE void reset();

    /// "h:mm:ss" of a period: hours without whole days, minutes and seconds with two digits.
    static QString hoursMinutesSeconds(qint64 totalSeconds);

Q_SIGNALS:
    void uptimeChanged();
    void takenAtChanged();

private:
    ApiMeter* m_meter;
    QString m_uptime = QStringLiteral("0:00:00");
    QString m_takenAt;
    std::unique_ptr<ObjectListModel<RestStatItem>> m_rest;
    std::unique_ptr<ObjectListModel<SocketStatItem>> m_socketEvents;
    std::unique_ptr<ObjectListModel<SocketLinkItem>> m_links;
    // Row positions by key. The key parts stay apart, so that "ab" + "c" and "a" + "bc" are
    // two rows.
    using Key = std::tuple<QString, QString, QString>;
    std::map<Key, int> m_restRows;
    std::map<Key, int> m_eventRows;
    std::map<Key, int> m_linkRows;
    RelayCommand* m_resetCommand = nullptr;
};

} // namespace vexlane
