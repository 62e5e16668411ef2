#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One exception of a crash-report event.
struct CrashException {
    QString type;
    QString value;
};

// What the crash reporter would send: the thrown object's text, its exceptions and a
// message.
struct CrashEvent {
    QString thrown;
    QList<CrashException> exceptions;
    QString message;
    QString level = QStringLiteral("error");
};
