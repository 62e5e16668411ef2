#include "app_locale_controller.h"

#include "app_localizations.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

const QString AppLocaleController::kPreferenceKey = QStringLiteral("app.locale");

namespace {
QPointer<AppLocaleController> g_current;
} // namespace

AppLocaleController *AppLocaleController::current() { return g_current; }

AppLocaleController::~AppLocaleController() = default;

AppLocaleController::AppLocaleController(std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs))
{
    g_current = this;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (!m_prefs)
        return;
    const std::optional<AppLocale> stored = AppLocalizations::localeFromTag(m_prefs->getString(kPreferenceKey));
    if (stored && AppLocalizations::isSupportedLocale(*stored))
        m_locale = AppLocalizations::resolve(*stored);
}

void AppLocaleController::setLocale(const std::optional<AppLocale> &locale)
{
    const std::optional<AppLocale> resolved
        = locale ? std::optional<AppLocale>(AppLocalizations::resolve(*locale)) : std::nullopt;
    if (resolved == m_locale)
        return;
    m_locale = resolved;
    if (m_prefs) {
        if (m_locale)
            m_prefs->setString(kPreferenceKey, m_locale->languageTag());
        else
            m_prefs->remove(kPreferenceKey);
    }
    emit localeChanged();
}

bool AppLocaleController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance() && !m_locale)
        emit localeChanged();
    return QObject::eventFilter(watched, event);
}

void AppLocaleController::setLocaleTag(const QString &tag) { setLocale(AppLocalizations::localeFromTag(tag)); }

QString AppLocaleController::selectedLabel(const QObject *context) const
{
    if (!m_locale)
        return AppLocalizations::of(context).t(QStringLiteral("appLocaleFollowSystem"));
    return labelFor(*m_locale);
}

QString AppLocaleController::labelFor(const AppLocale &locale)
{
    const AppLocale resolved = AppLocalizations::resolve(locale);
    for (const AppLocaleOption &option : options()) {
        if (option.locale == resolved)
            return AppStrings::t(option.labelKey);
    }
    return AppStrings::t(QStringLiteral("appLocaleEnglish"));
}

const QList<AppLocaleOption> &AppLocaleController::options()
{
    static const QList<AppLocaleOption> all = [] {
        const QStringList keys{
            QStringLiteral("appLocaleSimplifiedChinese"), QStringLiteral("appLocaleTraditionalChinese"),
            QStringLiteral("appLocaleJapanese"),          QStringLiteral("appLocaleKorean"),
            QStringLiteral("appLocaleEnglish"),           QStringLiteral("appLocaleFrench"),
            QStringLiteral("appLocaleSpanish"),           QStringLiteral("appLocaleGerman")};
        QList<AppLocaleOption> list;
        for (qsizetype i = 0; i < keys.size(); ++i)
            list.append({AppLocalizations::supportedLocales().at(i), keys.at(i)});
        return list;
    }();
    return all;
}
