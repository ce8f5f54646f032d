// Arbitrary bytes as the exchange stream, framed into lines the way the socket frames
// them: in reads of sizes the input chooses, written through append() or straight into the
// buffer through reserve() and commit(), the lines taken after each read (some reads stop
// after one line, as a closing socket does). The lines must be the ones the framing of the
// whole input gives, the bytes after the last line must stay pending, and a pending line
// overflows exactly when it grows past the limit.
//
// Layout of an input: byte 0 gives the number of read bytes that follow (0 to 15; none:
// one read of everything); each read byte chooses a size, append or reserve, and whether
// the lines after that read are taken one at a time. The rest is the stream, cut into at
// most 64 reads.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "FuzzSupport.h"
#include "betfair/net/BetfairLineSplitter.h"

using namespace vexlane;

namespace {

// Reads per input; the last one takes the rest. Each read searches all pending bytes for a
// line end again, so the cost of a long line grows with the square of its reads.
constexpr qsizetype kMaxReads = 64;

struct Read {
    qsizetype size;
    bool reserve;
    qsizetype spare; // reserved beyond what is written
    bool oneLine;    // the lines after this read are taken one per call
};

Read readOf(uchar b)
{
    const qsizetype step = 1 + (b & 0x1f);
    return Read{b & 0x20 ? step * 128 : step, (b & 0x80) != 0, (b >> 2) & 0x7,
                (b & 0x40) != 0 && (b & 0x3) == 0};
}

/// Bytes after the last LF once `bytes` follow `since` such bytes.
qsizetype pendingAfter(qsizetype since, QByteArrayView bytes)
{
    for (qsizetype i = bytes.size(); i > 0; --i)
        if (bytes[i - 1] == '\n')
            return bytes.size() - i;
    return since + bytes.size();
}

class Check {
public:
    Check(QByteArrayView stream, qsizetype filler) : m_whole(stream), m_filler(filler) {}

    /// Feeds `bytes` as one read and takes the lines it completes.
    void feed(QByteArrayView bytes, const Read& read)
    {
        if (read.reserve) {
            char* room = m_splitter.reserve(bytes.size() + read.spare);
            if (!bytes.isEmpty())
                std::memcpy(room, bytes.data(), size_t(bytes.size()));
            m_splitter.commit(bytes.size());
        } else {
            m_splitter.append(bytes);
        }
        m_pending = pendingAfter(m_pending, bytes);
        if (read.oneLine) {
            // One line per call: the lines not handed on stay for the next call.
            bool more = true;
            while (more) {
                more = false;
                m_splitter.takeLines([&](QByteArrayView line) {
                    more = true;
                    compare(line);
                    return false;
                });
            }
        } else {
            m_splitter.takeLines([&](QByteArrayView line) {
                compare(line);
                return true;
            });
        }
        if (m_splitter.pending() != m_pending)
            fuzz::finding("the pending bytes are not those after the last line end");
        if (m_splitter.overflowed() != (m_pending > BetfairLineSplitter::kMaxPendingLine))
            fuzz::finding("a pending line overflowed at another length than the limit");
    }

    /// After the last read: no line of the whole input may be missing.
    void finish()
    {
        QByteArrayView line;
        if (BetfairLineSplitter::tryReadLine(m_whole, line))
            fuzz::finding("a line of the whole input was not handed on", line);
        if (m_splitter.pending() != m_filler + m_whole.size())
            fuzz::finding("the bytes after the last line are not pending");
    }

    bool overflowed() const { return m_splitter.overflowed(); }
    /// Starts with `count` bytes of a line without its end.
    void fill(qsizetype count)
    {
        char* room = m_splitter.reserve(count);
        std::memset(room, 'x', size_t(count));
        m_splitter.commit(count);
        m_pending = count;
    }

private:
    void compare(QByteArrayView line)
    {
        QByteArrayView expected;
        if (!BetfairLineSplitter::tryReadLine(m_whole, expected))
            fuzz::finding("a line that the whole input does not have", line);
        // The first line carries the bytes that started the stream ahead of the input.
        const qsizetype ahead = std::exchange(m_filler, 0);
        if (line.size() != ahead + expected.size() || line.sliced(ahead) != expected)
            fuzz::finding("a line differs from the whole input's", line.sliced(ahead));
    }

    BetfairLineSplitter m_splitter;
    QByteArrayView m_whole;
    qsizetype m_filler;
    qsizetype m_pending = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input = fuzz::bytes(data, size);
    const qsizetype count =
        input.isEmpty() ? 0 : std::min(qsizetype(data[0] % 16), qsizetype(size) - 1);
    const QByteArrayView reads = input.isEmpty() ? input : input.sliced(1, count);
    const QByteArrayView stream = input.isEmpty() ? input : input.sliced(1 + count);

    // Every 16384th run starts behind a line just short of the limit: the read that
    // completes it, or one that pushes it over, is then seen. Filling 16 MiB costs
    // milliseconds, so these runs take at most four reads. They are picked by count, not by
    // the input (the fuzzer keeps returning to inputs that reach them); a finding in one
    // follows its line in the log, and VEXLANE_FUZZ_NEAR_LIMIT=1 replays every input that way.
    static const bool always = qEnvironmentVariableIntValue("VEXLANE_FUZZ_NEAR_LIMIT") == 1;
    static unsigned runs = 0;
    const bool nearLimit = always || ++runs % 16384 == 0;
    const qsizetype filler = nearLimit ? BetfairLineSplitter::kMaxPendingLine - count : 0;
    Check check(stream, filler);
    if (nearLimit) {
        if (!always)
            std::fprintf(stderr, "near-limit run %u (VEXLANE_FUZZ_NEAR_LIMIT=1 replays one)\n",
                         runs);
        check.fill(filler);
    }

    if (reads.isEmpty()) {
        check.feed(stream, Read{stream.size(), false, 0, false});
    } else {
        qsizetype at = 0;
        for (qsizetype k = 0; at < stream.size(); ++k) {
            Read read = readOf(uchar(reads[k % reads.size()]));
            if (k == (nearLimit ? 3 : kMaxReads - 1))
                read.size = stream.size() - at;
            const QByteArrayView bytes = stream.sliced(at, std::min(read.size, stream.size() - at));
            check.feed(bytes, read);
            at += bytes.size();
            // The socket stops reading at an overflow.
            if (check.overflowed())
                return 0;
        }
    }
    check.finish();
    return 0;
}
