pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes
import Vexlane.App

// The order cards over the window ground, as a ladder's orders strip and the depth grid
// show them: drafts, working orders in each state, fills closed and open, and a grid draft.
// The view models come from the screen's set-up.
Rectangle {
    id: page

    required property OrderModel backDraft
    /// A lay draft whose stake box holds text that is no number.
    required property OrderModel layDraft
    required property OwnOrderViewModel working
    required property OwnOrderViewModel mirror
    required property OwnOrderViewModel waiting
    required property OwnOrderViewModel unaccepted
    required property TradeViewModel fillClosed
    required property TradeViewModel fillOpen
    required property DraftOrderViewModel gridDraft

    implicitWidth: 720
    implicitHeight: 330
    color: Theme.brush("WindowDefaultBackground")

    component Caption: TextBlock {
        role: "Secondary"
        font.pixelSize: Theme.number("FontSizeSmall")
    }

    Row {
        x: 16
        y: 14
        spacing: 24

        Column {
            width: 250
            spacing: 3

            Caption {
                text: "Drafts"
            }
            OrderView {
                width: parent.width
                viewModel: page.backDraft
            }
            OrderView {
                width: parent.width
                viewModel: page.layDraft
            }
            Caption {
                text: "Working, mirror, waiting, unaccepted"
            }
            OwnOrderView {
                width: parent.width
                viewModel: page.working
            }
            OwnOrderView {
                width: parent.width
                viewModel: page.mirror
            }
            OwnOrderView {
                width: parent.width
                viewModel: page.waiting
            }
            OwnOrderView {
                width: parent.width
                viewModel: page.unaccepted
            }
        }
        Column {
            width: 400
            spacing: 3

            Caption {
                text: "Fills"
            }
            TradeView {
                width: 180
                viewModel: page.fillClosed
            }
            TradeView {
                width: 180
                viewModel: page.fillOpen
            }
            Caption {
                text: "Grid draft"
            }
            DraftOrderView {
                width: parent.width
                viewModel: page.gridDraft
                canKeepInPlay: true
            }
        }
    }
}
