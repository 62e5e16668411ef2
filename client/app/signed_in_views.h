#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The signed-in views and the components they show (chat list, conversation, composer,
// bubbles, media, links) are one library of their own that loads at the first sign-in, so
// that the first screen neither maps nor registers any of them.
inline constexpr char kSignedInViewsLibrary[] = "libAppShell.so";
// The library's entry point: `const char *vesk_signed_in_view()`, the URL of its root view.
inline constexpr char kSignedInViewSymbol[] = "vesk_signed_in_view";

class SignedInViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SignedInViews(QObject *parent = nullptr) : QObject(parent) {}

    // Loads the library (once) and gives the URL of the signed-in root view; an empty URL,
    // logged, when the library or its entry point cannot be loaded.
    Q_INVOKABLE QUrl load();
};
