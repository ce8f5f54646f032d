#pragma once

#include "app/updates/UpdateInfo.h"
#include "base/json/JsonCodec.h"

namespace vexlane {

/// The update answer's JSON rules: members in camelCase matched exactly as written, others
/// skipped, a missing one keeps its default; the literal null is no answer.
class UpdateJsonContext {
public:
    static const JsonOptions& options();
};

void readJson(const JsonIn& in, UpdateInfo& r);

} // namespace vexlane
