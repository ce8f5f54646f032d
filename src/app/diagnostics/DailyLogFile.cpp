/*
 * Appends log lines to one file per local day, moving to numbered files as the size limit is
 * reached. For each line sink_it_() settles the file first (new day, another try after a failed
 * open, or next sequence) and then writes. The helpers share the day bounds, sequence and open
 * file without locking, because spdlog's base_sink calls sink_it_() and flush_() with its mutex
 * held.
 */
#include "app/diagnostics/DailyLogFile.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include "base/PrivateFiles.h"

using namespace Qt::StringLiterals;

namespace vexlane {

namespace {

qint64 localMidnight(QDate date)
{
    return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

DailyLogFile::DailyLogFile(QString folder, qint64 sizeLimit, int maxArchives)
    : m_folder(std::move(folder)), m_sizeLimit(sizeLimit), m_maxArchives(maxArchives)
{
}

DailyLogFile::~DailyLogFile() = default;

QString DailyLogFile::pathOf(int sequence) const
{
    QString name = m_day;
    if (sequence > 0)
        name += u'_' + u"%1"_s.arg(sequence, 2, 10, QChar(u'0'));
    return QDir(m_folder).filePath(name + u".log");
}

void DailyLogFile::openDay(qint64 msecsSinceEpoch)
{
    m_file.close();
    const QDate date = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).date();
    m_day = u"app_"_s + date.toString(u"yyyy-MM-dd"_s);
    m_dayStart = localMidnight(date);
    // Taken from the next date rather than by adding 24 hours, since a day with a clock change is
    // shorter or longer.
    m_dayEnd = localMidnight(date.addDays(1));

    // A restart on the same day continues the day's newest file.
    static const QRegularExpression suffix(u"^_(\\d+)\\.log$"_s);
    // The suffix is compared as a number: "_02.log" gives 2, while the plain ".log" does not match
    // and leaves 0.
    int newest = 0;
    const QStringList names =
        QDir(m_folder).entryList({m_day + u"*.log"}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = suffix.match(QStringView(name).mid(m_day.size()));
        if (m.hasMatch())
            newest = std::max(newest, m.captured(1).toInt());
    }
    openSequence(newest, msecsSinceEpoch);
}

void DailyLogFile::openSequence(int sequence, qint64 now)
{
    // QFile takes a new name only while it is closed.
    m_file.close();
    m_sequence = sequence;
    m_file.setFileName(pathOf(sequence));
    // Private to the user, also a file an older version left open to others.
    if (PrivateFiles::open(m_file,
                           QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        m_size = m_file.size();
    else
        m_reopenAt = now + ReopenInterval;
}

void DailyLogFile::dropOldArchives()
{
    // With sequence 9 and 7 archives this starts at 1: _01 and the unnumbered file go, _02 to _08
    // stay beside the current _09.
    for (int old = m_sequence - m_maxArchives - 1; old >= 0; --old) {
        const QString path = pathOf(old);
        if (!QFile::exists(path))
            break; // older ones were dropped before
        QFile::remove(path);
    }
}

void DailyLogFile::sink_it_(const spdlog::details::log_msg& msg)
{
    const qint64 when =
        std::chrono::duration_cast<std::chrono::milliseconds>(msg.time.time_since_epoch()).count();
    if (m_day.isEmpty() || when < m_dayStart || when >= m_dayEnd)
        openDay(when);
    else if (!m_file.isOpen() && when >= m_reopenAt)
        openSequence(m_sequence, when); // the failure may have passed (a scanner's lock)
    if (!m_file.isOpen())
        return;

    m_buffer.assign(msg.payload.data(), msg.payload.size());
    m_buffer += '\n';
    const auto length = qint64(m_buffer.size());
    // The check for an empty file lets a single line longer than the limit be written, instead of
    // moving on to yet another file.
    if (m_size > 0 && m_size + length > m_sizeLimit) {
        openSequence(m_sequence + 1, when);
        dropOldArchives();
        if (!m_file.isOpen())
            return;
    }
    // A failed write returns -1 and must not lower the size.
    const qint64 written = m_file.write(m_buffer.data(), length);
    if (written > 0)
        m_size += written;
}

void DailyLogFile::flush_()
{
    if (m_file.isOpen())
        m_file.flush();
}

} // namespace vexlane
