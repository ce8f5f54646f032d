/*
 * Flattens the theme's dictionaries and the program's root keys into one hash table that maps a
 * key to a small index, and each variant has its own array of winning entries read at that index.
 * A lookup therefore hashes once in `indexOf`, then `find` reads the array of the wanted variant.
 * The table, the arrays and their pointers refer into `m_data` and `m_root`, so a change to either
 * has to be followed by `buildIndex`. The C++ getters fall back silently, while the QML ones go
 * through `expect`, which logs a miss or a wrong kind.
 */
#include "themes/ThemeRegistry.h"

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QFontDatabase>
#include <QJSEngine>
#include <QLoggingCategory>

#include "base/Error.h"
#include "base/SetIfChanged.h"
#include "themes/ThemeVariants_p.h"

namespace vexlane {

namespace {

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTheme, "vexlane.theme")

using themedetail::kVariants;

/// A cheap hash for the registry's own table: the length and three runs of four UTF-16
/// units (start, middle, end), mixed. Keys share prefixes ("Ladder.") and suffixes
/// ("Background") but rarely all three runs and the length; a clash costs one more probe.
/// Qt's string hash reads every unit and costs more than the rest of a lookup.
size_t hashKey(QStringView key)
{
    const qsizetype n = key.size();
    const char16_t* units = key.utf16();
    const auto run = [&](qsizetype at) {
        quint64 v = 0;
        // Copies at most four units; a shorter key leaves the remaining bytes of `v` zero, so
        // nothing past its end is read.
        std::memcpy(&v, units + at, static_cast<size_t>(std::min<qsizetype>(4, n - at)) * 2);
        return v;
    };
    quint64 h = static_cast<quint64>(n) * 0x9E3779B97F4A7C15ull;
    if (n > 0) {
        h = (h ^ run(0)) * 0xFF51AFD7ED558CCDull;
        // For 14 units the runs start at 0, 10 and 5. With four units or fewer all three start at
        // 0 and the length tells padded keys apart.
        h = (h ^ run(n > 4 ? n - 4 : 0)) * 0xC4CEB9FE1A85EC53ull;
        h = (h ^ run(n > 8 ? n / 2 - 2 : 0)) * 0xFF51AFD7ED558CCDull;
        // The table index comes from the low bits, while the multiplications gather their mixing
        // in the high ones, so the high half is folded down.
        h ^= h >> 32;
    }
    return static_cast<size_t>(h);
}

const char* kindName(ThemeEntry::Kind kind)
{
    switch (kind) {
    case ThemeEntry::Kind::Brush:
        return "brush";
    case ThemeEntry::Kind::Number:
        return "number";
    case ThemeEntry::Kind::Thickness:
        return "thickness";
    case ThemeEntry::Kind::CornerRadius:
        return "corner radius";
    case ThemeEntry::Kind::FontFamily:
        return "font";
    case ThemeEntry::Kind::Text:
        return "text";
    case ThemeEntry::Kind::Geometry:
        return "geometry";
    }
    // Reached only by a value that is none of the kinds above.
    return "entry";
}

ThemeData readProgramTable()
{
    QFile file(u":/Vexlane/Themes/data/ThemeKeys.txt"_s);
    // Thrown while `instance()` initialises its static, this leaves the registry unbuilt, and the
    // next call tries again.
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(u"The theme table resource is missing"_s);
    const QString text = QString::fromUtf8(file.readAll());
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // The callback picks one family from each list the parser hands it. It holds `fixed` by
    // reference, so it must not outlive this function.
    return ThemeData::parse(text, [&](const QStringList& families) {
        return pickFontFamily(
            families, [](const QString& f) { return QFontDatabase::hasFamily(f); }, fixed);
    });
}

} // namespace

ThemeRegistry::ThemeRegistry(ThemeData data, QObject* parent)
    : QObject(parent), m_data(std::move(data))
{
    // The index keeps pointers into `m_data`, so it is built only after the data has reached its
    // final place.
    buildIndex();
}

void ThemeRegistry::setRootSlots(ThemeVariant variant, std::vector<ThemeSlot> slots)
{
    // Marks each root slot as an alias whatever the caller set, so that `aliasTarget` reports the
    // key of the entry behind it.
    for (ThemeSlot& slot : slots)
        slot.isAlias = true;
    // The assignment frees the slots that the old index still points to, so the rebuild has to
    // follow before any lookup.
    m_root[static_cast<int>(variant)] = std::move(slots);
    buildIndex();
}

