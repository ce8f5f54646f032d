#pragma once

#include <QList>
#include <QVariant>

namespace vexlane {

class DockableBase;
class DockBase;

/// The navigation record of one dock: the children it showed before its active one (the
/// back history, most recent last) and those it went back from (the forward history).
/// Activating a child through the layout records the one it replaces and forgets the
/// forward history; going back and forward move the active child between the two. Only
/// children the dock still shows are returned to: entries the dock no longer lists are
/// dropped when met, and a closed child is forgotten at once.
class DockNavigation {
public:
    /// Entries kept in each history; the oldest go first.
    static constexpr qsizetype kMaxEntries = 64;

    explicit DockNavigation(DockBase& dock) : m_dock(dock) {}
    DockNavigation(const DockNavigation&) = delete;
    DockNavigation& operator=(const DockNavigation&) = delete;

    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }
    const QList<DockableBase*>& backHistory() const { return m_back; }
    const QList<DockableBase*>& forwardHistory() const { return m_forward; }

    /// Makes `dockable` the dock's active child; a different active child it replaces goes
    /// into the back history and the forward history is forgotten.
    void activate(DockableBase* dockable);
    /// Activates the child that `target` names, a dockable or the id text of one, when the
    /// dock shows it. Whether the active child changed.
    bool navigate(const QVariant& target);
    /// Returns to the last child of the back history the dock still shows; the one left goes
    /// into the forward history. Whether the active child changed.
    bool goBack();
    /// Returns to the last child of the forward history the dock still shows; the one left
    /// goes into the back history. Whether the active child changed.
    bool goForward();
    /// Whether close() can run: the dock has a factory and its active child is a closable
    /// panel (not a dock).
    bool canClose() const;
    /// Closes the active child through the dock's factory and returns to the child shown
    /// before it. Whether a child was closed.
    bool close();
    /// Drops every entry of `dockable` from both histories (it left the dock).
    void forget(const DockableBase* dockable);

    /// Of a root dock: shows every floating window of its Windows through the window's host
    /// record. How many are shown.
    int showWindows();
    /// Of a root dock: stores where each floating window of its Windows is, then closes it;
    /// the windows stay in the layout.
    void exitWindows();

private:
    bool step(QList<DockableBase*>& from, QList<DockableBase*>& to);
    bool shows(const DockableBase* dockable) const;
    void push(QList<DockableBase*>& history, DockableBase* dockable);
    void historyChanged();

    DockBase& m_dock;
    QList<DockableBase*> m_back;
    QList<DockableBase*> m_forward;
};

} // namespace vexlane
