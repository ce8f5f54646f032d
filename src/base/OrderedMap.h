#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <unordered_map>

#include <QHash>

namespace vexlane {

/// A map that enumerates in insertion order. That order is the contract: a JSON object read
/// into it is written back in its document order, and a catalogue kept in it lists its
/// entries in the order they arrived. Look-up is hashed; removal keeps the order of the
/// remaining entries.
template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    bool empty() const { return m_items.empty(); }
    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    bool contains(const K& key) const { return find(key) != nullptr; }

    V* find(const K& key)
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? nullptr : &m_items[size_t(i)].second;
    }
    const V* find(const K& key) const
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? nullptr : &m_items[size_t(i)].second;
    }

    /// Value for `key`, inserted default-constructed at the end when absent.
    V& operator[](const K& key)
    {
        const qsizetype i = indexOf(key);
        if (i >= 0)
            return m_items[size_t(i)].second;
        m_index.emplace(key, m_items.size());
        m_items.emplace_back(key, V{});
        return m_items.back().second;
    }

    /// Inserts or replaces; a replaced key keeps its place.
    void insert(const K& key, V value) { (*this)[key] = std::move(value); }

    /// Adds only when absent; returns false when the key was already there.
    bool tryAdd(const K& key, V value)
    {
        if (indexOf(key) >= 0)
            return false;
        m_index.emplace(key, m_items.size());
        m_items.emplace_back(key, std::move(value));
        return true;
    }

    bool remove(const K& key)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return false;
        m_index.erase(key);
        m_items.erase(m_items.begin() + i);
        for (size_t j = size_t(i); j < m_items.size(); ++j)
            m_index[m_items[j].first] = j;
        return true;
    }

    void clear()
    {
        m_items.clear();
        m_index.clear();
    }

    std::vector<K> keys() const
    {
        std::vector<K> out;
        out.reserve(m_items.size());
        for (const auto& [k, v] : m_items)
            out.push_back(k);
        return out;
    }

private:
    qsizetype indexOf(const K& key) const
    {
        const auto it = m_index.find(key);
        return it == m_index.end() ? -1 : qsizetype(it->second);
    }

    std::vector<value_type> m_items;
    std::unordered_map<K, size_t, Hash, Eq> m_index;
};

/// A set that enumerates in insertion order.
template <typename K, typename Eq = std::equal_to<K>>
class OrderedSet {
public:
    using const_iterator = typename std::vector<K>::const_iterator;
    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    bool contains(const K& k) const
    {
        Eq eq;
        return std::any_of(m_items.begin(), m_items.end(), [&](const K& x) { return eq(x, k); });
    }
    /// Adds when absent; returns true when added.
    bool add(const K& k)
    {
        if (contains(k))
            return false;
        m_items.push_back(k);
        return true;
    }
    bool remove(const K& k)
    {
        Eq eq;
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const K& x) { return eq(x, k); });
        if (it == m_items.end())
            return false;
        m_items.erase(it);
        return true;
    }
    void clear() { m_items.clear(); }
    const std::vector<K>& values() const { return m_items; }

private:
    std::vector<K> m_items;
};

} // namespace vexlane
