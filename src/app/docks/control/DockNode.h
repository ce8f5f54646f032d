#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app/docks/layout/DockList.h"
#include "app/docks/layout/DockMembers.h"
#include "app/docks/layout/DockWindow.h"
#include "app/docks/layout/DockableBase.h"
#include "app/mvvm/ObjectListModel.h"

class QAbstractListModel;

namespace vexlane {

class DockNode;
class DockSurface;

/// One row of a node's children: the child's node.
struct DockNodeRow {
    DockNode* node = nullptr;
    static QList<ListRole<DockNodeRow>> listRoles();
};

/// The QML face of one object of a dock layout: a dock, a splitter or a panel. Its
/// properties read the object's members and are announced again when the object reports a
/// change; a dock's children follow its list of children as it changes. Made and owned by
/// a DockSurface, one per object. UI thread only.
class DockNode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by DockSurface")
    /// What the object is.
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    /// The model object itself (a panel for the panel's view).
    Q_PROPERTY(QObject* dockable READ dockableObject CONSTANT)
    Q_PROPERTY(QString id READ id NOTIFY idChanged)
    /// The title; empty for none.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    /// The share of its proportional dock; NaN when not set.
    Q_PROPERTY(double proportion READ proportion NOTIFY proportionChanged)
    /// A proportional dock lays its children out side by side; every orientation other
    /// than vertical counts as side by side.
    Q_PROPERTY(bool horizontal READ horizontal NOTIFY orientationChanged)
    Q_PROPERTY(bool canClose READ canClose NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canFloat READ canFloat NOTIFY capabilitiesChanged)
    Q_PROPERTY(bool canDrag READ canDrag NOTIFY capabilitiesChanged)
    /// A dock: it is the active one (its panel shows the accent).
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    /// A dock: the node of its active child; none without one.
    Q_PROPERTY(vexlane::DockNode* activeNode READ activeNode NOTIFY activeNodeChanged)
    /// A dock: the index of its active child among its children; -1 without one.
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeNodeChanged)
    /// A dock: its children, in order (role "node").
    Q_PROPERTY(QAbstractListModel* children READ childrenModel CONSTANT)
    /// A dock: how many children it has.
    Q_PROPERTY(int count READ count NOTIFY childrenChanged)
    /// A dock: its children's titles, in order.
    Q_PROPERTY(QStringList titles READ titles NOTIFY childrenChanged)

public:
    enum class Kind { Root, Proportional, Tool, Document, Splitter, Panel };
    Q_ENUM(Kind)

    DockNode(DockSurface& surface, DockableBase& dockable);
    ~DockNode() override;

    DockableBase& dockable() const { return *m_dockable; }
    QObject* dockableObject() const;
    Kind kind() const { return m_kind; }
    QString id() const;
    QString title() const;
    double proportion() const;
    bool horizontal() const;
    bool canClose() const;
    bool canFloat() const;
    bool canDrag() const;
    bool isActive() const;
    DockNode* activeNode() const;
    int activeIndex() const;
    QAbstractListModel* childrenModel() const;
    int count() const { return m_children.count(); }
    QStringList titles() const;
    /// The child at `index`; none outside the list.
    Q_INVOKABLE vexlane::DockNode* childAt(int index) const;

    /// Starts following the object's list of children, making their nodes.
    void start();
    /// Stops following the object's list (its layout is about to go).
    void detach();

Q_SIGNALS:
    void idChanged();
    void titleChanged();
    void proportionChanged();
    void orientationChanged();
    void capabilitiesChanged();
    void isActiveChanged();
    void activeNodeChanged();
    void childrenChanged();

private:
    void onChanged(DockMember member);
    void follow(DockableList* list);
    void onListChange(DockListChange change, qsizetype index);

    DockSurface& m_surface;
    QPointer<DockableBase> m_dockable;
    Kind m_kind;
    ObjectListModel<DockNodeRow> m_children;
    DockableList* m_list = nullptr;
    int m_listener = 0;
};

/// The QML face of a floating window: its place and size, written back to the layout as
/// the window moves, and the node of the root dock it shows. It is the window's host: the
/// QML window is visible while the host record has presented it.
class DockWindowNode : public QObject, public DockHostWindow {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by DockSurface")
    Q_PROPERTY(double x READ x WRITE setX NOTIFY geometryChanged)
    Q_PROPERTY(double y READ y WRITE setY NOTIFY geometryChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY geometryChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY geometryChanged)
    /// The window's title.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    /// The node of the window's root dock; none when it has none.
    Q_PROPERTY(vexlane::DockNode* root READ root CONSTANT)
    /// Whether the window is shown (present) rather than closed (exit).
    Q_PROPERTY(bool presented READ presented NOTIFY presentedChanged)

public:
    DockWindowNode(DockSurface& surface, DockWindow& window);

    DockWindow& window() const { return *m_window; }
    double x() const;
    void setX(double value);
    double y() const;
    void setY(double value);
    double width() const;
    void setWidth(double value);
    double height() const;
    void setHeight(double value);
    QString title() const;
    DockNode* root() const { return m_root; }
    /// Asks the platform window that shows this one to come to the front.
    void raise() { Q_EMIT raiseRequested(); }
    bool presented() const { return m_presented; }

    void present() override;
    void exit() override;
    DockRect bounds() const override;
    /// The QML window follows the layout's geometry: it is written there.
    void setBounds(const DockRect& bounds) override;
    /// The QML window shows the window's own title.
    void setTitle(const QString&) override {}

Q_SIGNALS:
    void geometryChanged();
    void titleChanged();
    /// The window is wanted in front of the others, with the focus.
    void raiseRequested();
    void presentedChanged();

private:
    void setPresented(bool value);

    QPointer<DockWindow> m_window;
    DockNode* m_root = nullptr;
    bool m_presented = false;
};

} // namespace vexlane
