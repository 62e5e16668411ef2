import QtQuick
import Vesk.Auth

// The QR sign-in scanner with its model, as the shell pushes it. Made from its address at
// its first use, so the camera's libraries load with it and not with the signed-in views.
QrLoginScannerView {
    model: QrLoginScannerViewModel {}
}
