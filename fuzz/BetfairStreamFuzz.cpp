// Arbitrary bytes as the exchange stream: cut into reads of varying size, framed into
// lines, and each line read as a stream message. The lines must come out the same however
// the bytes were cut.

#include <cstdlib>
#include <cstring>

#include <QList>

#include "FuzzSupport.h"
#include "betfair/net/BetfairLineSplitter.h"
#include "betfair/net/BetfairStreamJson.h"

using namespace vexlane;

namespace {

// Lines read as JSON per input: the reader's paths are reached through mutations of a few
// lines as well as through hundreds, and every refused line costs a thrown exception. The
// framing of all lines is still checked.
constexpr int kLinesRead = 8;

void readLine(QByteArrayView line)
{
    try {
        (void)BetfairStreamJsonContext::readMessage(line);
    } catch (const JsonException&) {
    }
    // A market definition is read inside a market change; alone only for every eighth
    // line length, so that one line is not read twice.
    if ((line.size() & 7) != 0)
        return;
    try {
        (void)BetfairStreamJsonContext::readMarketDefinition(line);
    } catch (const JsonException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input = fuzz::bytes(data, size);

    // The read sizes come from the input itself, so the framing of a line across reads is
    // explored along with its content; reads alternate between append() and reserve().
    QList<QByteArray> cutLines;
    BetfairLineSplitter splitter;
    qsizetype at = 0;
    const qsizetype step = input.isEmpty() ? 1 : 1 + (uchar(input.front()) % 61);
    bool reserveNext = false;
    int linesRead = 0;
    while (at < input.size()) {
        const qsizetype n = std::min(step, input.size() - at);
        if (reserveNext) {
            char* room = splitter.reserve(n);
            std::memcpy(room, input.data() + at, size_t(n));
            splitter.commit(n);
        } else {
            splitter.append(input.sliced(at, n));
        }
        reserveNext = !reserveNext;
        at += n;
        splitter.takeLines([&](QByteArrayView line) {
            cutLines.append(line.toByteArray());
            if (linesRead++ < kLinesRead)
                readLine(line);
            return true;
        });
        if (splitter.overflowed())
            return 0;
    }

    // The whole input at once, through the stateless framing.
    QList<QByteArray> wholeLines;
    QByteArrayView rest = input;
    QByteArrayView line;
    while (BetfairLineSplitter::tryReadLine(rest, line))
        wholeLines.append(line.toByteArray());
    if (wholeLines != cutLines || splitter.pending() != rest.size())
        std::abort();
    return 0;
}