// Rebuilds everything from scratch. Sets are visited from the strongest to the weakest, and the
// first slot to supply an entry for a key keeps it.
void ThemeRegistry::buildIndex()
{
    m_table.clear();
    m_keys.clear();
    for (auto& resolved : m_resolved)
        resolved.clear();
    for (auto& slots : m_slots)
        slots.clear();

    // The program's lookup order: resources dictionaries from the last merged to the
    // first, then the base kit's; the first dictionary that has a key wins it.
    std::vector<const ThemeDictionary*> order;
    // With dictionaries A (base), B and C merged in that order, the two passes give C, B, A.
    for (auto it = m_data.dictionaries.rbegin(); it != m_data.dictionaries.rend(); ++it) {
        if (!it->isBase)
            order.push_back(&*it);
    }
    for (auto it = m_data.dictionaries.rbegin(); it != m_data.dictionaries.rend(); ++it) {
        if (it->isBase)
            order.push_back(&*it);
    }

    size_t total = m_root[0].size() + m_root[1].size();
    for (const ThemeDictionary& d : m_data.dictionaries)
        total += d.shared.size() + d.variants[0].size();
    // A power of two, so that `& m_mask` can stand in for a modulo: a total of 100 gives capacity
    // 256 and mask 255. The spare room also matters because a probe for an unknown key ends only
    // at an empty slot.
    size_t capacity = 16;
    while (capacity < 2 * total)
        capacity *= 2;
    m_table.assign(capacity, IndexSlot{});
    m_mask = capacity - 1;

    // A key gets its index in the first variant that has it and keeps it for the other. `m_keys`
    // thus holds Light's keys in search order, followed by those found only in Dark.
    for (ThemeVariant v : kVariants) {
        const int vi = static_cast<int>(v);
        std::vector<const std::vector<ThemeSlot>*> sets{&m_root[vi]};
        for (const ThemeDictionary* d : order) {
            sets.push_back(&d->shared);
            sets.push_back(&d->variants[vi]);
        }
        for (const std::vector<ThemeSlot>* set : sets) {
            for (const ThemeSlot& slot : *set) {
                // Searches the table while it is being filled, which works because its size and
                // mask are already set.
                int index = indexOf(slot.key);
                if (index < 0) {
                    index = static_cast<int>(m_keys.size());
                    m_keys.append(slot.key);
                    const size_t h = hashKey(slot.key);
                    size_t i = h & m_mask;
                    // Linear probing: a taken slot sends the key to the next one, wrapping at the
                    // end. Nothing is ever removed singly, so no gap can cut a chain short.
                    while (m_table[i].index >= 0)
                        i = (i + 1) & m_mask;
                    // The view points into the slot's key, which outlives the index.
                    m_table[i] = {h, QStringView(slot.key), index};
                    // Both variants grow together to keep an index valid in either array; null
                    // stays where a variant lacks the key.
                    for (auto& resolved : m_resolved)
                        resolved.push_back(nullptr);
                    for (auto& slots : m_slots)
                        slots.push_back(nullptr);
                }
                // A filled place belongs to a stronger set, so this slot is shadowed. The slot is
                // kept beside its entry because only the slot knows the alias.
                if (!m_resolved[vi][index]) {
                    m_resolved[vi][index] = slot.entry;
                    m_slots[vi][index] = &slot;
                }
            }
        }
    }
}

ThemeRegistry::~ThemeRegistry() = default;

ThemeRegistry& ThemeRegistry::instance()
{
    static ThemeRegistry registry(readProgramTable());
    return registry;
}

ThemeRegistry* ThemeRegistry::create(QQmlEngine*, QJSEngine*)
{
    ThemeRegistry* registry = &instance();
    // Without this the QML engine would take ownership and could delete an object that has static
    // storage.
    QJSEngine::setObjectOwnership(registry, QJSEngine::CppOwnership);
    return registry;
}

void ThemeRegistry::setVariant(ThemeVariant variant)
{
    // Setting the current variant again emits nothing, so bindings are not evaluated for no
    // change.
    if (!setIfChanged(m_variant, variant))
        return;
    Q_EMIT variantChanged();
}

// Returns the key's place in `m_keys` and in both variants' arrays, or -1.
int ThemeRegistry::indexOf(QStringView key) const
{
    if (m_table.empty())
        return -1;
    const size_t h = hashKey(key);
    for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
        const IndexSlot& slot = m_table[i];
        if (slot.index < 0)
            return -1;
        // The stored hash is compared first, so the key text is read only when the full hashes
        // agree.
        if (slot.hash == h && slot.key == key)
            return slot.index;
    }
}

const ThemeEntry* ThemeRegistry::find(QStringView key, ThemeVariant variant) const
{
    const int index = indexOf(key);
    // Null has two causes: no variant knows the key, or only the other one does.
    return index < 0 ? nullptr : m_resolved[static_cast<int>(variant)][index];
}

QColor ThemeRegistry::color(QStringView key, ThemeVariant variant, QColor fallback) const
{
    const ThemeEntry* e = find(key, variant);
    return e && e->kind == ThemeEntry::Kind::Brush ? e->color : fallback;
}

