/*
 * Turns the state of the app locale controller and the Telegram language controller into labels
 * and row lists, and hands choices back to them. Nothing is cached: the getters read the
 * controllers when called, and one changed signal tells the page to read them again. That signal
 * fires when a controller changes, when the controllers are replaced and when the localizations
 * change, since the texts are translated here.
 */
#include "language_settings_view_model.h"

#include "telegram_language_controller.h"

#include "l10n/app_locale_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVariantMap>

LanguageSettingsViewModel::LanguageSettingsViewModel(QObject *parent) : QObject(parent)
{
    // Made once and kept out of m_connections, so replacing the controllers does not drop it.
    connect(&LocalizationScope::shared(), &LocalizationScope::localizationsChanged, this,
            &LanguageSettingsViewModel::changed);
    connectSources();
}

void LanguageSettingsViewModel::setControllers(AppLocaleController *locale, TelegramLanguageController *telegram)
{
    m_locale = locale;
    m_telegram = telegram;
    connectSources();
    emit changed();
}

void LanguageSettingsViewModel::connectSources()
{
    // Old connections go first; otherwise setting the same controllers twice would emit changed
    // twice for one change.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    // There may be no locale controller at all, while telegram() returns a reference and needs no
    // check.
    if (AppLocaleController *l = locale())
        m_connections << connect(l, &AppLocaleController::localeChanged, this, &LanguageSettingsViewModel::changed);
    m_connections << connect(&telegram(), &TelegramLanguageController::changed, this,
                             &LanguageSettingsViewModel::changed);
}

AppLocaleController *LanguageSettingsViewModel::locale() const
{
    return m_locale ? m_locale.data() : AppLocaleController::current();
}

TelegramLanguageController &LanguageSettingsViewModel::telegram() const
{
    return m_telegram ? *m_telegram : TelegramLanguageController::shared();
}

QString LanguageSettingsViewModel::t(const QString &key) const { return AppLocalizations::of(this).t(key); }

QString LanguageSettingsViewModel::appLabel() const
{
    const AppLocaleController *l = locale();
    return l ? l->selectedLabel(this) : t(QStringLiteral("appLocaleFollowSystem"));
}

// Empty both when no pack is applied and when the applied id is not in the pack list; callers that
// must tell these apart check appliedPackId themselves.
QString LanguageSettingsViewModel::activePackName() const
{
    const std::optional<QString> &applied = telegram().appliedPackId();
    if (!applied)
        return QString();
    for (const TelegramLanguagePackOption &pack : telegram().packs()) {
        if (pack.id == *applied)
            return pack.displayName();
    }
    return QString();
}

QString LanguageSettingsViewModel::telegramUsing() const
{
    if (!telegram().appliedPackId())
        return QString();
    // A pack is applied at this point, so an empty name means that it could not be named, and the
    // app language's label stands in.
    const QString name = activePackName();
    return AppLocalizations::of(this).t(QStringLiteral("languageTelegramUsing"),
                                        {{QStringLiteral("value1"), name.isEmpty() ? appLabel() : name}});
}

QString LanguageSettingsViewModel::telegramSummary() const
{
    // With no pack chosen the text is the follow label, joined by " · " to the "using" text if a
    // pack is applied. With one chosen it is the applied pack's name.
    if (!telegram().selectedPackId()) {
        const QString follow = t(QStringLiteral("languageTelegramFollowVesk"));
        const QString usingText = telegramUsing();
        return usingText.isEmpty() ? follow : follow + QStringLiteral(" · ") + usingText;
    }
    const QString name = activePackName();
    return name.isEmpty() ? appLabel() : name;
}

QVariantList LanguageSettingsViewModel::appLanguages() const
{
    const AppLocaleController *l = locale();
    // An empty tag means following the system. A missing controller gives the same, so the first
    // row is then the selected one.
    const QString chosen = l ? l->localeTag() : QString();
    QVariantList out{QVariantMap{{QStringLiteral("tag"), QString()},
                                 {QStringLiteral("labelKey"), QStringLiteral("appLocaleFollowSystem")},
                                 {QStringLiteral("selected"), chosen.isEmpty()}}};
    for (const AppLocaleOption &option : AppLocaleController::options()) {
        const QString tag = option.locale.languageTag();
        out << QVariantMap{{QStringLiteral("tag"), tag},
                           {QStringLiteral("labelKey"), option.labelKey},
                           {QStringLiteral("selected"), !chosen.isEmpty() && chosen == tag}};
    }
    return out;
}

QVariantList LanguageSettingsViewModel::packs() const
{
    const TelegramLanguageController &tg = telegram();
    QVariantList out;
    for (const TelegramLanguagePackOption &pack : tg.packs()) {
        const QString display = pack.displayName().trimmed();
        QStringList parts;
        if (pack.isOfficial)
            parts << t(QStringLiteral("languageTelegramOfficial"));
        const QString name = pack.name.trimmed();
        // The pack's own name is added only where it differs from the title. An official pack
        // titled "Deutsch" and named "German" gets the official label, " · " and "German"; if both
        // were "Deutsch", the label alone.
        if (!name.isEmpty() && name != display)
            parts << name;
        // While the app language is followed no pack row is selected, even though a pack may be
        // applied.
        out << QVariantMap{{QStringLiteral("id"), pack.id},
                           {QStringLiteral("title"), display},
                           {QStringLiteral("subtitle"), parts.join(QStringLiteral(" · "))},
                           {QStringLiteral("selected"), tg.selectedPackId() && tg.appliedPackId() == pack.id}};
    }
    return out;
}

bool LanguageSettingsViewModel::followsApp() const { return !telegram().selectedPackId(); }

bool LanguageSettingsViewModel::loading() const { return telegram().isLoading(); }

// A running refresh hides the error of the one before it.
bool LanguageSettingsViewModel::showError() const { return !loading() && telegram().lastError().has_value(); }

void LanguageSettingsViewModel::chooseAppLanguage(const QString &tag)
{
    if (AppLocaleController *l = locale())
        l->setLocaleTag(tag);
}

void LanguageSettingsViewModel::choosePack(const QString &id)
{
    // Blank text becomes nullopt, the value that means following the app language.
    const QString trimmed = id.trimmed();
    telegram().setSelectedPack(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
}
