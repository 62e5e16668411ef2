import QtQuick

Text {
    font.pixelSize: 13
}
