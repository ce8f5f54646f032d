pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes
import Vexlane.App

// The drop-down button of a filter menu: the current entry's icon in the warning colour and
// its label on one line; a click opens the menu under it, left edges aligned. In the menu
// the current entry is marked by its icon turning to the warning colour.
T.Button {
    id: control

    /// The menu shown.
    required property FilterItems filters
    /// The menu, for the view that places the button.
    readonly property alias menu: filterMenu
    /// The size of the current entry's icon.
    property real iconSize: 16
    /// How wide the current entry's label may grow before it is cut with an ellipsis.
    property real nameWidth: 160
    // What the current entry's icon and the chevron take beside the label, with their gaps.
    readonly property real _iconWidth: control.filters.icon !== "" ? control.iconSize
                                                                     + control.spacing : 0
    readonly property real _chevronWidth: control.spacing + 12
    // Everything whole: the label measured apart from the label item, whose width follows
    // the button's.
    readonly property real _wholeWidth: Math.ceil(Math.min(nameMetrics.advanceWidth,
                                                           control.nameWidth))
                                        + control._iconWidth + control._chevronWidth
                                        + leftPadding + rightPadding
    // A button given less than it asks for drops the icon, then the chevron, before it cuts
    // the label.
    readonly property bool _showsIcon: control.filters.icon !== ""
                                       && control.width >= control._wholeWidth - 0.5
    readonly property bool _showsChevron: control.width >= control._wholeWidth
                                                           - control._iconWidth - 0.5

    implicitWidth: control._wholeWidth
    implicitHeight: 28
    leftPadding: 8
    rightPadding: 6
    spacing: 6
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    font.pixelSize: Theme.number("FontSizeSmall")

    TextMetrics {
        id: nameMetrics
        font: control.font
        text: control.filters.name
    }

    contentItem: Row {
        spacing: control.spacing

        LineIcon {
            objectName: "CurrentIcon"
            anchors.verticalCenter: parent.verticalCenter
            visible: control._showsIcon
            kind: control.filters.icon
            size: control.iconSize
            strokeWidth: 1.5
            color: Theme.brush("SemiColorWarning")
        }
        // Cut with an ellipsis where the button is narrower than its label: the label never
        // runs past the button onto its neighbours.
        TextBlock {
            id: currentName
            objectName: "CurrentName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, control.nameWidth,
                                        control.availableWidth
                                        - (control._showsChevron ? control._chevronWidth : 0)
                                        - (control._showsIcon ? control._iconWidth : 0)))
            text: control.filters.name
            font: control.font
            maximumLineCount: 1
        }
        LineIcon {
            objectName: "Chevron"
            anchors.verticalCenter: parent.verticalCenter
            visible: control._showsChevron
            kind: "ChevronDown"
            size: 12
            color: Theme.brush("SemiColorText2")
        }
    }

    background: Rectangle {
        radius: 3
        color: control.down ? Theme.brush("SemiColorFill1")
             : control.hovered || filterMenu.visible ? Theme.brush("SemiColorFill0")
             : "transparent"
    }

    onClicked: filterMenu.popup(control, 0, control.height)

    Menu {
        id: filterMenu
        objectName: "FilterMenu"

        Instantiator {
            model: control.filters.items
            delegate: MenuItem {
                id: entry
                required property FilterItem item

                objectName: "FilterEntry"
                leftPadding: 32
                text: entry.item.name
                indicator: Item {
                    x: 9
                    y: (entry.height - height) / 2
                    implicitWidth: 16
                    implicitHeight: 16

                    LineIcon {
                        anchors.fill: parent
                        visible: !entry.item.isSelected
                        kind: entry.item.icon
                        size: 16
                        strokeWidth: 1.5
                        color: Theme.brush("SemiColorText0")
                    }
                    LineIcon {
                        objectName: "SelectedIcon"
                        anchors.fill: parent
                        visible: entry.item.isSelected
                        kind: entry.item.icon
                        size: 16
                        strokeWidth: 1.5
                        color: Theme.brush("SemiColorWarning")
                    }
                }
                onTriggered: entry.item.setCommand.execute(entry.item.type)
            }
            onObjectAdded: (index, object) => filterMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => filterMenu.removeItem(object)
        }
    }
}
