#pragma once

#include <QJSValue>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The string table as QML sees it, as the singleton "Strings" of "Vesk.L10n".
// A binding that calls Strings.tr(key, args) or Strings.tg(key, args) reads the function
// property first, so it is evaluated again whenever the locale or the language pack changes:
//     text: Strings.tr("chatDelete")
class LocalizedStrings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Strings)
    QML_SINGLETON
    // Looks up a key with optional arguments ({value1: 3}) in the current locale.
    Q_PROPERTY(QJSValue tr READ tr NOTIFY changed)
    // The same for texts that may come from the applied TDLib language pack.
    Q_PROPERTY(QJSValue tg READ tg NOTIFY changed)
    // Counts the changes of locale and language pack.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // The table key of the current locale ("en", "zhHans", ...).
    Q_PROPERTY(QString localeKey READ localeKey NOTIFY changed)
public:
    explicit LocalizedStrings(QJSEngine *engine, QObject *parent = nullptr);

    static LocalizedStrings *create(QQmlEngine *qmlEngine, QJSEngine *engine);

    QJSValue tr() const { return m_tr; }
    QJSValue tg() const { return m_tg; }
    int revision() const { return m_revision; }
    QString localeKey() const;

    Q_INVOKABLE QString lookup(const QString &key, const QVariantMap &args = {}) const;
    Q_INVOKABLE QString telegramLookup(const QString &key, const QVariantMap &args = {}) const;

signals:
    void changed();

private:
    void bump();

    QJSValue m_tr;
    QJSValue m_tg;
    int m_revision = 0;
};
