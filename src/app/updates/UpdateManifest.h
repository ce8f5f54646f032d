#pragma once

#include <QString>

namespace vexlane {

/// What the Windows update package's manifest (AppxManifest.xml) says about its maker.
class UpdateManifest {
public:
    /// The publisher text of the manifest's Identity element, exactly as written (character
    /// references are not decoded). The manifest is read as XML up to its first Identity
    /// element (its name in any letter case, without a prefix), whose own Publisher
    /// attribute (in any letter case; x:Publisher is another attribute) is the answer.
    /// Throws InvalidOperationException "The update package declares no publisher." when
    /// that element has no Publisher or an empty one, when there is no Identity element, or
    /// when the XML breaks before one.
    static QString publisherOf(const QString& manifest);
};

} // namespace vexlane
