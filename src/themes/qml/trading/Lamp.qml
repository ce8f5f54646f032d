pragma ComponentBehavior: Bound

import QtQuick
import Vexlane.Themes

// The small round status lamp of a ladder tab: dimmed grey while off, full green while on;
// it fades between the two over 0.18 s while its colour changes at once. A busy market
// relights it five times a second, so the fade moves in a few steps on a plain timer
// rather than as an animation, which would draw the whole window at the display's rate.
Rectangle {
    id: control

    property bool lit: false

    readonly property tradingLook _look: TradingStyle.lamp(lit)

    implicitWidth: 8
    implicitHeight: 8
    radius: width / 2
    color: TradingStyle.brush(_look.background, ThemeRegistry.variant)
    opacity: fade.value

    StepFade {
        id: fade
        durationMs: TradingStyle.lampFadeMs()
        target: control._look.opacity
    }
}
