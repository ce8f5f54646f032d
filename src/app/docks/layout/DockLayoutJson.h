#pragma once

#include <memory>

#include <QByteArray>
#include <QByteArrayView>

namespace vexlane {

class DockLayout;
class RootDock;

/// The layout file's text: every object of a layout in one JSON document, written and
/// read through the member tables of the program's layout classes.
///
/// Objects with identity (dockables, windows, lists, capability objects) are written once
/// with "$id" (counted from "1" in depth-first order) and met again as {"$ref": id};
/// dockables and windows carry their class under "$type"; lists are {"$id", "$values"}.
/// Members come in table order, null and absent values left out; doubles are written in
/// their shortest form, NaN and the infinities as "NaN", "Infinity" and "-Infinity";
/// enumerations as numbers. The text is indented by two spaces with CR LF line breaks
/// and escapes what lies outside printable ASCII and the HTML-sensitive characters.
class DockLayoutJson {
public:
    /// The text of the layout under `root`. The root's pinned dock is never written.
    /// Throws JsonException when the layout nests objects and arrays deeper than 64.
    static QByteArray write(const RootDock& root);

    /// A new layout holding every object of the text, with the text's root dock as root();
    /// none for the text null. Throws JsonException for any text this program could not
    /// have written: malformed JSON (comments and trailing commas included), nesting
    /// deeper than 64, metadata out of place, repeated or unknown, a duplicate "$id", a
    /// "$ref" to an identifier not read before or to an object of another kind, a missing
    /// or unknown "$type", a value of the wrong JSON type, a pinned dock, a dock that holds
    /// itself or a dock that holds it. A null list entry stays a null entry.
    /// Members the classes do not store, or do not know, are skipped.
    static std::shared_ptr<DockLayout> read(QByteArrayView json);
};

} // namespace vexlane
