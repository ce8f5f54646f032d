#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>

#include "base/json/JsonOptions.h"
#include "betfair/net/BetfairStreamRecords.h"

namespace vexlane {

/// The exchange stream's JSON: requests written compact, in member order, absent members
/// left out; received lines read with member names matched ignoring case, numbers accepted
/// as JSON numbers or as strings holding a number, `null` read as absent, unknown members
/// skipped.
class BetfairStreamJsonContext {
public:
    static const JsonOptions& options();

    /// UTF-8 bytes of one compact JSON object, without a line end.
    static QByteArray write(const AuthenticationRequest& request);
    static QByteArray write(const HeartbeatRequest& request);
    static QByteArray write(const MarketSubscriptionRequest& request);
    static QByteArray write(const OrderSubscriptionRequest& request);

    /// Reads one line (without its line end). nullopt when the line is the JSON literal
    /// null; throws JsonException when the JSON is malformed or a value does not fit its
    /// member, and then nothing of the line is used. Reuses one parser per thread.
    static std::optional<StreamMessage> readMessage(QByteArrayView line);
    /// The same into `message`, a message kept from one line to the next, replacing what
    /// it held: the result is the same as a fresh read, but lists keep their storage and
    /// texts equal to the ones held are kept, so the lines of a busy market are read
    /// without allocating. False, with `message` left alone, when the line is the JSON
    /// literal null; after JsonException `message` holds part of the line.
    static bool readMessage(QByteArrayView line, StreamMessage& message);
    /// Reads a market definition alone (as found inside a market change).
    static std::optional<MarketDefinition> readMarketDefinition(QByteArrayView json);
};

} // namespace vexlane
