import QtQuick
import Vesk.Contacts

// The first step of a new group as the main tab view pushes it. Made from its
// address at its first use, so the start loads none of its views.
CreateGroupStartView {
    id: groupStart
    // The main tab view that pushed it.
    property Item shell: null
    onMembersPicked: picker => shell.pushPage(groupStart, Qt.resolvedUrl("ShellCreateGroupPage.qml"), {shell: shell, picker: picker}, true)
}
