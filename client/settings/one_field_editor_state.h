#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The one-field editor: the text, held to at most maxLength user-perceived characters, the
// counter beneath it and the answer the page gives on Save.
class OneFieldEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The field's text; a text longer than the limit is cut to it.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The most characters the field takes; 0 for no limit.
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY maxLengthChanged)
    // "12/70" while there is a limit, else empty.
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterChanged)
    // The clear control shows while there is text.
    Q_PROPERTY(bool clearVisible READ clearVisible NOTIFY textChanged)
public:
    explicit OneFieldEditorState(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int maxLength() const { return m_max; }
    void setMaxLength(int max);
    QString counterText() const;
    bool clearVisible() const { return !m_text.isEmpty(); }

    // The text Save answers: without white space before and after it.
    Q_INVOKABLE QString answer() const { return m_text.trimmed(); }
    Q_INVOKABLE void clear() { setText(QString()); }

    // User-perceived characters (grapheme clusters).
    static int characterCount(const QString &text);
    // The first max characters of the text; the whole text for max 0.
    static QString limited(const QString &text, int max);

signals:
    void textChanged();
    void maxLengthChanged();
    void counterChanged();

private:
    QString m_text;
    int m_max = 0;
};
