#pragma once

#include <QString>

namespace vexlane {

/// What the Windows update package's manifest (AppxManifest.xml) says about its maker.
class UpdateManifest {
public:
    /// Larger than any real manifest: bytes of the package's entry, characters of its text.
    static constexpr qint64 kLargestManifest = qint64(1) << 20;

    /// The publisher text of the manifest's Identity element, exactly as written (character
    /// references are not decoded), read as the system's installer reads it: the whole text
    /// a well-formed XML document without a document type declaration, its root `Package`
    /// in the manifest namespace, that root's one `Identity` child in the same namespace
    /// (names compared exactly), and that element's own unprefixed `Publisher` attribute.
    /// A manifest over kLargestManifest characters, a tag with hundreds of attributes or
    /// hundreds of namespace declarations are refused before anything is parsed.
    /// Throws InvalidOperationException "The update package declares no publisher." for
    /// anything else: no such element, two of them, no Publisher or an empty one, or XML
    /// that breaks anywhere.
    static QString publisherOf(const QString& manifest);
};

} // namespace vexlane
