pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes
import Vexlane.App

// What the sections of the Orders tab share: the band at the top (its content given by the
// section), the search box while it is shown, the thin busy strip, the line that says the
// last read failed, and the tree of rows with the empty text over it. Each row is drawn by
// the file of its kind; a double tap on a row (not on its buttons) opens its market, in the
// depth grid when Alt is held. While the section is on screen its model follows the
// portfolio.
Rectangle {
    id: frame

    /// The section's model.
    required property OrdersSection section
    /// What the band shows (the items declared inside a section view go there).
    default property alias bandContent: bandSlot.data
    /// Whether the band has something to show: a band with nothing in it takes no room,
    /// so it never reads as a box waiting for content.
    property bool bandShown: true
    /// The text shown while the section has no rows.
    property string emptyText
    /// The row file of each row kind (an OrdersRowKind number), relative to this file.
    property var rowFiles: ({})

    color: Theme.brush("WindowDefaultBackground")

    // Listening to the portfolio follows whether the section is on screen (the model may
    // already be gone while the page is torn down).
    function follow() {
        if (!frame.section)
            return
        if (frame.visible)
            frame.section.attach()
        else
            frame.section.detach()
    }
    onVisibleChanged: frame.follow()
    // The first look waits a turn: a section loaded into a hidden place may be hidden only
    // once its holder has finished loading, and a hidden section must not read.
    Component.onCompleted: Qt.callLater(frame.follow)
    Component.onDestruction: {
        if (frame.section)
            frame.section.detach()
    }

    // A band the width of the tab on the card ground.
    component Band: Rectangle {
        Layout.fillWidth: true
        color: Theme.brush("Card.Background")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Band {
            objectName: "SectionBand"
            Layout.preferredHeight: 36
            visible: frame.bandShown

            Item {
                id: bandSlot
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.topMargin: 2
                anchors.bottomMargin: 2
            }
        }

        Band {
            objectName: "SearchBar"
            Layout.preferredHeight: 30
            visible: frame.section.showSearch

            SearchField {
                id: searchField
                objectName: "SearchField"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                small: true
                insideMarketsPanel: false
                placeholderText: Loc.t("Common_Search")
                text: frame.section.search
                onTextChanged: frame.section.search = searchField.text
            }
        }

        // The busy strip keeps its 4 pixels while it is hidden.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 4

            ProgressBar {
                objectName: "BusyBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 2
                indeterminate: true
                visible: frame.section.isLoading
            }
        }

        // The last read of the section's part failed: the rows are those of the read before.
        Band {
            objectName: "ReadFailure"
            Layout.preferredHeight: 26
            visible: frame.section.readFailure !== ""

            TextBlock {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                role: "Warning"
                text: frame.section.readFailure
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: tree
                objectName: "OrdersTree"
                anchors.fill: parent
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: frame.section.items

                delegate: Item {
                    id: slot

                    // A row of the section, or a line an exchange's row shows under it.
                    required property TreeNode node
                    required property int depth

                    width: ListView.view.width
                    implicitHeight: rowLoader.item ? rowLoader.item.implicitHeight : 40
                    height: implicitHeight
                    // A row that leaves the tree lives on until this delegate has gone.
                    Component.onCompleted: slot.node.hold(slot)

                    TreeRowBackground {
                        anchors.fill: parent
                        hovered: hover.hovered
                    }

                    HoverHandler {
                        id: hover
                    }

                    RowTapArea {
                        row: line
                        onDoubleTapped: alt => frame.section.open(slot.node, !alt)
                    }

                    Item {
                        id: line
                        anchors.fill: parent
                        anchors.leftMargin: 4 + slot.depth * 12

                        // Rows with rows below them fold; the tree and the row share the
                        // row's open state. The expander stands beside the row's head line
                        // (a row with lines of its own under its titles names its height).
                        TreeExpander {
                            id: expander
                            objectName: "Expander"
                            readonly property real headHeight: rowLoader.item
                                && rowLoader.item["headHeight"] !== undefined
                                ? rowLoader.item["headHeight"] : line.height
                            anchors.left: parent.left
                            y: Math.round((expander.headHeight - expander.height) / 2)
                            width: visible ? 16 : 0
                            visible: slot.node.hasChildren
                            insideMarketsPanel: false
                            expanded: slot.node.isExpanded
                            onClicked: slot.node.isExpanded = !slot.node.isExpanded
                        }

                        Loader {
                            id: rowLoader
                            anchors.left: expander.right
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            Component.onCompleted: {
                                // Rows and the lines an exchange shows under them carry the
                                // kind of their file; a node without one is drawn by none.
                                const kind = slot.node["kind"]
                                const file = kind !== undefined ? frame.rowFiles[kind] : undefined
                                if (file)
                                    rowLoader.setSource(file, {
                                        "row": slot.node,
                                        "section": frame.section
                                    })
                            }
                        }
                    }
                }
            }

            TextBlock {
                objectName: "EmptyText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 24)
                visible: frame.section.isEmpty
                role: "Secondary"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: frame.emptyText
            }
        }
    }
}