qreal ThemeRegistry::number(QStringView key, qreal fallback) const
{
    const ThemeEntry* e = find(key);
    // Corner radii keep their value in `number` too, so both kinds are accepted, as in `expect`.
    return e && (e->kind == ThemeEntry::Kind::Number || e->kind == ThemeEntry::Kind::CornerRadius)
               ? e->number
               : fallback;
}

QMarginsF ThemeRegistry::thickness(QStringView key) const
{
    const ThemeEntry* e = find(key);
    return e && e->kind == ThemeEntry::Kind::Thickness ? e->thickness : QMarginsF();
}

QString ThemeRegistry::text(QStringView key, ThemeVariant variant) const
{
    const ThemeEntry* e = find(key, variant);
    return e && e->kind == ThemeEntry::Kind::Text ? e->text : QString();
}

QString ThemeRegistry::fontFamily(QStringView key) const
{
    const ThemeEntry* e = find(key);
    return e && e->kind == ThemeEntry::Kind::FontFamily ? e->text : QString();
}

QString ThemeRegistry::geometry(QStringView key) const
{
    const ThemeEntry* e = find(key);
    return e && e->kind == ThemeEntry::Kind::Geometry ? e->text : QString();
}

QString ThemeRegistry::dictionaryOf(QStringView key, ThemeVariant variant) const
{
    const ThemeEntry* e = find(key, variant);
    // For an alias this names the dictionary of the target entry, since that is the entry the
    // lookup yields.
    return e ? m_data.dictionaries[e->dictionary].name : QString();
}

// The strict lookup behind the QML getters: it returns an entry only if its kind fits, and
// otherwise logs the reason and returns null.
const ThemeEntry* ThemeRegistry::expect(const QString& key, ThemeEntry::Kind kind,
                                        ThemeVariant variant) const
{
    const ThemeEntry* e = find(key, variant);
    if (!e) {
        qCWarning(lcTheme).noquote() << u"Theme: no key \"%1\""_s.arg(key);
        return nullptr;
    }
    // Works one way only: a corner radius may be read as a number, but a number does not pass for
    // a corner radius.
    const bool numeric =
        kind == ThemeEntry::Kind::Number && e->kind == ThemeEntry::Kind::CornerRadius;
    if (e->kind != kind && !numeric) {
        // All three arguments go in with one call, so a "%2" inside the key would not be replaced.
        qCWarning(lcTheme).noquote() << u"Theme: \"%1\" is a %2, not a %3"_s.arg(
            key, QLatin1StringView(kindName(e->kind)), QLatin1StringView(kindName(kind)));
        return nullptr;
    }
    return e;
}

QColor ThemeRegistry::brushIn(const QString& key, ThemeVariant variant) const
{
    const ThemeEntry* e = expect(key, ThemeEntry::Kind::Brush, variant);
    // A miss draws nothing, whereas `color` returns an invalid colour unless given a fallback.
    return e ? e->color : QColor(Qt::transparent);
}

QString ThemeRegistry::textIn(const QString& key, ThemeVariant variant) const
{
    const ThemeEntry* e = expect(key, ThemeEntry::Kind::Text, variant);
    return e ? e->text : QString();
}

qreal ThemeRegistry::numberOf(const QString& key) const
{
    const ThemeEntry* e = expect(key, ThemeEntry::Kind::Number, m_variant);
    return e ? e->number : 0;
}

QString ThemeRegistry::fontOf(const QString& key) const
{
    const ThemeEntry* e = expect(key, ThemeEntry::Kind::FontFamily, m_variant);
    return e ? e->text : QString();
}

QVariantMap ThemeRegistry::thicknessOf(const QString& key) const
{
    const ThemeEntry* e = expect(key, ThemeEntry::Kind::Thickness, m_variant);
    // A miss still yields all four sides, as zeros, so a view can read each without a check.
    const QMarginsF m = e ? e->thickness : QMarginsF();
    return {{u"left"_s, m.left()},
            {u"top"_s, m.top()},
            {u"right"_s, m.right()},
            {u"bottom"_s, m.bottom()}};
}

QString ThemeRegistry::aliasTarget(const QString& key) const
{
    const int index = indexOf(key);
    if (index < 0)
        return {};
    const ThemeSlot* slot = m_slots[static_cast<int>(m_variant)][index];
    // The slot is null when only the other variant has the key.
    return slot && slot->isAlias ? slot->entry->key : QString();
}

QStringList ThemeRegistry::brushKeys() const
{
    QStringList out;
    for (const QString& key : m_keys) {
        // Judged in the current variant, so a key that is a brush only in the other one is left
        // out.
        const ThemeEntry* e = find(key);
        if (e && e->kind == ThemeEntry::Kind::Brush)
            out.append(key);
    }
    return out;
}

} // namespace vexlane
