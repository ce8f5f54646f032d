// Arbitrary bytes as the answers of the in-play score service (a list of scores, one
// event's timeline) and of the sign-in telemetry service.

#include "FuzzSupport.h"
#include "betfair/net/BetfairScoreJson.h"
#include "betfair/net/RunJson.h"

using namespace vexlane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView json = fuzz::bytes(data, size);
    fuzz::parseAndReadEach<QList<ScoreState>, ScoreState>(json, BetfairScoreJsonContext::options());
    fuzz::readAs<RunStarted>(json, RunJsonContext::options());
    return 0;
}
