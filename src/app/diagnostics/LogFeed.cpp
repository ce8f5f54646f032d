/*
 * Holds recent log lines in a ring that add() fills and snapshot() unrolls under one mutex;
 * listeners get only a signal and fetch the lines themselves.
 */
#include "app/diagnostics/LogFeed.h"

namespace vexlane {

LogFeed::LogFeed(QObject* parent) : QObject(parent) {}

LogFeed::~LogFeed() = default;

LogFeed& LogFeed::instance()
{
    static LogFeed feed;
    return feed;
}

void LogFeed::add(const QDateTime& utcTime, const QString& level, const QString& source,
                  const QString& message)
{
    {
        std::lock_guard lock(m_mutex);
        LogLine line{++m_sequence, utcTime, level, source, message};
        if (m_ring.size() < size_t(Capacity)) {
            m_ring.push_back(std::move(line));
        } else {
            m_ring[m_head] = std::move(line);
            m_head = (m_head + 1) % m_ring.size();
        }
    }
    Q_EMIT added();
}

QList<LogLine> LogFeed::snapshot() const
{
    std::lock_guard lock(m_mutex);
    QList<LogLine> out;
    out.reserve(qsizetype(m_ring.size()));
    // Until the ring is full m_head is 0, so this is insertion order.
    for (size_t i = 0; i < m_ring.size(); ++i)
        out.append(m_ring[(m_head + i) % m_ring.size()]);
    return out;
}

} // namespace vexlane
