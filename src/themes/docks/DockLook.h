#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vexlane {

/// Kept in a namespace of its own so that Qt and QML know the enums (QML: DockEnums.Bottom).
inline namespace DockEnums {
Q_NAMESPACE
QML_NAMED_ELEMENT(DockEnums)
/// The window edge a tool is pinned to.
enum class DockEdge { Left = 0, Top = 1, Right = 2, Bottom = 3 };
Q_ENUM_NS(DockEdge)
/// The buttons of a tool panel's title bar.
enum class DockChromeButton { Pin = 0, Close = 1, Menu = 2, Float = 3 };
Q_ENUM_NS(DockChromeButton)
} // namespace DockEnums

/// Four lengths, one per side: a border's thickness, a padding or a margin.
struct DockEdges {
    Q_GADGET
    QML_VALUE_TYPE(dockEdges)
    Q_PROPERTY(qreal left MEMBER left)
    Q_PROPERTY(qreal top MEMBER top)
    Q_PROPERTY(qreal right MEMBER right)
    Q_PROPERTY(qreal bottom MEMBER bottom)

public:
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;

    bool operator==(const DockEdges&) const = default;
};

/// Four corner radii, clockwise from the top-left corner.
struct DockCorners {
    Q_GADGET
    QML_VALUE_TYPE(dockCorners)
    Q_PROPERTY(qreal topLeft MEMBER topLeft)
    Q_PROPERTY(qreal topRight MEMBER topRight)
    Q_PROPERTY(qreal bottomRight MEMBER bottomRight)
    Q_PROPERTY(qreal bottomLeft MEMBER bottomLeft)

public:
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;

    bool operator==(const DockCorners&) const = default;
};

// The looks below name colours by theme key; an empty key is no colour at all (a
// transparent ground or border, an icon drawn without fill).

/// A tool panel: its title bar (the chrome), the title bar's icons and the panel's body.
struct ToolChromeLook {
    Q_GADGET
    QML_VALUE_TYPE(toolChromeLook)
    Q_PROPERTY(QString border MEMBER border)
    Q_PROPERTY(QString headerBackground MEMBER headerBackground)
    Q_PROPERTY(vexlane::DockEdges headerBorder MEMBER headerBorder)
    Q_PROPERTY(vexlane::DockCorners headerCorners MEMBER headerCorners)
    Q_PROPERTY(QString gripBackground MEMBER gripBackground)
    Q_PROPERTY(QString titleForeground MEMBER titleForeground)
    Q_PROPERTY(QString iconStroke MEMBER iconStroke)
    Q_PROPERTY(qreal iconStrokeThickness MEMBER iconStrokeThickness)
    Q_PROPERTY(QString pinFill MEMBER pinFill)
    Q_PROPERTY(qreal pinStrokeThickness MEMBER pinStrokeThickness)
    Q_PROPERTY(QString pinGeometry MEMBER pinGeometry)
    Q_PROPERTY(QString bodyBackground MEMBER bodyBackground)
    Q_PROPERTY(vexlane::DockEdges bodyBorder MEMBER bodyBorder)
    Q_PROPERTY(vexlane::DockCorners bodyCorners MEMBER bodyCorners)
    Q_PROPERTY(bool menuButtonVisible MEMBER menuButtonVisible)
    Q_PROPERTY(bool hasToolMenu MEMBER hasToolMenu)

public:
    QString border;            // title part, body and tab strip of the panel
    QString headerBackground;  // title part
    DockEdges headerBorder;    // no bottom side: the body continues it
    DockCorners headerCorners; // rounded top
    QString gripBackground;    // the drag grip behind the title
    QString titleForeground;
    QString iconStroke; // every line icon of the title bar
    qreal iconStrokeThickness = 0;
    QString pinFill; // empty: the pin is drawn as an outline only
    qreal pinStrokeThickness = 0;
    QString pinGeometry;
    QString bodyBackground;
    DockEdges bodyBorder;
    DockCorners bodyCorners;
    bool menuButtonVisible = false;
    bool hasToolMenu = false; // the title bar's context menu
};

/// One button of a tool panel's title bar.
struct ChromeButtonLook {
    Q_GADGET
    QML_VALUE_TYPE(chromeButtonLook)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal height MEMBER height)
    Q_PROPERTY(vexlane::DockEdges padding MEMBER padding)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(QString background MEMBER background)
    Q_PROPERTY(QString geometry MEMBER geometry)
    Q_PROPERTY(bool visible MEMBER visible)

public:
    qreal width = 0;
    qreal height = 0;
    DockEdges padding;
    qreal radius = 0;
    QString background;
    QString geometry; // the icon's outline key
    bool visible = true;
};

