import QtQuick
import QtQuick.Controls
import Vesk.Chat.Media
import Vesk.Contacts

// Opens the image editor in avatar mode over the window for a creation page's picked photo
// and hands the edited copy back to the page's model.
Item {
    id: root
    required property ChatCreationModel model
    Component.onCompleted: root.model.editsPhotos = true

    Connections {
        target: root.model
        function onPhotoEditRequested(path) { root.edit(path) }
    }
    function edit(path) {
        const layer = root.Overlay.overlay
        const editor = layer ? photoEditor.createObject(layer, {path: path, avatarMode: true}) : null
        if (!editor) {
            root.model.takeEditedPhoto(path, path)
            return
        }
        editor.finished.connect(edited => { root.model.takeEditedPhoto(edited, path); editor.destroy() })
        editor.closed.connect(() => { root.model.takeEditedPhoto("", path); editor.destroy() })
    }
    Component {
        id: photoEditor
        ImageEditView {
            objectName: "contactsPhotoEditor"
            anchors.fill: parent
            z: 900
        }
    }
}
