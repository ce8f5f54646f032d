#pragma once

#include "app/diagnostics/TelemetryRecords.h"
#include "base/json/JsonCodec.h"

namespace vexlane {

/// The telemetry's JSON rules: camel-case names matched as written, members in declared
/// order, compact, absent texts written as null, dates in UTC ending in "Z" with the
/// fraction's trailing zeros dropped. Unknown members are skipped; missing ones keep the
/// records' defaults.
class TelemetryJsonContext {
public:
    static const JsonOptions& options();
};

void readJson(const JsonIn& in, TelemetryEvent& r);
void writeJson(JsonOut& out, const TelemetryEvent& r);
void readJson(const JsonIn& in, TelemetryCrash& r);
void writeJson(JsonOut& out, const TelemetryCrash& r);
void readJson(const JsonIn& in, TelemetryBatch& r);
void writeJson(JsonOut& out, const TelemetryBatch& r);
void readJson(const JsonIn& in, PendingBatch& r);
void writeJson(JsonOut& out, const PendingBatch& r);

} // namespace vexlane
