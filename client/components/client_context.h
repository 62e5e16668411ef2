#pragma once

class AccountSession;
class QObject;
class QQmlEngine;
class TdClient;

// How the TDLib client reaches what is made without a C++ creator to hand it down: the app
// installs its one client on its QML engine once, tests install their client on theirs, and a
// type made by QML reads the client of the engine that made it (or made its nearest parent).
// C++ creators pass their client to what they make themselves.
namespace ClientContext {

// The client every QML type of the engine works with; null takes it away.
void install(QQmlEngine &engine, TdClient *client);
// The client of the engine that made the object or its nearest QML parent; null outside
// QML or before install.
TdClient *of(const QObject *object);
// The active account's session of that client; null without a client.
AccountSession *sessionOf(const QObject *object);

} // namespace ClientContext
