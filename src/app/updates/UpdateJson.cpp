/*
 * Fills an UpdateInfo from the update answer's JSON, one read per member, under the options the
 * update check hands to parseJson; the names here must match the endpoint's spelling.
 */
#include "app/updates/UpdateJson.h"

namespace vexlane {

const JsonOptions& UpdateJsonContext::options()
{
    static const JsonOptions kOptions{
        .component = "Update",
        .caseInsensitiveNames = false,
    };
    return kOptions;
}

void readJson(const JsonIn& in, UpdateInfo& r)
{
    in.read("updateAvailable", r.updateAvailable);
    in.read("supported", r.supported);
    in.read("version", r.version);
    in.read("url", r.url);
    in.read("sha256", r.sha256);
    in.read("size", r.size);
}

} // namespace vexlane
