/*
 * Keeps a TDLib client as a dynamic property on a QML engine and finds it again by walking up an
 * object's parents.
 */
#include "client_context.h"

#include "tdlib/account_session.h"
#include "tdlib/td_client.h"

#include <QPointer>
#include <QQmlEngine>

namespace ClientContext {

namespace {

constexpr char kProperty[] = "veskTdClient";

} // namespace

void install(QQmlEngine &engine, TdClient *client)
{
    // QPointer reads as null once the client is destroyed, so a later lookup yields null instead
    // of a dangling pointer.
    engine.setProperty(kProperty, QVariant::fromValue(QPointer<QObject>(client)));
}

TdClient *of(const QObject *object)
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (const QQmlEngine *engine = qmlEngine(o))
            return qobject_cast<TdClient *>(engine->property(kProperty).value<QPointer<QObject>>().data());
    }
    return nullptr;
}

AccountSession *sessionOf(const QObject *object)
{
    TdClient *client = of(object);
    return client ? &AccountSession::of(*client) : nullptr;
}

} // namespace ClientContext
