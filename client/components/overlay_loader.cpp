/*
 * Builds a popup from the module's QML by type name, ties it to the item's window and opens it.
 */
#include "overlay_loader.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcComponents, "vesk.components")

QObject *OverlayLoader::open(QQuickItem *context, const QString &typeName, QObject *state,
                             const QVariantMap &properties)
{
    if (!context || !context->window())
        return nullptr;
    QQmlEngine *engine = qmlEngine(context);
    if (!engine)
        return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Components/qml/%1.qml").arg(typeName)));
    QVariantMap initial = properties;
    // Inserted after the copy, so this and the parent below replace entries of the same name in
    // the caller's properties.
    initial.insert(QStringLiteral("state"), QVariant::fromValue(state));
    initial.insert(QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem()));
    QObject *popup = component.createWithInitialProperties(initial, qmlContext(context));
    if (!popup) {
        qCWarning(lcComponents) << typeName << "did not load:" << component.errorString();
        return nullptr;
    }
    // The QObject parent is separate from the visual one set above; it makes the popup die with
    // the window's content item.
    popup->setParent(context->window()->contentItem());
    QMetaObject::invokeMethod(popup, "open");
    return popup;
}
