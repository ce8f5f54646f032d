// Arbitrary bytes as the exchange stream: framed into lines, and the first lines read as
// stream messages, each alone and into one message kept from line to line. The framing
// itself, across reads of every size, is the BetfairLine program's.

#include "FuzzSupport.h"
#include "betfair/net/BetfairLineSplitter.h"
#include "betfair/net/BetfairStreamJson.h"

using namespace vexlane;

namespace {

// Lines read as JSON per input: the reader's paths are reached through mutations of a few
// lines as well as through hundreds, and every refused line costs a thrown exception.
constexpr int kLinesRead = 8;

// Each line is read on its own and into one message kept from line to line, as the stream
// client reads: both must give the same message, or both refuse the line.
void readLine(QByteArrayView line, StreamMessage& kept)
{
    std::optional<StreamMessage> fresh;
    bool refused = false;
    try {
        fresh = BetfairStreamJsonContext::readMessage(line);
    } catch (const JsonException&) {
        refused = true;
    }
    try {
        const bool read = BetfairStreamJsonContext::readMessage(line, kept);
        if (refused)
            fuzz::finding("a kept message took a line read alone refuses", line);
        if (read != fresh.has_value() || (read && !(kept == *fresh)))
            fuzz::finding("a kept message reads a line otherwise than alone", line);
    } catch (const JsonException&) {
        if (!refused)
            fuzz::finding("a kept message refuses a line read alone takes", line);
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
    QByteArrayView rest = fuzz::bytes(data, size);
    QByteArrayView line;
    StreamMessage kept;
    for (int i = 0; i < kLinesRead && BetfairLineSplitter::tryReadLine(rest, line); ++i)
        readLine(line, kept);
    return 0;
}
