#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include <QList>

namespace vexlane {

class DockableBase;
class DockWindow;

/// What a list of the docking model tells its listeners after each change.
enum class DockListChange { Inserted, Removed };

/// An ordered list of docking-model objects with an identity of its own: two members that
/// hold the same list share it, and the layout file keeps that sharing. The list refers to
/// its entries and owns none of them (their layout does).
///
/// Every insertion and removal is reported to the listeners, one entry at a time and in
/// order, with the index the entry had (removed) or now has (inserted). A list made with
/// its items reports nothing.
template <typename T> class DockList {
public:
    using Listener = std::function<void(DockListChange change, qsizetype index)>;

    DockList() = default;
    explicit DockList(QList<T*> items) : m_items(std::move(items)) {}
    DockList(const DockList&) = delete;
    DockList& operator=(const DockList&) = delete;

    qsizetype size() const noexcept { return m_items.size(); }
    bool isEmpty() const noexcept { return m_items.isEmpty(); }
    T* at(qsizetype i) const { return m_items.at(i); }
    qsizetype indexOf(const T* item) const { return m_items.indexOf(item); }
    bool contains(const T* item) const { return m_items.contains(item); }
    void append(T* item) { insert(m_items.size(), item); }
    void insert(qsizetype i, T* item)
    {
        m_items.insert(i, item);
        report(DockListChange::Inserted, i);
    }
    void removeAt(qsizetype i)
    {
        m_items.removeAt(i);
        report(DockListChange::Removed, i);
    }
    /// Removes `item` when the list holds it; whether it did.
    bool removeOne(const T* item)
    {
        const qsizetype i = m_items.indexOf(item);
        if (i < 0)
            return false;
        removeAt(i);
        return true;
    }
    const QList<T*>& items() const noexcept { return m_items; }

    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

    /// Adds a listener; the returned number removes it again.
    int listen(Listener listener)
    {
        m_listeners.push_back({++m_lastListener, std::move(listener)});
        return m_lastListener;
    }
    void unlisten(int id)
    {
        std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
    }

private:
    struct Entry {
        int id;
        Listener listener;
    };

    void report(DockListChange change, qsizetype index)
    {
        if (m_listeners.empty())
            return;
        // A listener may add or remove listeners: call those present now, by id.
        const std::vector<Entry> listeners = m_listeners;
        for (const Entry& e : listeners) {
            if (std::any_of(m_listeners.begin(), m_listeners.end(),
                            [&](const Entry& live) { return live.id == e.id; }))
                e.listener(change, index);
        }
    }

    QList<T*> m_items;
    std::vector<Entry> m_listeners;
    int m_lastListener = 0;
};

using DockableList = DockList<DockableBase>;
using DockWindowList = DockList<DockWindow>;

} // namespace vexlane
