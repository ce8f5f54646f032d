/*
 * Maps the venue's JSON to and from the client records. Each record has a readJson and a writeJson
 * overload, and records that hold other records rely on the inner type's pair, so one reply is
 * read from the outside in. The quoted names are the wire names and the members are the program's
 * own, which is why the two often differ in spelling. The PolymarketJson functions at the top
 * supply the shared options and handle what a plain field read does not: lists packed into text,
 * ids of varying type and error bodies. The record functions copy values across without checking
 * ranges or relations between fields.
 */
#include "polymarket/net/PolymarketJson.h"

#include <charconv>
#include <string_view>

#include "base/Error.h"
#include "base/Text.h"
#include "base/format/Format.h"

namespace vexlane {

namespace PolymarketJson {

// Built on the first call and shared from then on; the language makes that first initialisation
// thread-safe. Callers get a reference to the one const object, so no caller can change the
// settings for another.
const JsonOptions& options()
{
    // The lambda lets the fields be set one by one while the finished object stays const.
    static const JsonOptions kOptions = [] {
        JsonOptions o;
        o.component = "Polymarket";
        // Leniency for replies: names may differ in case, and a number may arrive as text such as
        // "0.53". Case is all that is forgiven: "transactionID" and "transaction_id" remain
        // different names.
        o.caseInsensitiveNames = true;
        o.numbersFromStrings = true;
        // Keeps unset fields out of request bodies, where an explicit null could mean something
        // other than absence.
        o.writeNulls = false;
        return o;
    }();
    return kOptions;
}

// Unpacks a list that arrives as JSON inside a string: the text ["Yes","No"] gives two entries.
// Absent, blank and unreadable text all give an empty list, so a caller that must tell these apart
// has to look at the text itself.
QList<QString> readStringList(const std::optional<QString>& text)
{
    // The null test comes first because the second test dereferences the optional. Blank text is
    // settled here, without going through a parse error.
    if (!text || isBlank(*text))
        return {};
    try {
        // The UTF-8 bytes are a temporary that lives only until the parse is done, which is enough
        // because the resulting strings own their text.
        if (auto list = parseJson<QList<QString>>(QByteArrayView(text->toUtf8()), options()))
            return std::move(*list);
    } catch (const JsonException&) {
        // Not an array of strings: the catalogue's lists are optional decoration.
    }
    // Reached after a parse error and also when the parse gives no value.
    return {};
}

// For ids that may come as text or as a number: 42 and "42" both give "42", so later comparisons
// need only one form. Null gives nullopt, while an object or array is an error and not an empty
// value.
std::optional<QString> readLooseString(const JsonIn& in)
{
    switch (in.kind()) {
    case JsonIn::Kind::Null:
        return std::nullopt;
    case JsonIn::Kind::String:
        return in.toQString();
    case JsonIn::Kind::Bool:
        return in.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonIn::Kind::Number: {
        // Works on the digits as written, because a double is exact only up to 2^53:
        // 9007199254740993 would come back as 9007199254740992. Text without a point or exponent
        // is therefore tried as a 64-bit integer first.
        const std::string_view text = in.numberText();
        if (text.find_first_of(".eE") == std::string_view::npos) {
            qint64 whole = 0;
            const auto res = std::from_chars(text.data(), text.data() + text.size(), whole);
            // Both tests are needed: the first catches overflow, such as 9223372036854775808,
            // which is one above the largest qint64, and the second makes sure that no characters
            // are left over. If either fails, the number takes the double route below.
            if (res.ec == std::errc() && res.ptr == text.data() + text.size())
                return QString::number(whole);
        }
        // Fractions, exponents and whole numbers beyond 64 bits go through double, in the
        // shortest text that reads back to the same value.
        return formatDouble(in.toDouble());
    }
    case JsonIn::Kind::Object:
    case JsonIn::Kind::Array:
        break;
    }
    // Objects and arrays end up here. No return follows, so this call must not come back.
    in.fail("expected string, number or boolean");
}

// Collects the texts of a failed reply without letting a malformed body raise a second error. Each
// field is found on its own: {"error":"x","code":5} sets error to "x" and leaves code unset,
// because 5 is not a string.
ErrorBody readErrorBody(const QString& body)
{
    // Returned as it is when the body cannot be parsed or is not an object.
    ErrorBody found;
    try {
        JsonReader reader(options(), /*keepBytes=*/0);
        const JsonIn root = reader.parse(QByteArrayView(body.toUtf8()));
        // A body such as [] or "not found" is valid JSON but has no members to look up.
        if (root.kind() != JsonIn::Kind::Object)
            return found;
        // Set before the lookups, so an object without any of the three texts can still be told
        // from a body that is no object at all.
        found.isObject = true;
        // Looks the name up exactly as spelled. A member that is null, a number or an object
        // counts as missing, so toQString is called only on a string.
        const auto text = [&root](std::string_view key) -> std::optional<QString> {
            const auto member = root.memberExact(key);
            if (member && member->kind() == JsonIn::Kind::String)
                return member->toQString();
            return std::nullopt;
        };
        // The three are kept apart, so the choice of which text to show stays with the caller.
        found.error = text("error");
        found.message = text("message");
        found.code = text("code");
    } catch (const JsonException&) {
        // Not JSON: nothing read.
    }
    return found;
}

} // namespace PolymarketJson

// ---- order book ----

void readJson(const JsonIn& in, ClobLevel& r)
{
    // Price and size are taken as sent, with no check for zero or negative values.
    in.read("price", r.price);
    in.read("size", r.size);
}

// The writer uses the same names as the reader, so written text can be read back. This holds for
// every pair below: a field renamed or added in one has to be changed in the other too.
void writeJson(JsonOut& out, const ClobLevel& r)
{
    out.write("price", r.price);
    out.write("size", r.size);
}

void readJson(const JsonIn& in, ClobBook& r)
{
    in.read("market", r.market);
    in.read("asset_id", r.assetId);
    in.read("timestamp", r.timestamp);
    in.read("hash", r.hash);
    // Levels stay in the order in which they arrive. Nothing here sorts them, so code that wants
    // the best price must not assume a position on the strength of this reader.
    in.read("bids", r.bids);
    in.read("asks", r.asks);
    in.read("min_order_size", r.minOrderSize);
    in.read("tick_size", r.tickSize);
}

void writeJson(JsonOut& out, const ClobBook& r)
{
    out.write("market", r.market);
    out.write("asset_id", r.assetId);
    out.write("timestamp", r.timestamp);
    out.write("hash", r.hash);
    out.write("bids", r.bids);
    out.write("asks", r.asks);
    out.write("min_order_size", r.minOrderSize);
    out.write("tick_size", r.tickSize);
}

void readJson(const JsonIn& in, ClobToken& r)
{
    // This is the entry type behind the tokens list of a market, tying an outcome's name to the id
    // it trades under.
    in.read("token_id", r.tokenId);
    in.read("outcome", r.outcome);
    in.read("price", r.price);
}

void writeJson(JsonOut& out, const ClobToken& r)
{
    out.write("token_id", r.tokenId);
    out.write("outcome", r.outcome);
    out.write("price", r.price);
}

void readJson(const JsonIn& in, ClobMarket& r)
{
    // The order book spells its names with underscores, while the catalogue writes conditionId for
    // the same kind of value. Ignoring case does not bridge the underscore, so ClobMarket and
    // GammaMarket need separate readers.
    in.read("condition_id", r.conditionId);
    in.read("question", r.question);
    in.read("market_slug", r.marketSlug);
    in.read("active", r.active);
    in.read("closed", r.closed);
    // The state flags are read independently and no overall state is worked out from them. A
    // caller deciding whether a market can be traded has to combine them itself.
    in.read("archived", r.archived);
    in.read("accepting_orders", r.acceptingOrders);
    in.read("enable_order_book", r.enableOrderBook);
    in.read("neg_risk", r.negRisk);
    in.read("minimum_tick_size", r.minimumTickSize);
    in.read("minimum_order_size", r.minimumOrderSize);
    in.read("seconds_delay", r.secondsDelay);
    in.read("game_start_time", r.gameStartTime);
    in.read("end_date_iso", r.endDateIso);
    in.read("tokens", r.tokens);
}

void writeJson(JsonOut& out, const ClobMarket& r)
{
    out.write("condition_id", r.conditionId);
    out.write("question", r.question);
    out.write("market_slug", r.marketSlug);
    out.write("active", r.active);
    out.write("closed", r.closed);
    out.write("archived", r.archived);
    out.write("accepting_orders", r.acceptingOrders);
    out.write("enable_order_book", r.enableOrderBook);
    out.write("neg_risk", r.negRisk);
    out.write("minimum_tick_size", r.minimumTickSize);
    out.write("minimum_order_size", r.minimumOrderSize);
    out.write("seconds_delay", r.secondsDelay);
    out.write("game_start_time", r.gameStartTime);
    out.write("end_date_iso", r.endDateIso);
    out.write("tokens", r.tokens);
}

// ---- catalogue ----

void readJson(const JsonIn& in, GammaTag& r)
{
    // Also used for the tags inside an event, so a change here affects event replies as well as
    // the tag lookups.
    in.read("id", r.id);
    in.read("label", r.label);
    in.read("slug", r.slug);
    in.read("activeEventsCount", r.activeEventsCount);
    in.read("publishedAt", r.publishedAt);
}

void writeJson(JsonOut& out, const GammaTag& r)
{
    out.write("id", r.id);
    out.write("label", r.label);
    out.write("slug", r.slug);
    out.write("activeEventsCount", r.activeEventsCount);
    out.write("publishedAt", r.publishedAt);
}

void readJson(const JsonIn& in, GammaEvent& r)
{
    in.read("id", r.id);
    in.read("title", r.title);
    in.read("slug", r.slug);
    in.read("startDate", r.startDate);
    in.read("endDate", r.endDate);
    // Markets and events refer to each other: an event lists markets and a market lists events.
    // The nesting ends where the JSON does, so how much is filled depends on the reply.
    in.read("markets", r.markets);
    // Taken through readLooseString because the id can arrive as a number or as text. An absent
    // member leaves the field as it was; a null clears it.
    if (const auto m = in.member("parentEventId"))
        r.parentEventId = PolymarketJson::readLooseString(*m);
    in.read("tags", r.tags);
    // Same treatment as the parent id, so a game id of 1234 is stored as "1234".
    if (const auto m = in.member("gameId"))
        r.gameId = PolymarketJson::readLooseString(*m);
    in.read("icon", r.icon);
    in.read("live", r.live);
    in.read("ended", r.ended);
}

void writeJson(JsonOut& out, const GammaEvent& r)
{
    out.write("id", r.id);
    out.write("title", r.title);
    out.write("slug", r.slug);
    out.write("startDate", r.startDate);
    out.write("endDate", r.endDate);
    out.write("markets", r.markets);
    // Goes out as text even if it came in as a number. Reading it back gives the same value, but
    // the JSON is not identical to what was received.
    out.write("parentEventId", r.parentEventId);
    out.write("tags", r.tags);
    out.write("gameId", r.gameId);
    out.write("icon", r.icon);
    out.write("live", r.live);
    out.write("ended", r.ended);
}

void readJson(const JsonIn& in, GammaMarket& r)
{
    // The catalogue's own id and the conditionId two lines down are different keys:
    // fetchMarketByConditionAsync filters by the condition, not by this id.
    in.read("id", r.id);
    in.read("question", r.question);
    in.read("conditionId", r.conditionId);
    in.read("version", r.version);
    in.read("groupItemTitle", r.groupItemTitle);
    in.read("slug", r.slug);
    in.read("startDate", r.startDate);
    in.read("endDate", r.endDate);
    in.read("gameStartTime", r.gameStartTime);
    in.read("eventStartTime", r.eventStartTime);
    in.read("active", r.active);
    in.read("closed", r.closed);
    in.read("archived", r.archived);
    in.read("acceptingOrders", r.acceptingOrders);
    in.read("feesEnabled", r.feesEnabled);
    in.read("feeSchedule", r.feeSchedule);
    in.read("negRisk", r.negRisk);
    in.read("orderPriceMinTickSize", r.orderPriceMinTickSize);
    in.read("orderMinSize", r.orderMinSize);
    // These three are read like any other field, without a call to readStringList here. Where a
    // list is packed into text, unpacking it is a separate step.
    in.read("clobTokenIds", r.clobTokenIds);
    in.read("outcomes", r.outcomes);
    in.read("outcomePrices", r.outcomePrices);
    in.read("liquidityNum", r.liquidityNum);
    in.read("volumeNum", r.volumeNum);
    in.read("category", r.category);
    in.read("sportsMarketType", r.sportsMarketType);
    // The reverse link to the events that contain this market, read with the event reader above.
    in.read("events", r.events);
    in.read("icon", r.icon);
    in.read("image", r.image);
}

// Writes the catalogue's spelling, so the output can be read back as a GammaMarket but not as a
// ClobMarket.
void writeJson(JsonOut& out, const GammaMarket& r)
{
    out.write("id", r.id);
    out.write("question", r.question);
    out.write("conditionId", r.conditionId);
    out.write("version", r.version);
    out.write("groupItemTitle", r.groupItemTitle);
    out.write("slug", r.slug);
    out.write("startDate", r.startDate);
    out.write("endDate", r.endDate);
    out.write("gameStartTime", r.gameStartTime);
    out.write("eventStartTime", r.eventStartTime);
    out.write("active", r.active);
    out.write("closed", r.closed);
    out.write("archived", r.archived);
    out.write("acceptingOrders", r.acceptingOrders);
    out.write("feesEnabled", r.feesEnabled);
    out.write("feeSchedule", r.feeSchedule);
    out.write("negRisk", r.negRisk);
    out.write("orderPriceMinTickSize", r.orderPriceMinTickSize);
    out.write("orderMinSize", r.orderMinSize);
    out.write("clobTokenIds", r.clobTokenIds);
    out.write("outcomes", r.outcomes);
    out.write("outcomePrices", r.outcomePrices);
    out.write("liquidityNum", r.liquidityNum);
    out.write("volumeNum", r.volumeNum);
    out.write("category", r.category);
    out.write("sportsMarketType", r.sportsMarketType);
    out.write("events", r.events);
    out.write("icon", r.icon);
    out.write("image", r.image);
}

void readJson(const JsonIn& in, GammaSearchResult& r)
{
    // Only events are taken from a search reply, so whatever searchAsync finds has to be reached
    // through them.
    in.read("events", r.events);
}

void writeJson(JsonOut& out, const GammaSearchResult& r)
{
    out.write("events", r.events);
}

void readJson(const JsonIn& in, GammaSportRow& r)
{
    // This row names a sport and its tags; unlike an event's tags, these are not assumed here to
    // be GammaTag records.
    in.read("name", r.name);
    in.read("tags", r.tags);
    in.read("primaryTagId", r.primaryTagId);
    in.read("resolution", r.resolution);
    in.read("image", r.image);
}

void writeJson(JsonOut& out, const GammaSportRow& r)
{
    out.write("name", r.name);
    out.write("tags", r.tags);
    out.write("primaryTagId", r.primaryTagId);
    out.write("resolution", r.resolution);
    out.write("image", r.image);
}

// ---- orders and account ----

void readJson(const JsonIn& in, PolyApiKeyResponse& r)
{
    in.read("apiKey", r.apiKey);
    in.read("secret", r.secret);
    in.read("passphrase", r.passphrase);
}

// The output holds the secret and passphrase in plain text, so it must be kept out of logs.
void writeJson(JsonOut& out, const PolyApiKeyResponse& r)
{
    out.write("apiKey", r.apiKey);
    out.write("secret", r.secret);
    out.write("passphrase", r.passphrase);
}

void readJson(const JsonIn& in, PolyBalanceResponse& r)
{
    // Copied without scaling: whatever unit the service uses is the unit the record holds.
    in.read("balance", r.balance);
}

void writeJson(JsonOut& out, const PolyBalanceResponse& r)
{
    out.write("balance", r.balance);
}

void readJson(const JsonIn& in, PolyCancelOrderBody& r)
{
    in.read("orderID", r.orderId);
}

void writeJson(JsonOut& out, const PolyCancelOrderBody& r)
{
    // The capital "ID" matters here. Case is forgiven only when this program reads, not when a
    // service receives the body.
    out.write("orderID", r.orderId);
}

void readJson(const JsonIn& in, PolyCancelResponse& r)
{
    // One reply can fill both members, with some orders cancelled and others refused. A successful
    // call alone therefore does not show that a given order is gone.
    in.read("canceled", r.canceled);
    in.read("not_canceled", r.notCanceled);
}

void writeJson(JsonOut& out, const PolyCancelResponse& r)
{
    out.write("canceled", r.canceled);
    out.write("not_canceled", r.notCanceled);
}

void readJson(const JsonIn& in, PolyFeeSchedule& r)
{
    // The parts of the fee formula are stored separately and no fee is calculated here.
    in.read("rate", r.rate);
    in.read("exponent", r.exponent);
    in.read("takerOnly", r.takerOnly);
    in.read("rebateRate", r.rebateRate);
}

void writeJson(JsonOut& out, const PolyFeeSchedule& r)
{
    out.write("rate", r.rate);
    out.write("exponent", r.exponent);
    out.write("takerOnly", r.takerOnly);
    out.write("rebateRate", r.rebateRate);
}

void readJson(const JsonIn& in, PolyMakerOrder& r)
{
    // One maker's share of a trade, with its own price, outcome and side. PolyUserTrade carries a
    // list of these.
    in.read("order_id", r.orderId);
    in.read("maker_address", r.makerAddress);
    in.read("matched_amount", r.matchedAmount);
    in.read("price", r.price);
    in.read("asset_id", r.assetId);
    in.read("outcome", r.outcome);
    in.read("side", r.side);
}

void writeJson(JsonOut& out, const PolyMakerOrder& r)
{
    out.write("order_id", r.orderId);
    out.write("maker_address", r.makerAddress);
    out.write("matched_amount", r.matchedAmount);
    out.write("price", r.price);
    out.write("asset_id", r.assetId);
    out.write("outcome", r.outcome);
    out.write("side", r.side);
}

void readJson(const JsonIn& in, PolyOpenOrder& r)
{
    in.read("id", r.id);
    in.read("status", r.status);
    in.read("side", r.side);
    in.read("price", r.price);
    // The reply gives the original and the matched size, not the remainder: an order of 100 with
    // 40 matched has 60 still open.
    in.read("original_size", r.originalSize);
    in.read("size_matched", r.sizeMatched);
    in.read("market", r.market);
    in.read("asset_id", r.assetId);
    in.read("outcome", r.outcome);
    in.read("created_at", r.createdAt);
}

void writeJson(JsonOut& out, const PolyOpenOrder& r)
{
    out.write("id", r.id);
    out.write("status", r.status);
    out.write("side", r.side);
    out.write("price", r.price);
    out.write("original_size", r.originalSize);
    out.write("size_matched", r.sizeMatched);
    out.write("market", r.market);
    out.write("asset_id", r.assetId);
    out.write("outcome", r.outcome);
    out.write("created_at", r.createdAt);
}

void readJson(const JsonIn& in, PolyOrderPayload& r)
{
    // An order being sent uses tokenId, whereas open orders and trades coming back use asset_id.
    // The two spellings belong to different messages and cannot be swapped.
    in.read("salt", r.salt);
    in.read("maker", r.maker);
    in.read("signer", r.signer);
    in.read("tokenId", r.tokenId);
    in.read("makerAmount", r.makerAmount);
    in.read("takerAmount", r.takerAmount);
    in.read("side", r.side);
    in.read("signatureType", r.signatureType);
    in.read("timestamp", r.timestamp);
    in.read("metadata", r.metadata);
    in.read("builder", r.builder);
    in.read("expiration", r.expiration);
    in.read("signature", r.signature);
}

// Amounts, salt and signature are written exactly as held, with no rounding or conversion. They
// must already be in the form the service expects, since nothing later in this file adjusts them.
void writeJson(JsonOut& out, const PolyOrderPayload& r)
{
    out.write("salt", r.salt);
    out.write("maker", r.maker);
    out.write("signer", r.signer);
    out.write("tokenId", r.tokenId);
    out.write("makerAmount", r.makerAmount);
    out.write("takerAmount", r.takerAmount);
    out.write("side", r.side);
    out.write("signatureType", r.signatureType);
    out.write("timestamp", r.timestamp);
    out.write("metadata", r.metadata);
    out.write("builder", r.builder);
    out.write("expiration", r.expiration);
    out.write("signature", r.signature);
}

void readJson(const JsonIn& in, PolyOrdersPage& r)
{
    // Holds one page only. The cursor is stored untouched, and the caller decides whether it leads
    // to another page.
    in.read("data", r.data);
    in.read("next_cursor", r.nextCursor);
}

void writeJson(JsonOut& out, const PolyOrdersPage& r)
{
    out.write("data", r.data);
    out.write("next_cursor", r.nextCursor);
}

void readJson(const JsonIn& in, PolyPlaceOrderRequest& r)
{
    in.read("order", r.order);
    in.read("owner", r.owner);
    in.read("orderType", r.orderType);
}

void writeJson(JsonOut& out, const PolyPlaceOrderRequest& r)
{
    // The order becomes a nested object that carries its own signature, while owner and orderType
    // sit beside it, outside that object.
    out.write("order", r.order);
    out.write("owner", r.owner);
    out.write("orderType", r.orderType);
}

void readJson(const JsonIn& in, PolyPlaceOrderResponse& r)
{
    // A reply that parses can still be a refusal, so success and errorMsg have to be checked
    // before the order id is used.
    in.read("success", r.success);
    in.read("errorMsg", r.errorMsg);
    in.read("orderID", r.orderId);
    in.read("status", r.status);
    in.read("makingAmount", r.makingAmount);
    in.read("takingAmount", r.takingAmount);
}

void writeJson(JsonOut& out, const PolyPlaceOrderResponse& r)
{
    out.write("success", r.success);
    out.write("errorMsg", r.errorMsg);
    out.write("orderID", r.orderId);
    out.write("status", r.status);
    out.write("makingAmount", r.makingAmount);
    out.write("takingAmount", r.takingAmount);
}

// ---- positions, profile and trades ----

void readJson(const JsonIn& in, PolyPosition& r)
{
    // These names come from the data service, which writes the token as asset, where the order
    // book writes asset_id.
    in.read("conditionId", r.conditionId);
    in.read("asset", r.asset);
    in.read("outcome", r.outcome);
    in.read("title", r.title);
    in.read("eventSlug", r.eventSlug);
    in.read("icon", r.icon);
    in.read("size", r.size);
    in.read("avgPrice", r.avgPrice);
    in.read("curPrice", r.curPrice);
    in.read("initialValue", r.initialValue);
    in.read("currentValue", r.currentValue);
    // Profit figures are stored as reported and not recalculated from the values above, so small
    // differences from a local calculation are possible.
    in.read("cashPnl", r.cashPnl);
    in.read("redeemable", r.redeemable);
    in.read("realizedPnl", r.realizedPnl);
    in.read("endDate", r.endDate);
}

void writeJson(JsonOut& out, const PolyPosition& r)
{
    out.write("conditionId", r.conditionId);
    out.write("asset", r.asset);
    out.write("outcome", r.outcome);
    out.write("title", r.title);
    out.write("eventSlug", r.eventSlug);
    out.write("icon", r.icon);
    out.write("size", r.size);
    out.write("avgPrice", r.avgPrice);
    out.write("curPrice", r.curPrice);
    out.write("initialValue", r.initialValue);
    out.write("currentValue", r.currentValue);
    out.write("cashPnl", r.cashPnl);
    out.write("redeemable", r.redeemable);
    out.write("realizedPnl", r.realizedPnl);
    out.write("endDate", r.endDate);
}

// Keeps just the identity and the result of a closed position. The names conditionId and asset
// match those of PolyPosition, so open and closed entries can be joined on them.
void readJson(const JsonIn& in, PolyClosedPosition& r)
{
    in.read("conditionId", r.conditionId);
    in.read("asset", r.asset);
    in.read("realizedPnl", r.realizedPnl);
}

void writeJson(JsonOut& out, const PolyClosedPosition& r)
{
    out.write("conditionId", r.conditionId);
    out.write("asset", r.asset);
    out.write("realizedPnl", r.realizedPnl);
}

void readJson(const JsonIn& in, PolyPublicProfile& r)
{
    // The wallet is a member in its own right and may differ from the address that was asked for.
    in.read("proxyWallet", r.proxyWallet);
    in.read("name", r.name);
    in.read("createdAt", r.createdAt);
}

void writeJson(JsonOut& out, const PolyPublicProfile& r)
{
    out.write("proxyWallet", r.proxyWallet);
    out.write("name", r.name);
    out.write("createdAt", r.createdAt);
}

void readJson(const JsonIn& in, PolyTrade& r)
{
    // An entry of the public tape carries no trade id, so two trades with equal values look the
    // same to code that removes duplicates.
    in.read("asset", r.asset);
    in.read("outcome", r.outcome);
    in.read("price", r.price);
    in.read("size", r.size);
    in.read("side", r.side);
    in.read("timestamp", r.timestamp);
}

void writeJson(JsonOut& out, const PolyTrade& r)
{
    out.write("asset", r.asset);
    out.write("outcome", r.outcome);
    out.write("price", r.price);
    out.write("size", r.size);
    out.write("side", r.side);
    out.write("timestamp", r.timestamp);
}

// The account's own view of a trade, from the order book. Unlike a tape entry it has an id and a
// status, so repeated deliveries can be recognised and later changes followed.
void readJson(const JsonIn& in, PolyUserTrade& r)
{
    in.read("id", r.id);
    in.read("taker_order_id", r.takerOrderId);
    in.read("market", r.market);
    in.read("asset_id", r.assetId);
    in.read("side", r.side);
    in.read("size", r.size);
    in.read("price", r.price);
    in.read("status", r.status);
    in.read("outcome", r.outcome);
    in.read("match_time", r.matchTime);
    in.read("maker_address", r.makerAddress);
    in.read("trader_side", r.traderSide);
    // One trade can match several maker orders, each with its own price and matched amount.
    in.read("maker_orders", r.makerOrders);
}

void writeJson(JsonOut& out, const PolyUserTrade& r)
{
    out.write("id", r.id);
    out.write("taker_order_id", r.takerOrderId);
    out.write("market", r.market);
    out.write("asset_id", r.assetId);
    out.write("side", r.side);
    out.write("size", r.size);
    out.write("price", r.price);
    out.write("status", r.status);
    out.write("outcome", r.outcome);
    out.write("match_time", r.matchTime);
    out.write("maker_address", r.makerAddress);
    out.write("trader_side", r.traderSide);
    out.write("maker_orders", r.makerOrders);
}

void readJson(const JsonIn& in, PolyTradesPage& r)
{
    // Same paging shape as PolyOrdersPage, but with trades as the entries.
    in.read("data", r.data);
    in.read("next_cursor", r.nextCursor);
}

void writeJson(JsonOut& out, const PolyTradesPage& r)
{
    out.write("data", r.data);
    out.write("next_cursor", r.nextCursor);
}

// ---- relayer ----

void readJson(const JsonIn& in, PolyWalletCall& r)
{
    // One call of a wallet batch. Nothing here checks or encodes the three values, so data must be
    // complete beforehand.
    in.read("target", r.target);
    in.read("value", r.value);
    in.read("data", r.data);
}

void writeJson(JsonOut& out, const PolyWalletCall& r)
{
    out.write("target", r.target);
    out.write("value", r.value);
    out.write("data", r.data);
}

void readJson(const JsonIn& in, PolyWalletParams& r)
{
    in.read("depositWallet", r.depositWallet);
    in.read("deadline", r.deadline);
    in.read("calls", r.calls);
}

void writeJson(JsonOut& out, const PolyWalletParams& r)
{
    // The calls are written in list order, so the caller's order is the order of the batch.
    out.write("depositWallet", r.depositWallet);
    out.write("deadline", r.deadline);
    out.write("calls", r.calls);
}

void readJson(const JsonIn& in, PolyWalletSubmitRequest& r)
{
    in.read("type", r.type);
    in.read("from", r.from);
    in.read("to", r.to);
    in.read("nonce", r.nonce);
    in.read("signature", r.signature);
    in.read("metadata", r.metadata);
    // The wallet, deadline and calls are nested one level down, while nonce and signature stay on
    // the outer object.
    in.read("depositWalletParams", r.depositWalletParams);
}

void writeJson(JsonOut& out, const PolyWalletSubmitRequest& r)
{
    out.write("type", r.type);
    out.write("from", r.from);
    out.write("to", r.to);
    out.write("nonce", r.nonce);
    out.write("signature", r.signature);
    out.write("metadata", r.metadata);
    out.write("depositWalletParams", r.depositWalletParams);
}

void readJson(const JsonIn& in, PolyWalletSubmitResponse& r)
{
    // Submitting answers with "transactionID", but the status record below uses "transaction_id".
    // Ignoring case does not make these equal, so each reader needs its own spelling.
    in.read("transactionID", r.transactionId);
    in.read("state", r.state);
}

void writeJson(JsonOut& out, const PolyWalletSubmitResponse& r)
{
    out.write("transactionID", r.transactionId);
    out.write("state", r.state);
}

void readJson(const JsonIn& in, PolyWalletNonceResponse& r)
{
    // The nonce is passed on as received, with no increment.
    in.read("address", r.address);
    in.read("nonce", r.nonce);
}

void writeJson(JsonOut& out, const PolyWalletNonceResponse& r)
{
    out.write("address", r.address);
    out.write("nonce", r.nonce);
}

void readJson(const JsonIn& in, PolyRelayerTransaction& r)
{
    in.read("transaction_id", r.transactionId);
    in.read("transaction_hash", r.transactionHash);
    // State and error text are kept side by side. An accepted submission can still fail later, so
    // it is this record that tells the outcome.
    in.read("state", r.state);
    in.read("error_msg", r.errorMessage);
}

void writeJson(JsonOut& out, const PolyRelayerTransaction& r)
{
    out.write("transaction_id", r.transactionId);
    out.write("transaction_hash", r.transactionHash);
    out.write("state", r.state);
    out.write("error_msg", r.errorMessage);
}

void readJson(const JsonIn& in, PolyDeployedResponse& r)
{
    // A one-member reply, kept as a record so that it passes through the same parsing as the
    // others.
    in.read("deployed", r.deployed);
}

void writeJson(JsonOut& out, const PolyDeployedResponse& r)
{
    out.write("deployed", r.deployed);
}

// ---- session signers ----

void readJson(const JsonIn& in, PolySessionAuthorizationRequest& r)
{
    in.read("walletAddress", r.walletAddress);
    in.read("sessionSignerAddress", r.sessionSignerAddress);
    in.read("scopes", r.scopes);
    // Written as validUntil in a request but read as valid_until in the signer list below; copying
    // one name into the other would lose the value. This expiry is separate from deadline, which
    // has its own member.
    in.read("validUntil", r.validUntil);
    in.read("nonce", r.nonce);
    in.read("deadline", r.deadline);
    in.read("signature", r.signature);
}

void writeJson(JsonOut& out, const PolySessionAuthorizationRequest& r)
{
    out.write("walletAddress", r.walletAddress);
    out.write("sessionSignerAddress", r.sessionSignerAddress);
    out.write("scopes", r.scopes);
    out.write("validUntil", r.validUntil);
    out.write("nonce", r.nonce);
    out.write("deadline", r.deadline);
    out.write("signature", r.signature);
}

// Has the members of an authorization apart from scopes and validUntil: the signer's address alone
// says what is to be revoked.
void readJson(const JsonIn& in, PolySessionRevocationRequest& r)
{
    in.read("walletAddress", r.walletAddress);
    in.read("sessionSignerAddress", r.sessionSignerAddress);
    in.read("nonce", r.nonce);
    in.read("deadline", r.deadline);
    in.read("signature", r.signature);
}

void writeJson(JsonOut& out, const PolySessionRevocationRequest& r)
{
    out.write("walletAddress", r.walletAddress);
    out.write("sessionSignerAddress", r.sessionSignerAddress);
    out.write("nonce", r.nonce);
    out.write("deadline", r.deadline);
    out.write("signature", r.signature);
}

void readJson(const JsonIn& in, PolySessionSigner& r)
{
    // A listed signer is named plainly "address", where the requests say sessionSignerAddress.
    in.read("address", r.address);
    in.read("valid_until", r.validUntil);
    in.read("scopes", r.scopes);
}

void writeJson(JsonOut& out, const PolySessionSigner& r)
{
    out.write("address", r.address);
    out.write("valid_until", r.validUntil);
    out.write("scopes", r.scopes);
}

void readJson(const JsonIn& in, PolySessionSignersResponse& r)
{
    in.read("wallet", r.wallet);
    // Signers are kept as listed, without dropping expired ones, so a caller compares validUntil
    // itself.
    in.read("signers", r.signers);
}

void writeJson(JsonOut& out, const PolySessionSignersResponse& r)
{
    out.write("wallet", r.wallet);
    out.write("signers", r.signers);
}

void readJson(const JsonIn& in, PolySessionSubmitResponse& r)
{
    // The operation and the transaction have separate ids, so the two must not be mixed up when
    // following progress. This reply spells the second "transactionId", a third form beside those
    // of the relayer records.
    in.read("operationId", r.operationId);
    in.read("transactionId", r.transactionId);
    in.read("transactionHash", r.transactionHash);
    in.read("status", r.status);
}

void writeJson(JsonOut& out, const PolySessionSubmitResponse& r)
{
    out.write("operationId", r.operationId);
    out.write("transactionId", r.transactionId);
    out.write("transactionHash", r.transactionHash);
    out.write("status", r.status);
}

} // namespace vexlane
