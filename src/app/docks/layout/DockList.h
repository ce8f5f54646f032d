#pragma once

#include <QList>

namespace vexlane {

class DockableBase;
class DockWindow;

/// An ordered list of docking-model objects with an identity of its own: two members that
/// hold the same list share it, and the layout file keeps that sharing. The list refers to
/// its entries and owns none of them (their layout does).
template <typename T> class DockList {
public:
    DockList() = default;
    explicit DockList(QList<T*> items) : m_items(std::move(items)) {}
    DockList(const DockList&) = delete;
    DockList& operator=(const DockList&) = delete;

    qsizetype size() const noexcept { return m_items.size(); }
    bool isEmpty() const noexcept { return m_items.isEmpty(); }
    T* at(qsizetype i) const { return m_items.at(i); }
    qsizetype indexOf(const T* item) const { return m_items.indexOf(item); }
    bool contains(const T* item) const { return m_items.contains(item); }
    void append(T* item) { m_items.append(item); }
    void insert(qsizetype i, T* item) { m_items.insert(i, item); }
    void removeAt(qsizetype i) { m_items.removeAt(i); }
    const QList<T*>& items() const noexcept { return m_items; }

    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    QList<T*> m_items;
};

using DockableList = DockList<DockableBase>;
using DockWindowList = DockList<DockWindow>;

} // namespace vexlane
