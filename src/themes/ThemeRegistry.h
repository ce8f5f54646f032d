#pragma once

#include <array>
#include <vector>

#include <QColor>
#include <QMarginsF>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "themes/ThemeData.h"

class QQmlEngine;
class QJSEngine;

namespace vexlane {

/// The program's theme: every named colour, size, font, text and icon outline, in a Light
/// and a Dark variant, looked up by key as the program's resources are searched (the
/// dictionaries merged last first, the base kit's values last; within a dictionary its
/// shared entries first, aliases resolved in their own dictionary and variant).
///
/// Everything is built once, at first use, from the table resource; lookups never allocate.
/// Switching the variant changes only which set the lookups read, and raises
/// `variantChanged` so that views recolour at once. QML reaches it through the `Theme`
/// singleton, whose functions re-evaluate their bindings on a switch.
class ThemeRegistry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The variant lookups use; Dark until the program applies the stored setting.
    Q_PROPERTY(vexlane::ThemeVariant variant READ variant WRITE setVariant NOTIFY variantChanged)
    /// Whether the variant is Dark.
    Q_PROPERTY(bool isDark READ isDark NOTIFY variantChanged)

public:
    /// A registry over `data`, in the Dark variant; `data` must come from ThemeData::parse.
    explicit ThemeRegistry(ThemeData data, QObject* parent = nullptr);
    ~ThemeRegistry() override;

    /// The process-wide registry, read from the program's theme table on first use (needs
    /// the GUI application, which knows the installed fonts).
    static ThemeRegistry& instance();
    /// QML singleton factory: hands QML the process-wide registry, which C++ keeps owning.
    static ThemeRegistry* create(QQmlEngine* qml, QJSEngine* js);

    ThemeVariant variant() const { return m_variant; }
    void setVariant(ThemeVariant variant);
    bool isDark() const { return m_variant == ThemeVariant::Dark; }

    /// The entry `key` yields in `variant` (an alias yields its target's entry), or null.
    const ThemeEntry* find(QStringView key, ThemeVariant variant) const;
    const ThemeEntry* find(QStringView key) const { return find(key, m_variant); }

    /// The colour of brush `key` in the current variant; `fallback` for an unknown key or
    /// one that is no brush. Allocates nothing: made for per-row and per-cell drawing.
    QColor color(QStringView key, QColor fallback = QColor()) const
    {
        return color(key, m_variant, fallback);
    }
    QColor color(QStringView key, ThemeVariant variant, QColor fallback = QColor()) const;
    /// A number, font size or corner radius; `fallback` when unknown.
    qreal number(QStringView key, qreal fallback = 0) const;
    /// A thickness (left, top, right, bottom); empty margins when unknown.
    QMarginsF thickness(QStringView key) const;
    /// A text in `variant` (asset addresses); empty when unknown.
    QString text(QStringView key, ThemeVariant variant) const;
    /// The installed font family of a font key; empty when unknown.
    QString fontFamily(QStringView key) const;
    /// The path markup of an icon outline; empty when unknown.
    QString geometry(QStringView key) const;

    /// Every key as the program's lookup sees it, in search order (shadowed keys once).
    const QStringList& keys() const { return m_keys; }
    /// The dictionaries as read from the table, in merge order.
    const ThemeData& data() const { return m_data; }
    /// The dictionary whose entry wins for `key` in `variant`; empty when unknown.
    QString dictionaryOf(QStringView key, ThemeVariant variant) const;

    /// Sets the keys of the program's own root for `variant`, searched before every
    /// dictionary: each slot's key yields the entry it names (an entry of this registry),
    /// as an alias. Replaces the root keys set before for `variant`; the other variant's stay.
    void setRootSlots(ThemeVariant variant, std::vector<ThemeSlot> slots);

    // QML side: an unknown key or one of another kind logs a warning, so a misspelt key in
    // a view fails its load test. The variant argument ties the caller's binding to it.
    Q_INVOKABLE QColor brushIn(const QString& key, vexlane::ThemeVariant variant) const;
    Q_INVOKABLE QString textIn(const QString& key, vexlane::ThemeVariant variant) const;
    Q_INVOKABLE qreal numberOf(const QString& key) const;
    Q_INVOKABLE QString fontOf(const QString& key) const;
    Q_INVOKABLE QVariantMap thicknessOf(const QString& key) const;
    /// The target key of an alias in the current variant, or empty (gallery labels).
    Q_INVOKABLE QString aliasTarget(const QString& key) const;
    /// Every brush key in search order (gallery swatches).
    Q_INVOKABLE QStringList brushKeys() const;

Q_SIGNALS:
    void variantChanged();

private:
    struct IndexSlot {
        size_t hash = 0;
        QStringView key;
        int index = -1; // -1: empty slot
    };

    void buildIndex();
    int indexOf(QStringView key) const;
    const ThemeEntry* expect(const QString& key, ThemeEntry::Kind kind, ThemeVariant variant) const;

    ThemeData m_data;
    std::array<std::vector<ThemeSlot>, 2> m_root; // by variant
    ThemeVariant m_variant = ThemeVariant::Dark;
    std::vector<IndexSlot> m_table;
    size_t m_mask = 0;
    std::array<std::vector<const ThemeEntry*>, 2> m_resolved;
    std::array<std::vector<const ThemeSlot*>, 2> m_slots;
    QStringList m_keys;
};

} // namespace vexlane
