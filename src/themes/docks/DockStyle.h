#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "themes/ThemeData.h"
#include "themes/docks/DockLook.h"

class QQmlEngine;
class QJSEngine;

namespace vexlane {

/// The docking controls' looks for QML (DockStyle.toolChrome(active, pinned, tabbed)): each call
/// hands back the look its state gives. Colours come as theme keys; `brush` turns one into
/// the colour of a variant, an empty key into transparent.
class DockStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DockStyle(QObject* parent = nullptr);

    Q_INVOKABLE vexlane::ToolChromeLook toolChrome(bool active, bool pinned, bool tabbed) const;
    Q_INVOKABLE vexlane::ChromeButtonLook chromeButton(vexlane::DockChromeButton button,
                                                       bool hovered, bool pressed) const;
    Q_INVOKABLE vexlane::DocumentPanelLook documentPanel(bool active) const;
    Q_INVOKABLE vexlane::DockTabLook documentTab(bool selected, bool panelActive,
                                                 bool hovered) const;
    Q_INVOKABLE vexlane::DockTabLook toolTab(bool selected, bool panelActive, bool hovered) const;
    Q_INVOKABLE vexlane::ToolTabStripLook toolTabStrip(bool panelActive) const;
    Q_INVOKABLE vexlane::DockTabLook pinnedTab(vexlane::DockEdge edge, bool hovered) const;
    Q_INVOKABLE vexlane::DockSplitterLook splitter() const;

    /// The colour of brush `key` in `variant`; transparent for an empty key. An unknown key
    /// logs a warning, as the theme's own look-ups do.
    Q_INVOKABLE QColor brush(const QString& key, vexlane::ThemeVariant variant) const;
};

} // namespace vexlane
