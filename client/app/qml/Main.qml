import QtQuick

Rectangle {
    color: "#f4f5f7"

    Text {
        anchors.centerIn: parent
        text: "Vesk"
        font.pixelSize: 28
        color: "#1c1d21"
    }
}
