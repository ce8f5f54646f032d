#pragma once

#include <mutex>
#include <string>

#include <QFile>
#include <QString>

#include <spdlog/sinks/base_sink.h>

namespace vexlane {

/// The daily log file: one file per local calendar day, "app_yyyy-MM-dd.log" in `folder`,
/// chosen by each line's own time. When the day's file would pass the size limit, writing
/// moves on to "app_yyyy-MM-dd_01.log", then _02 and so on; of the day's earlier (full) files
/// at most `maxArchives` are kept, the oldest deleted first. The file stays open between
/// lines and every line is handed to the system at once, so nothing waits in a buffer when
/// the process ends. A file that cannot be opened loses the lines written while it stays
/// so: opening is tried again at most once every `ReopenInterval` of line time, and at the
/// next day's file. The loggers never see the failure.
class DailyLogFile final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static constexpr qint64 DefaultSizeLimit = 10'485'760;
    static constexpr int DefaultMaxArchives = 7;
    static constexpr qint64 ReopenInterval = 5'000; // milliseconds of line time

    explicit DailyLogFile(QString folder, qint64 sizeLimit = DefaultSizeLimit,
                          int maxArchives = DefaultMaxArchives);
    ~DailyLogFile() override;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void openDay(qint64 msecsSinceEpoch);
    void openSequence(int sequence, qint64 now);
    void dropOldArchives();
    QString pathOf(int sequence) const;

    QString m_folder;
    qint64 m_sizeLimit;
    int m_maxArchives;

    QString m_day;         // "app_yyyy-MM-dd"
    qint64 m_dayStart = 0; // the local day of m_day, as epoch milliseconds
    qint64 m_dayEnd = 0;   // exclusive
    int m_sequence = 0;    // 0: the day's first file, n: the file with suffix _nn
    QFile m_file;
    qint64 m_size = 0;
    qint64 m_reopenAt = 0; // after a failed open: the line time of the next try
    std::string m_buffer;  // one line with its line end, written in one go
};

} // namespace vexlane
