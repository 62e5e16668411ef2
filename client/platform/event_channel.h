#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The app's end of a named event stream from the host.
class EventChannel : public QObject {
    Q_OBJECT
public:
    explicit EventChannel(QString name, QObject *parent = nullptr);

    const QString &name() const { return m_name; }

signals:
    void event(const QVariant &value);
    void error(const QString &code, const QString &message);

private:
    QString m_name;
};
