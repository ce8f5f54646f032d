#pragma once

#include <array>
#include <deque>
#include <functional>
#include <vector>

#include <QColor>
#include <QMarginsF>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// Kept in a namespace of its own so that Qt and QML know the enum (QML: ThemeVariant.Dark).
inline namespace ThemeEnums {
Q_NAMESPACE
QML_NAMED_ELEMENT(ThemeVariant)
/// The two looks of the program; every variant-bound key has a value in each.
enum class ThemeVariant { Light = 0, Dark = 1 };
Q_ENUM_NS(ThemeVariant)
} // namespace ThemeEnums

/// One named value of the theme: a brush colour, a size, a font family, a text or an icon
/// outline. Entries never change once the theme is built; an alias names its target's
/// entry, so the two are the same object.
struct ThemeEntry {
    enum class Kind { Brush, Number, Thickness, CornerRadius, FontFamily, Text, Geometry };

    Kind kind = Kind::Brush;
    QString key;         // the key it was defined under (an alias's target key)
    QColor color;        // Brush
    qreal number = 0;    // Number, CornerRadius
    QMarginsF thickness; // Thickness: left, top, right, bottom
    QString text;        // Text; FontFamily: the family in use; Geometry: the path markup
    QString familyList;  // FontFamily: the families as written, first choice first
    int dictionary = -1; // index in ThemeData::dictionaries
};

/// A key of a dictionary and the entry it yields.
struct ThemeSlot {
    QString key;
    const ThemeEntry* entry = nullptr;
    bool isAlias = false;
};

/// One dictionary of the theme: entries shared by both variants and one set per variant.
struct ThemeDictionary {
    QString name;
    bool isBase = false; // the base kit's values: searched after every other dictionary
    std::vector<ThemeSlot> shared;
    std::array<std::vector<ThemeSlot>, 2> variants; // indexed by ThemeVariant
};

/// The whole theme as read from its table: dictionaries in merge order.
struct ThemeData {
    std::deque<ThemeEntry> entries; // a deque: entry addresses stay valid while it grows
    std::vector<ThemeDictionary> dictionaries;

    /// Reads the table text (format in src/themes/data/ThemeKeys.txt). Throws
    /// FormatException naming the line on any fault: an unknown line kind, a bad colour or
    /// number, a key defined twice in one dictionary, an alias whose target is missing.
    /// `resolveFont` turns a family list into the family to use.
    static ThemeData parse(QStringView text,
                           const std::function<QString(const QStringList&)>& resolveFont);
};

/// The first family of `families` that `isInstalled` accepts; the generic "monospace" (and
/// a list with no installed family) gives `fixedFamily`.
QString pickFontFamily(const QStringList& families,
                       const std::function<bool(const QString&)>& isInstalled,
                       const QString& fixedFamily);

} // namespace vexlane
