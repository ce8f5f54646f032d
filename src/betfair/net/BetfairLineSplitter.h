#pragma once

#include <algorithm>
#include <cstring>

#include <QByteArray>
#include <QByteArrayView>

namespace vexlane {

/// Line framing of the exchange stream: a line ends at LF, and one CR right before that LF
/// is dropped (so both LF and CR LF end a line; any other CR stays in the line).
class BetfairLineSplitter {
public:
    /// A pending line (bytes without a line end yet) longer than this is a read error.
    static constexpr qsizetype kMaxPendingLine = 16 * 1024 * 1024;

    /// Takes the first complete line off the front of `buffer`. On success `line` views the
    /// line without its end and `buffer` starts after the LF; otherwise both are unchanged
    /// apart from `line`, which is emptied.
    static bool tryReadLine(QByteArrayView& buffer, QByteArrayView& line) noexcept;

    /// Appends received bytes to the pending ones.
    void append(QByteArrayView bytes);

    /// Room for `count` more bytes at the end of the pending ones; fill it, then call
    /// commit() with how many were written. Lets a socket read straight into the buffer.
    char* reserve(qsizetype count);
    void commit(qsizetype written);

    /// Hands every complete line to `onLine(QByteArrayView)`, in order, empty ones included,
    /// then drops them. The view is valid only during the call. `onLine` returns false to
    /// stop early (the socket closed); the lines not yet handed on are then kept.
    template <typename F> void takeLines(F&& onLine);

    /// Bytes received after the last complete line.
    qsizetype pending() const noexcept { return m_data.size() - m_start; }
    /// True when the bytes after the last complete line exceed kMaxPendingLine; meaningful
    /// right after takeLines().
    bool overflowed() const noexcept { return pending() > kMaxPendingLine; }

private:
    void compact();

    QByteArray m_data;
    qsizetype m_start = 0;    // first byte not yet handed on
    qsizetype m_reserved = 0; // bytes handed out by reserve() and not yet committed
    qsizetype m_scanned = 0;  // bytes before this index are known to hold no line end
};

template <typename F> void BetfairLineSplitter::takeLines(F&& onLine)
{
    for (;;) {
        const char* base = m_data.constData();
        const qsizetype end = m_data.size();
        const qsizetype from = std::max(m_start, m_scanned);
        const void* lf = from < end ? std::memchr(base + from, '\n', size_t(end - from)) : nullptr;
        if (!lf) {
            // Nothing up to here ends a line: a long line arriving in many reads is searched
            // once, not again on every read.
            m_scanned = end;
            break;
        }
        const qsizetype lfAt = static_cast<const char*>(lf) - base;
        qsizetype length = lfAt - m_start;
        if (length > 0 && base[lfAt - 1] == '\r')
            --length;
        const QByteArrayView line(base + m_start, length);
        m_start = lfAt + 1;
        m_scanned = m_start;
        if (!onLine(line))
            break;
    }
    compact();
}

} // namespace vexlane
