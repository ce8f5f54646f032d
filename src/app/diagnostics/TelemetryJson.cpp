/*
 * Maps the telemetry records to and from JSON, for both the queue file and the posted body. Each
 * record has a read and a write function that must use the same member names, since a name changed
 * on one side alone would lose that value when the queue is loaded again. Nested records are
 * handled through the overloads for their own types.
 */
#include "app/diagnostics/TelemetryJson.h"

using namespace Qt::StringLiterals;

namespace vexlane {

const JsonOptions& TelemetryJsonContext::options()
{
    // Built once, on the first call, and shared by reference afterwards. Names match by exact
    // case, so "Seq" does not fill "seq", and a number written as a string is not accepted as one.
    static const JsonOptions kOptions{
        .component = "Telemetry",
        .caseInsensitiveNames = false,
        .numbersFromStrings = false,
        .writeNulls = true,
        .escaping = JsonEscaping::Default,
        .indented = false,
        .dateTimes = JsonDateTimes::UtcZ,
    };
    return kOptions;
}

void readJson(const JsonIn& in, TelemetryEvent& r)
{
    in.read("seq", r.seq);
    in.read("at", r.at);
    in.read("kind", r.kind);
}

void writeJson(JsonOut& out, const TelemetryEvent& r)
{
    out.write("seq", r.seq);
    out.write("at", r.at);
    out.write("kind", r.kind);
}

void readJson(const JsonIn& in, TelemetryCrash& r)
{
    in.read("at", r.at);
    in.read("kind", r.kind);
    in.read("origin", r.origin);
    in.read("signature", r.signature);
    // An empty optional is written as null rather than left out, because writeNulls is on.
    in.read("frames", r.frames);
    in.read("count", r.count);
}

void writeJson(JsonOut& out, const TelemetryCrash& r)
{
    out.write("at", r.at);
    out.write("kind", r.kind);
    out.write("origin", r.origin);
    out.write("signature", r.signature);
    out.write("frames", r.frames);
    out.write("count", r.count);
}

void readJson(const JsonIn& in, TelemetryBatch& r)
{
    in.read("install", r.install);
    in.read("session", r.session);
    in.read("wallet", r.wallet);
    in.read("os", r.os);
    in.read("arch", r.arch);
    in.read("stock", r.stock);
    in.read("channel", r.channel);
    in.read("mine", r.mine);
    in.read("events", r.events);
    in.read("crashes", r.crashes);
}

void writeJson(JsonOut& out, const TelemetryBatch& r)
{
    // The order of these calls is the order of the members in the output.
    out.write("install", r.install);
    out.write("session", r.session);
    out.write("wallet", r.wallet);
    out.write("os", r.os);
    out.write("arch", r.arch);
    out.write("stock", r.stock);
    out.write("channel", r.channel);
    out.write("mine", r.mine);
    out.write("events", r.events);
    out.write("crashes", r.crashes);
}

void readJson(const JsonIn& in, PendingBatch& r)
{
    in.read("version", r.version);
    in.read("platform", r.platform);
    in.read("body", r.body);
}

void writeJson(JsonOut& out, const PendingBatch& r)
{
    // Version and platform stand beside the body because only the body is posted; the other two
    // travel in the request's query.
    out.write("version", r.version);
    out.write("platform", r.platform);
    out.write("body", r.body);
}

} // namespace vexlane
