import QtQuick
import QtQuick.Controls
import Vesk.Theme
import Vesk.Components
import Vesk.L10n as L10n
import Vesk.Chat.Media

// The image editor over one local picture: the top bar (close, title, reset, rotate, Done),
// the canvas, and the tool bar with its size row. The model does the work; finished(path)
// hands the written file over, closed() leaves without one.
EscDismissible {
    id: root
    objectName: "imageEditView"
    required property string path
    property bool avatarMode: false
    readonly property alias model: editor
    signal finished(string path)
    signal closed()

    autofocusOnShow: true
    onDismissed: editor.close()

    ImageEditModel {
        id: editor
        avatarMode: root.avatarMode
        path: root.path
        onFinished: path => root.finished(path)
        onClosed: root.closed()
        onTextRequested: {
            textField.text = ""
            textDialog.visible = true
            textField.forceActiveFocus()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    component BarButton: Item {
        id: button
        property string icon
        property string label
        signal clicked()
        width: 44
        height: 44
        opacity: enabled ? 1 : 0.4
        Accessible.role: Accessible.Button
        Accessible.name: label
        ToolTip.visible: hover.hovered && label.length > 0
        ToolTip.text: label
        AppIcon {
            anchors.centerIn: parent
            icon: button.icon
            size: 22
            color: "white"
        }
        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: button.clicked() }
    }

    Row {
        id: topBar
        objectName: "imageEditTopBar"
        x: 6
        width: root.width - 12
        height: 50
        spacing: 2
        BarButton {
            objectName: "imageEditClose"
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            label: L10n.Strings.tr("miniAppClose")
            onClicked: editor.close()
        }
        Text {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            width: topBar.width - 44 * (editor.avatarMode ? 2 : 3) - done.width - 16
            text: L10n.Strings.tr(editor.avatarMode ? "imageEditCropAvatar" : "imageEditTitle")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        BarButton {
            objectName: "imageEditReset"
            anchors.verticalCenter: parent.verticalCenter
            icon: "crop"
            label: L10n.Strings.tr("imageEditResetCrop")
            enabled: editor.loadState === ImageEditModel.Ready
            onClicked: editor.resetCrop()
        }
        BarButton {
            objectName: "imageEditRotate"
            anchors.verticalCenter: parent.verticalCenter
            visible: !editor.avatarMode
            icon: "rotate"
            label: L10n.Strings.tr("imageEditRotate")
            enabled: editor.loadState === ImageEditModel.Ready && !editor.processing
            onClicked: editor.rotateRight()
        }
        Text {
            id: done
            objectName: "imageEditDone"
            anchors.verticalCenter: parent.verticalCenter
            enabled: editor.loadState === ImageEditModel.Ready && !editor.processing
            opacity: enabled ? 1 : 0.5
            leftPadding: 8
            rightPadding: 8
            text: L10n.Strings.tr(editor.processing ? "imageEditProcessing" : "addMembersDone")
            textFormat: Text.PlainText
            color: AppTheme.brand
            font.pixelSize: 17
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Button
            Accessible.name: text
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: editor.done() }
        }
    }

    ImageEditCanvas {
        id: canvas
        objectName: "imageEditCanvas"
        model: editor
        y: topBar.height
        width: root.width
        height: Math.max(0, root.height - topBar.height - toolBar.height - sizeRow.height)
        Spinner {
            anchors.centerIn: parent
            width: 36
            height: 36
            color: "white"
            visible: editor.loadState === ImageEditModel.Loading
        }
    }

    // The reason when the picture cannot be edited or the result not written.
    Text {
        objectName: "imageEditError"
        visible: editor.errorText.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: editor.loadState === ImageEditModel.Failed ? canvas.y + canvas.height / 2 - height / 2
                                                      : canvas.y + canvas.height - height - 12
        width: Math.min(root.width - 48, 420)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: editor.errorText
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 15
    }

    Row {
        id: sizeRow
        objectName: "imageEditSizeRow"
        anchors.bottom: toolBar.top
        x: 16
        width: root.width - 32
        visible: editor.tool === ImageEditModel.Mask || editor.tool === ImageEditModel.Draw
        height: visible ? 44 : 0
        spacing: 12
        readonly property bool mask: editor.tool === ImageEditModel.Mask
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: sizeRow.mask ? "obscure" : "pencil"
            size: 20
            color: "white"
        }
        Slider {
            objectName: "imageEditSizeSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: sizeRow.width - 32
            from: sizeRow.mask ? 18 : 3
            to: sizeRow.mask ? 72 : 24
            value: sizeRow.mask ? editor.maskSize : editor.brushSize
            onMoved: sizeRow.mask ? editor.maskSize = value : editor.brushSize = value
        }
    }

    Row {
        id: toolBar
        objectName: "imageEditToolBar"
        anchors.bottom: parent.bottom
        x: 8
        width: root.width - 16
        height: 64
        component ToolButton: Item {
            id: tool
            property string icon
            property string label
            property int value
            readonly property bool current: editor.tool === value
            width: 64
            height: 64
            Accessible.role: Accessible.Button
            Accessible.name: tool.label
            Column {
                anchors.centerIn: parent
                spacing: 2
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: tool.icon
                    size: 24
                    color: tool.current ? AppTheme.brand : "white"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 62
                    horizontalAlignment: Text.AlignHCenter
                    text: tool.label
                    textFormat: Text.PlainText
                    color: tool.current ? AppTheme.brand : "white"
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: editor.tool = tool.value }
        }
        ToolButton {
            objectName: "imageEditToolCrop"
            icon: "crop"
            label: L10n.Strings.tr("imageEditCrop")
            value: ImageEditModel.Crop
        }
        ToolButton {
            objectName: "imageEditToolMask"
            visible: !editor.avatarMode
            icon: "obscure"
            label: L10n.Strings.tr("imageEditObscure")
            value: ImageEditModel.Mask
        }
        ToolButton {
            objectName: "imageEditToolDraw"
            visible: !editor.avatarMode
            icon: "pencil"
            label: L10n.Strings.tr("imageEditBrush")
            value: ImageEditModel.Draw
        }
        ToolButton {
            objectName: "imageEditToolText"
            visible: !editor.avatarMode
            icon: "textTool"
            label: L10n.Strings.tr("imageEditTextTool")
            value: ImageEditModel.Text
        }
        Item {
            height: 1
            width: Math.max(0, toolBar.width - 64 * (editor.avatarMode ? 1 : 4) - 44)
        }
        BarButton {
            objectName: "imageEditUndo"
            anchors.verticalCenter: parent.verticalCenter
            icon: "undo"
            enabled: editor.canUndo
            onClicked: editor.undo()
        }
    }

    // The text tool's question: the text to place where it was pressed.
    Item {
        id: textDialog
        objectName: "imageEditTextDialog"
        anchors.fill: parent
        visible: false
        function finish(accepted) {
            visible = false
            if (accepted)
                editor.addText(textField.text)
            else
                editor.cancelText()
            root.forceActiveFocus()
        }
        Keys.onEscapePressed: finish(false)
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.5)
            MouseArea {
                anchors.fill: parent
                onClicked: textDialog.finish(false)
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(root.width - 40, 380)
            height: dialogContent.implicitHeight + 32
            radius: 16
            color: "#1C1C1E"
            Column {
                id: dialogContent
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                Text {
                    text: L10n.Strings.tr("imageEditAddText")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                TextArea {
                    id: textField
                    objectName: "imageEditTextField"
                    width: parent.width
                    height: Math.min(implicitHeight, 96)
                    color: "white"
                    wrapMode: TextEdit.Wrap
                    placeholderText: L10n.Strings.tr("imageEditCaptionInputPlaceholder")
                    placeholderTextColor: Qt.rgba(1, 1, 1, 0.5)
                    background: Rectangle { radius: 10; color: Qt.rgba(1, 1, 1, 0.08) }
                    Keys.onEscapePressed: textDialog.finish(false)
                }
                Row {
                    width: parent.width
                    spacing: 10
                    DialogAction {
                        width: (parent.width - 10) / 2
                        label: L10n.Strings.tr("countryPickerCancel")
                        onTapped: textDialog.finish(false)
                    }
                    DialogAction {
                        objectName: "imageEditTextAdd"
                        width: (parent.width - 10) / 2
                        primary: true
                        label: L10n.Strings.tr("imageEditAdd")
                        onTapped: textDialog.finish(true)
                    }
                }
            }
        }
    }
}
