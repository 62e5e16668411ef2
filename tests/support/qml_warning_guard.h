#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the warnings of QML files (anything naming a ".qml" source) while it lives, and
// passes every message on; a screen test fails on what it collected.
class QmlWarningGuard {
public:
    QmlWarningGuard()
    {
        list().clear();
        previous() = qInstallMessageHandler(&record);
    }
    ~QmlWarningGuard() { qInstallMessageHandler(previous()); }
    QmlWarningGuard(const QmlWarningGuard &) = delete;
    QmlWarningGuard &operator=(const QmlWarningGuard &) = delete;

    static QStringList &list()
    {
        static QStringList warnings;
        return warnings;
    }
    QString text() const { return list().join(u'\n'); }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String(".qml")))
            list() << message;
        if (previous())
            previous()(type, context, message);
    }
};
