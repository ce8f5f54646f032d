/*
 * Reads the installation id from the settings and creates it there on first need.
 */
#include "app/diagnostics/Installation.h"

#include <QUuid>

#include "app/settings/ISettingManager.h"

namespace vexlane {

QString Installation::id(ISettingManager& settings)
{
    std::optional<QString>& stored = settings.settings().installId;
    if (stored && stored->size() == 8)
        return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::Id128).left(8);
    // Assigned through the reference before save(), so the saved settings include it.
    stored = made;
    settings.save();
    return made;
}

} // namespace vexlane