/// A document panel: the frame around the selected document, below its tab strip.
struct DocumentPanelLook {
    Q_GADGET
    QML_VALUE_TYPE(documentPanelLook)
    Q_PROPERTY(QString border MEMBER border)
    Q_PROPERTY(vexlane::DockEdges borderThickness MEMBER borderThickness)
    Q_PROPERTY(vexlane::DockCorners corners MEMBER corners)
    Q_PROPERTY(vexlane::DockEdges margin MEMBER margin)
    Q_PROPERTY(QString background MEMBER background)
    Q_PROPERTY(QString tabStripBackground MEMBER tabStripBackground)
    Q_PROPERTY(int tabStripZ MEMBER tabStripZ)

public:
    QString border;
    DockEdges borderThickness;
    DockCorners corners;
    DockEdges margin; // a top of -1 tucks the frame under the tabs
    QString background;
    QString tabStripBackground;
    int tabStripZ = 0; // the tabs are drawn over the frame
};

/// A tab: a document tab, a tool tab below a tool panel, or a pinned tool along an edge.
struct DockTabLook {
    Q_GADGET
    QML_VALUE_TYPE(dockTabLook)
    Q_PROPERTY(QString background MEMBER background)
    Q_PROPERTY(QString border MEMBER border)
    Q_PROPERTY(vexlane::DockEdges borderThickness MEMBER borderThickness)
    Q_PROPERTY(vexlane::DockCorners corners MEMBER corners)
    Q_PROPERTY(vexlane::DockEdges margin MEMBER margin)
    Q_PROPERTY(vexlane::DockEdges padding MEMBER padding)
    Q_PROPERTY(QString foreground MEMBER foreground)
    Q_PROPERTY(int fontWeight MEMBER fontWeight)
    Q_PROPERTY(QString closeForeground MEMBER closeForeground)
    Q_PROPERTY(QString closeHoverBackground MEMBER closeHoverBackground)
    Q_PROPERTY(qreal rotation MEMBER rotation)
    Q_PROPERTY(QString indicator MEMBER indicator)
    Q_PROPERTY(bool hasContextMenu MEMBER hasContextMenu)

public:
    QString background;
    QString border;
    DockEdges borderThickness;
    DockCorners corners;
    DockEdges margin;
    DockEdges padding;
    QString foreground;
    int fontWeight = 400;
    QString closeForeground;      // document tabs: the close cross
    QString closeHoverBackground; // document tabs: the close button under the pointer
    qreal rotation = 0;           // degrees, clockwise; the tab's box turns with it
    QString indicator;            // the selected-tab mark
    bool hasContextMenu = false;
};

/// The strip of tool tabs below a tool panel: the lines left and right of the selected tab.
struct ToolTabStripLook {
    Q_GADGET
    QML_VALUE_TYPE(toolTabStripLook)
    Q_PROPERTY(QString fillBorder MEMBER fillBorder)
    Q_PROPERTY(vexlane::DockEdges fillBorderThickness MEMBER fillBorderThickness)

public:
    QString fillBorder;
    DockEdges fillBorderThickness;
};

/// The bar between two panels.
struct DockSplitterLook {
    Q_GADGET
    QML_VALUE_TYPE(dockSplitterLook)
    Q_PROPERTY(qreal thickness MEMBER thickness)
    Q_PROPERTY(QString background MEMBER background)

public:
    qreal thickness = 0;
    QString background;
};

/// A tool panel's chrome while it is (not) the active panel and (not) pinned to an edge.
/// With tool tabs below (`tabbed`) the tab strip closes the frame; without, the body does,
/// with a bottom line and rounded bottom corners.
ToolChromeLook toolChromeLook(bool active, bool pinned, bool tabbed);
/// A title-bar button in its pointer state.
ChromeButtonLook chromeButtonLook(DockChromeButton button, bool hovered, bool pressed);
/// A document panel while it is (not) the active one.
DocumentPanelLook documentPanelLook(bool active);
/// A document tab: selected or not, in the active panel or not, under the pointer or not.
DockTabLook documentTabLook(bool selected, bool panelActive, bool hovered);
/// A tool tab below a tool panel.
DockTabLook toolTabLook(bool selected, bool panelActive, bool hovered);
/// The tool tab strip of a tool panel.
ToolTabStripLook toolTabStripLook(bool panelActive);
/// A tool tab pinned to `edge` of the window.
DockTabLook pinnedTabLook(DockEdge edge, bool hovered);
/// The splitter between panels.
DockSplitterLook dockSplitterLook();

} // namespace vexlane
