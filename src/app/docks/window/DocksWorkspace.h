#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/docks/control/DockSurface.h"
#include "app/docks/layout/LayoutStore.h"
#include "base/Logger.h"

namespace vexlane {

class DockLayout;
class DockableBase;
class DocksFactory;
class DocksViewModel;

/// What the workspace window shows and does: the workspace model, the dock layout in its
/// dock surface, the toolbar's panel buttons and layout reset, and the layout kept between
/// sessions. It is the window's view model: made first, it loads the stored layout (the
/// default one when there is none or it cannot be used) and attaches its panels to the live
/// tables; when the window has closed, close() saves the layout, then disposes the model.
/// UI thread only.
class DocksWorkspace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the workspace window")
    /// The workspace model behind the panels, the toolbar and the status strip.
    Q_PROPERTY(vexlane::DocksViewModel* model READ model CONSTANT)
    /// The layout shown, with its operations; another one after a reset.
    Q_PROPERTY(vexlane::DockSurface* surface READ surface NOTIFY surfaceChanged)

public:
    explicit DocksWorkspace(std::unique_ptr<DocksViewModel> model, QObject* parent = nullptr);
    ~DocksWorkspace() override;

    DocksViewModel* model() const { return m_model.get(); }
    DockSurface* surface() const { return m_surface; }
    DocksFactory& factory() const { return *m_factory; }
    /// The layout shown now.
    DockLayout& layout() const { return *m_layout; }

    /// Brings the panel `id` to the front of its dock, and the floating window that holds
    /// it to the front of the screen; a panel that is not in the layout is made, and one
    /// only in the hidden list taken from it, and docked: the chart in the first document
    /// dock, any other panel in the dock "BottomDock", else the first tool dock. With no
    /// dock to take it, the layout is reset. An id that names none of the workspace's
    /// panels does nothing.
    Q_INVOKABLE void openPanel(const QString& id);
    /// Shows the default layout and deletes the stored one.
    Q_INVOKABLE void resetLayout();
    /// The window has closed: the layout is saved (a failure is logged), then the model is
    /// disposed. Once only.
    void close();

Q_SIGNALS:
    void surfaceChanged();

private:
    /// Initialises `layout` with the factory and shows it.
    void show(std::shared_ptr<DockLayout> layout);
    /// Takes `panel` out of the hidden lists of the layout's roots; whether one held it.
    bool unhide(DockableBase* panel);
    /// Asks the floating window whose layout holds `panel`, if any, to come to the front.
    void raiseWindowOf(DockableBase* panel);

    Logger m_log{QStringLiteral("Bot")};
    LayoutStore m_store;
    std::unique_ptr<DocksViewModel> m_model;
    std::shared_ptr<DocksFactory> m_factory;
    std::shared_ptr<DockLayout> m_layout;
    /// Owned (child); the surface shown before a reset goes on the next turn of the event
    /// loop, once the views have let go of it.
    QPointer<DockSurface> m_surface;
    bool m_closed = false;
};

} // namespace vexlane
