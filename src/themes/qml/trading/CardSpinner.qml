pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vexlane.Themes

// The two step buttons beside a card figure, stacked in a panel 13 wide.
Column {
    id: control

    /// The card the buttons sit on.
    property OrderCard card

    signal increase()
    signal decrease()

    width: 13
    Layout.preferredWidth: 13
    Layout.alignment: Qt.AlignVCenter

    CardSpin {
        width: parent.width
        card: control.card
        up: true
        onClicked: control.increase()
    }
    CardSpin {
        width: parent.width
        card: control.card
        up: false
        onClicked: control.decrease()
    }
}
