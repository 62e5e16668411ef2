/*
 * Gives QML its texts by joining the app's localisations to the telegram wording. Construction
 * wraps the two lookup methods in JavaScript functions, which QML reads as properties and calls.
 * Either source's change signal ends in bump(), whose changed() makes bindings read those
 * properties again.
 */
#include "localized_strings.h"

#include "app_localizations.h"
#include "localization_scope.h"
#include "telegram_text.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace {

AppStrings::Args toArgs(const QVariantMap &map)
{
    AppStrings::Args args;
    args.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it)
        args.append({it.key(), it.value().toString()});
    return args;
}

QJSValue makeCaller(QJSEngine *engine, QObject *target, const char *method)
{
    // The closure keeps the object and method name. Omitted arguments become an empty object, so
    // the invokable gets a map either way.
    QJSValue factory = engine->evaluate(QStringLiteral(
        "(function(o, m) { return function(key, args) { return o[m](key, args === undefined ? {} : args); }; })"));
    return factory.call({engine->newQObject(target), QJSValue(QString::fromLatin1(method))});
}

} // namespace

LocalizedStrings::LocalizedStrings(QJSEngine *engine, QObject *parent) : QObject(parent)
{
    // Without an engine both function properties stay undefined, while lookup() and
    // telegramLookup() still work from C++.
    if (engine) {
        m_tr = makeCaller(engine, this, "lookup");
        m_tg = makeCaller(engine, this, "telegramLookup");
    }
    connect(&LocalizationScope::shared(), &LocalizationScope::localizationsChanged, this, &LocalizedStrings::bump);
    connect(&TelegramTextSource::shared(), &TelegramTextSource::changed, this, &LocalizedStrings::bump);
}

LocalizedStrings *LocalizedStrings::create(QQmlEngine *, QJSEngine *engine)
{
    auto *strings = new LocalizedStrings(engine);
    QJSEngine::setObjectOwnership(strings, QJSEngine::JavaScriptOwnership);
    return strings;
}

QString LocalizedStrings::localeKey() const { return AppLocalizations::of(this).localeKey(); }

QString LocalizedStrings::lookup(const QString &key, const QVariantMap &args) const
{
    return AppLocalizations::of(this).t(key, toArgs(args));
}

QString LocalizedStrings::telegramLookup(const QString &key, const QVariantMap &args) const
{
    return telegramText(key, toArgs(args));
}

void LocalizedStrings::bump()
{
    // Counted before the signal so that handlers already read the new revision.
    ++m_revision;
    emit changed();
}
