// Arbitrary bytes as the exchange stream: framed into lines, and the first lines read as
// stream messages. The framing itself, across reads of every size, is the BetfairLine
// program's.

#include "FuzzSupport.h"
#include "betfair/net/BetfairLineSplitter.h"
#include "betfair/net/BetfairStreamJson.h"

using namespace vexlane;

namespace {

// Lines read as JSON per input: the reader's paths are reached through mutations of a few
// lines as well as through hundreds, and every refused line costs a thrown exception.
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
    QByteArrayView rest = fuzz::bytes(data, size);
    QByteArrayView line;
    for (int i = 0; i < kLinesRead && BetfairLineSplitter::tryReadLine(rest, line); ++i)
        readLine(line);
    return 0;
}
