#pragma once

#include <QString>

namespace vexlane {

/// What the Windows update package's manifest (AppxManifest.xml) says about its maker.
class UpdateManifest {
public:
    /// The publisher text of the manifest's Identity element, exactly as written (character
    /// references are not decoded): the first Publisher attribute of an Identity element,
    /// either in any letter case. Throws InvalidOperationException "The update package
    /// declares no publisher." when there is none.
    static QString publisherOf(const QString& manifest);
};

} // namespace vexlane
