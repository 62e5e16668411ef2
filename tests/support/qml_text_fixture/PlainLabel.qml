import QtQuick.Controls

Label {
    textFormat: Text.PlainText
}
