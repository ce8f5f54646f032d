#pragma once

#include <mutex>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace vexlane {

/// One line of the log feed.
struct LogLine {
    qint64 sequence = 0; ///< 1 for the process's first line, one higher for each after it
    QDateTime time;      ///< when it was logged, in UTC
    QString level;       ///< "INFO", "WARN", "ERROR" or "FATAL"
    QString source;      ///< the logger's short name
    QString message;     ///< the message, with " Type: message" of an attached exception

    friend bool operator==(const LogLine&, const LogLine&) = default;
};

/// The newest log lines of the process, for the log panel. Any thread may add or read.
class LogFeed : public QObject {
    Q_OBJECT

public:
    /// How many lines the feed keeps; an older line makes room for a new one.
    static constexpr qsizetype Capacity = 2000;

    explicit LogFeed(QObject* parent = nullptr);
    ~LogFeed() override;

    /// The feed that the log writes into, made on first use and kept for the whole process.
    static LogFeed& instance();

    /// Appends one line with the next sequence number, dropping the oldest beyond
    /// Capacity, then emits added() on the calling thread (outside the lock, so a listener
    /// may log).
    void add(const QDateTime& utcTime, const QString& level, const QString& source,
             const QString& message);

    /// A copy of the lines held, oldest first.
    QList<LogLine> snapshot() const;

Q_SIGNALS:
    /// One line was added; read the lines again with snapshot(). Emitted on the thread that
    /// logged, which need not be the UI thread.
    void added();

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_ring; // grows to Capacity, then is reused from m_head on
    size_t m_head = 0;           // index of the oldest line once the ring is full
    qint64 m_sequence = 0;
};

} // namespace vexlane
