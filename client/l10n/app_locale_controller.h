#pragma once

#include "app_locale.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

class Preferences;

// One of the eight languages the user may pin the app to.
struct AppLocaleOption {
    AppLocale locale;
    QString labelKey;
};

// The app language choice: one of the supported locales, or none to follow the system.
// Kept under "app.locale".
class AppLocaleController : public QObject {
    Q_OBJECT
    // The chosen language tag ("zh-Hans", "fr"), empty while following the system.
    Q_PROPERTY(QString localeTag READ localeTag WRITE setLocaleTag NOTIFY localeChanged)
    // The label of the current choice in the current language.
    Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY localeChanged)
public:
    explicit AppLocaleController(std::shared_ptr<Preferences> prefs, QObject *parent = nullptr);
    ~AppLocaleController() override;

    // The latest controller made that is still alive; null for none.
    static AppLocaleController *current();

    const std::optional<AppLocale> &locale() const { return m_locale; }
    void setLocale(const std::optional<AppLocale> &locale);

    QString localeTag() const { return m_locale ? m_locale->languageTag() : QString(); }
    void setLocaleTag(const QString &tag);

    QString selectedLabel(const QObject *context = nullptr) const;
    static QString labelFor(const AppLocale &locale);
    static const QList<AppLocaleOption> &options();

    static const QString kPreferenceKey;

protected:
    // A change of the system language while following the system notifies localeChanged.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void localeChanged();

private:
    std::shared_ptr<Preferences> m_prefs;
    std::optional<AppLocale> m_locale;
};
