#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppLocaleController;
class TelegramLanguageController;

// The language pages: the app language (a supported locale or the system's) and the TDLib
// language pack (one chosen, or the one that fits the app language), with the texts the
// rows show. A choice goes to its controller at once.
class LanguageSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app language's label.
    Q_PROPERTY(QString appLabel READ appLabel NOTIFY changed)
    // The Telegram language row's value.
    Q_PROPERTY(QString telegramSummary READ telegramSummary NOTIFY changed)
    // "Using …" under the follow row; empty while no pack is applied.
    Q_PROPERTY(QString telegramUsing READ telegramUsing NOTIFY changed)
    // The app language rows, the follow-system row first: {tag, labelKey, selected}.
    Q_PROPERTY(QVariantList appLanguages READ appLanguages NOTIFY changed)
    // The pack rows: {id, title, subtitle, selected}.
    Q_PROPERTY(QVariantList packs READ packs NOTIFY changed)
    // No pack is chosen: the Telegram language follows the app's.
    Q_PROPERTY(bool followsApp READ followsApp NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last refresh failed (and none runs now).
    Q_PROPERTY(bool showError READ showError NOTIFY changed)
public:
    explicit LanguageSettingsViewModel(QObject *parent = nullptr);

    // Defaults: AppLocaleController::current() and TelegramLanguageController::shared().
    void setControllers(AppLocaleController *locale, TelegramLanguageController *telegram);

    QString appLabel() const;
    QString telegramSummary() const;
    QString telegramUsing() const;
    QVariantList appLanguages() const;
    QVariantList packs() const;
    bool followsApp() const;
    bool loading() const;
    bool showError() const;

    // A language tag ("zh-Hant"), or empty to follow the system.
    Q_INVOKABLE void chooseAppLanguage(const QString &tag);
    // A pack id, or empty to follow the app language.
    Q_INVOKABLE void choosePack(const QString &id);

signals:
    void changed();

private:
    AppLocaleController *locale() const;
    TelegramLanguageController &telegram() const;
    QString activePackName() const;
    QString t(const QString &key) const;
    void connectSources();

    QPointer<AppLocaleController> m_locale;
    QPointer<TelegramLanguageController> m_telegram;
    QList<QMetaObject::Connection> m_connections;
};
