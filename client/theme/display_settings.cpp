/*
 * Loads the display settings from the preferences store into members and writes every change back
 * through generated setters. The settings table is expanded twice here, once to read all rows in
 * the constructor and once to define the setters; Stored picks the storage form from a row's type.
 * The last constructed object is published as the current one, which QML shares if it exists.
 */
#include "display_settings.h"

#include "platform/preferences.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QPointer<DisplaySettings> &currentSettings()
{
    // QPointer goes null when the object is destroyed, so current() can't return a dangling
    // pointer.
    static QPointer<DisplaySettings> settings;
    return settings;
}

// How a setting of each type is kept in the preferences store.
template <typename T> struct Stored;

template <> struct Stored<bool> {
    static std::optional<bool> read(const Preferences &prefs, const QString &key) { return prefs.getBool(key); }
    static void write(Preferences &prefs, const QString &key, bool value) { prefs.setBool(key, value); }
};

// Choices are stored by their member name; a name that matches no member reads as absent.
template <typename T, QString (*Name)(T), std::optional<T> (*FromName)(const QString &)> struct StoredByName {
    static std::optional<T> read(const Preferences &prefs, const QString &key)
    {
        const std::optional<QString> name = prefs.getString(key);
        return name ? FromName(*name) : std::nullopt;
    }
    static void write(Preferences &prefs, const QString &key, T value) { prefs.setString(key, Name(value)); }
};

// A new value type in the settings table needs a specialisation like these, since the primary
// template is only declared.
template <>
struct Stored<GroupAssistantPlacement::Value>
    : StoredByName<GroupAssistantPlacement::Value, &GroupAssistantPlacement::name, &GroupAssistantPlacement::fromName> {
};
template <>
struct Stored<UnreadBadgeMode::Value>
    : StoredByName<UnreadBadgeMode::Value, &UnreadBadgeMode::name, &UnreadBadgeMode::fromName> {};
template <>
struct Stored<UnreadBadgeOverflowMode::Value>
    : StoredByName<UnreadBadgeOverflowMode::Value, &UnreadBadgeOverflowMode::name, &UnreadBadgeOverflowMode::fromName> {
};

} // namespace

DisplaySettings::DisplaySettings(std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs))
{
#define VESK_DISPLAY_SETTING_READ(T, name, Name, fallback)                                                             \
    m_##name = Stored<T>::read(*m_prefs, QStringLiteral(#name)).value_or(m_##name);
    // Members already hold their defaults, and value_or keeps them for absent keys: with nothing
    // stored, showMomentsTab stays true. Nothing is written or notified. The row name is the key,
    // so renaming a row loses its stored value.
    VESK_DISPLAY_SETTINGS(VESK_DISPLAY_SETTING_READ)
#undef VESK_DISPLAY_SETTING_READ
    currentSettings() = this;
}

DisplaySettings::~DisplaySettings() = default;

DisplaySettings *DisplaySettings::current() { return currentSettings().data(); }

DisplaySettings *DisplaySettings::create(QQmlEngine *, QJSEngine *)
{
    DisplaySettings *settings = current();
    if (!settings) {
        // Lives for the rest of the process, like the one the root view makes.
        settings = new DisplaySettings(Preferences::shared(), qApp);
    }
    // Otherwise the QML engine would own the object and delete it while C++ code may still use it.
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

// The member is set before the signal, so a slot reading the property sees the new value.
#define VESK_DISPLAY_SETTING_SETTER(T, name, Name, fallback)                                                           \
    void DisplaySettings::set##Name(T value)                                                                           \
    {                                                                                                                  \
        m_##name = value;                                                                                              \
        Stored<T>::write(*m_prefs, QStringLiteral(#name), value);                                                      \
        emit name##Changed();                                                                                          \
    }
VESK_DISPLAY_SETTINGS(VESK_DISPLAY_SETTING_SETTER)
#undef VESK_DISPLAY_SETTING_SETTER

void DisplaySettings::setCapUnreadBadgeAt99(bool on)
{
    // Has no key of its own; the mode's setter stores the choice and emits the signal both
    // properties share.
    setUnreadBadgeOverflowMode(on ? UnreadBadgeOverflowMode::Capped : UnreadBadgeOverflowMode::Exact);
}

void DisplaySettings::setUnreadBadgeShowsChatCount(bool on)
{
    setUnreadBadgeMode(on ? UnreadBadgeMode::Chats : UnreadBadgeMode::Messages);
}

QString DisplaySettings::unreadBadgeText(qint64 count) const
{
    // A QML binding doesn't see the mode read here, so it must also depend on the mode property to
    // refresh.
    return UnreadBadgeOverflowMode::format(m_unreadBadgeOverflowMode, count);
}
