#pragma once

#include <QObject>
#include <QQmlEngine>

// The text of one input field, owned by the screen that shows the field; the field reads
// and writes it, the screen may set it.
class TextController : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The text, as the field holds it.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit TextController(QObject *parent = nullptr) : QObject(parent) {}

    QString text() const { return m_text; }
    void setText(const QString &text);
    Q_INVOKABLE void clear() { setText({}); }

signals:
    void textChanged();

private:
    QString m_text;
};
