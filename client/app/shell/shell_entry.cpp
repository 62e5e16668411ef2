#include <QtGlobal>

// The entry point that SignedInViews looks up. Loading this library registers its QML module
// and those of the components it links.
extern "C" Q_DECL_EXPORT const char *vesk_signed_in_view() { return "qrc:/qt/qml/Vesk/App/Shell/SignedInView.qml"; }
