pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Vexlane.Themes

// A one-line text field with an optional clear button and, for secrets, a reveal button.
// A secret is masked with U+25CF until revealed. Focus and hover borders take the accent
// through the kit's text-box keys.
T.TextField {
    id: control

    /// Masks the text (a password or key) unless revealed.
    property bool password: false
    /// Shows a button that empties the field while it holds text.
    property bool showClearButton: false
    /// Shows a button that reveals and masks a password.
    property bool showRevealButton: false
    /// Whether a masked text is shown in the clear.
    property bool revealed: false
    /// The compact form: 24 high with small text.
    property bool small: false
    /// Blurs the box (a secret of the prediction-market login card) while set; its text
    /// stays in the box and shows sharp as soon as this is cleared.
    property bool hidden: false

    readonly property real _blur: WindowLooks.hiddenTextBlur(hidden, true)
    // The software scene graph draws no shader effects: there the box is drawn from a
    // texture shrunk by the radius instead, which blurs it as well.
    readonly property bool _softwareScene: GraphicsInfo.api === GraphicsInfo.Software

    layer.enabled: _blur > 0
    layer.smooth: true
    layer.effect: _blurEffect
    layer.textureSize: _softwareScene && _blur > 0
                       ? Qt.size(Math.max(1, width / _blur), Math.max(1, height / _blur))
                       : Qt.size(0, 0)

    // The shader blur (TextBoxBlur), made the first time the box blurs where the scene graph
    // draws shaders; the box is its parent, which keeps it.
    property Component _blurEffect: null
    function _makeBlurEffect() {
        if (_blur > 0 && !_softwareScene && !_blurEffect)
            _blurEffect = Qt.createComponent("TextBoxBlur.qml", Component.PreferSynchronous, control)
    }
    onHiddenChanged: _makeBlurEffect()
    Component.onCompleted: _makeBlurEffect()

    readonly property bool _clearShown: showClearButton && text.length > 0 && enabled && !readOnly
    readonly property bool _revealShown: showRevealButton && password

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    leftPadding: 8
    rightPadding: 8 + buttons.width
    topPadding: small ? 2 : 6
    bottomPadding: small ? 2 : 6
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: Theme.number(small ? "FontSizeSmall" : "FontSizeNormal")
    echoMode: password && !revealed ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u25CF"
    color: enabled ? Theme.brush("SemiColorText0") : Theme.brush("SemiColorDisabledText")
    selectionColor: Theme.brush("TextBlockMarkBackground")
    selectedTextColor: Theme.brush("SemiColorText0")
    placeholderTextColor: Theme.brush("SemiColorText3")

    Text {
        id: placeholder
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height
        verticalAlignment: Text.AlignVCenter
        visible: control.length === 0 && !control.preeditText
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: width > 0 ? 4 : 0
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        // A box makes only the buttons it offers.
        Repeater {
            model: control.showClearButton ? 1 : 0

            T.AbstractButton {
                id: clearButton
                visible: control._clearShown
                width: 22
                height: 22
                padding: 4
                focusPolicy: Qt.NoFocus
                onClicked: control.clear()
                contentItem: LineIcon {
                    kind: "X"
                    size: 14
                    color: Theme.brush(clearButton.hovered ? "SemiColorText1" : "SemiColorText2")
                }
            }
        }
        Repeater {
            model: control.showRevealButton ? 1 : 0

            T.AbstractButton {
                id: revealButton
                visible: control._revealShown
                width: 22
                height: 22
                padding: 4
                focusPolicy: Qt.NoFocus
                onClicked: control.revealed = !control.revealed
                contentItem: LineIcon {
                    kind: control.revealed ? "EyeOff" : "Eye"
                    size: 14
                    color: Theme.brush(revealButton.hovered ? "SemiColorText1" : "SemiColorText2")
                }
            }
        }
    }

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: control.small ? 24 : 32
        radius: 3
        color: control.enabled ? Theme.brush("SemiColorBackground2") : Theme.brush("SemiColorDisabledFill")
        border.width: control.activeFocus ? 2 : 1
        border.color: !control.enabled ? Theme.brush("SemiColorDisabledBorder")
                    : control.activeFocus ? Theme.brush("TextBoxFocusBorderBrush")
                    : control.hovered ? Theme.brush("TextBoxBorderedPointeroverBorderBrush")
                    : Theme.brush("SemiColorBorder")
    }
}
