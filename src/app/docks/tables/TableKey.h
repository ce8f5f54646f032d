#pragma once

#include <variant>

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

namespace vexlane {

/// What kind of program object a row stands for, when its key is an object.
enum class TableObjectKind : quint8 {
    Draft, ///< a task draft, by its row id
    Order, ///< a live engine order, by its snapshot key
};

/// An object of the program used as a row key: its kind and its serial within that kind.
struct TableObjectKey {
    TableObjectKind kind = TableObjectKind::Draft;
    quint64 serial = 0;

    friend bool operator==(const TableObjectKey&, const TableObjectKey&) = default;
};

/// The identity of a table row across syncs: a number (task, worker, journal and log ids), a
/// text (property keys, stored orders "h12") or a program object. Keys of different kinds
/// never compare equal: the number 5, the text "5" and a draft with id 5 are three keys.
class TableKey {
public:
    TableKey() = default;
    TableKey(qint64 id) : m_value(id) {}
    TableKey(QString text) : m_value(std::move(text)) {}
    TableKey(TableObjectKey object) : m_value(object) {}

    static TableKey draft(qint64 id) { return TableObjectKey{TableObjectKind::Draft, quint64(id)}; }
    static TableKey order(quint64 key) { return TableObjectKey{TableObjectKind::Order, key}; }

    bool isId() const { return std::holds_alternative<qint64>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    bool isObject() const { return std::holds_alternative<TableObjectKey>(m_value); }
    /// The number, text or object held; only valid for the kind held.
    qint64 id() const { return std::get<qint64>(m_value); }
    const QString& text() const { return std::get<QString>(m_value); }
    TableObjectKey object() const { return std::get<TableObjectKey>(m_value); }

    /// Exchanges the two keys in place. std::swap would move one key through a temporary,
    /// and g++ 12 then cannot follow which alternative that temporary holds: moving a row
    /// of a table (QList::move rotates through std::swap) made it warn that the text's
    /// bytes of a temporary holding a number may be read unset, which cannot happen, as
    /// the variant reads only the alternative it built. Swapping in place leaves no
    /// temporary key to doubt.
    void swap(TableKey& other) noexcept { m_value.swap(other.m_value); }
    friend void swap(TableKey& a, TableKey& b) noexcept { a.swap(b); }

    friend bool operator==(const TableKey&, const TableKey&) = default;
    friend size_t qHash(const TableKey& key, size_t seed = 0) noexcept
    {
        seed = qHashMulti(seed, key.m_value.index());
        switch (key.m_value.index()) {
        case 0:
            return ::qHash(std::get<0>(key.m_value), seed);
        case 1:
            return ::qHash(std::get<1>(key.m_value), seed);
        default: {
            const TableObjectKey& o = std::get<2>(key.m_value);
            return qHashMulti(seed, quint8(o.kind), o.serial);
        }
        }
    }

private:
    std::variant<qint64, QString, TableObjectKey> m_value;
};

} // namespace vexlane

Q_DECLARE_METATYPE(vexlane::TableKey)
