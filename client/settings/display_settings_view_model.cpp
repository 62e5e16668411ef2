/*
 * Builds the display page's lists from one static table of switches and writes changes back by
 * property name. holder decides which object owns a name, and value and setSwitch then use Qt's
 * property system on it, so a switch needs no getter or setter here. No setting is cached: a
 * change in the theme or the display settings is relayed as changed(), which makes QML read the
 * lists again. A write therefore reaches the page through the changed object's own signal.
 */
#include "display_settings_view_model.h"

#include "theme/appearance_options.h"
#include "theme/chat_wallpaper.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace {

QString placementIcon(GroupAssistantPlacement::Value placement)
{
    // There is no default case, so a compiler can warn when a new place lacks an icon; the return
    // after the switch covers values outside the enum.
    switch (placement) {
    case GroupAssistantPlacement::Top:
        return QStringLiteral("pin");
    case GroupAssistantPlacement::Chronological:
        return QStringLiteral("clock");
    case GroupAssistantPlacement::SecondScreen:
        return QStringLiteral("file");
    }
    return QStringLiteral("pin");
}

} // namespace

const QList<DisplaySettingsViewModel::Switch> &DisplaySettingsViewModel::switches()
{
    using C = Card;
    // The order here is the row order within a card. Each name must match a property of the object
    // holder returns for it: setProperty with an unmatched name would only add a dynamic property
    // and change no setting. Label keys may repeat across cards, names may not, because lookups go
    // by name alone.
    static const QList<Switch> list{
        {C::First, "circularGroupAvatars", "appearanceRoundGroupAvatars", "image"},
        {C::First, "hideSidebarPhone", "appearanceHidePhoneInSidebar", "phone"},
        {C::ChatView, "reduceTransparency", "appearanceReduceTransparency", "eye"},
        {C::ChatView, "showMemberTags", "appearanceShowGroupMemberTitles", "info"},
        {C::ChatView, "groupImageMessages", "appearanceMergeConsecutiveImages", "image"},
        {C::ChatView, "showChatPremiumNameColors", "appearanceShowPremiumNameColor", "pencil"},
        {C::ChatView, "showChatPremiumEmojiStatus", "appearanceShowPremiumStatusEmoji", "smile"},
        {C::ChatView, "showMessageMetaIndicators", "appearanceShowEditAndReadMarks", "check"},
        {C::ChatList, "showChatFolderFilter", "appearanceShowChatFiltersOnTop", "file"},
        {C::ChatList, "showChatListSearch", "appearanceShowChatListSearch", "search"},
        {C::ChatList, "showPremiumNameColors", "appearanceShowPremiumNameColor", "pencil"},
        {C::ChatList, "showPremiumEmojiStatus", "appearanceShowPremiumStatusEmoji", "smile"},
        {C::Badge, "unreadBadgeShowsChatCount", "appearanceShowUnreadChatCount", "chat"},
        {C::Badge, "capUnreadBadgeAt99", "appearanceCapUnreadCountAt99", "alert"},
    };
    return list;
}

DisplaySettingsViewModel::DisplaySettingsViewModel(QObject *parent) : QObject(parent)
{
    // With two nulls the page follows the current theme and display settings, so it works without
    // being given any.
    setControllers(nullptr, nullptr);
}

void DisplaySettingsViewModel::setControllers(ThemeController *theme, DisplaySettings *display)
{
    // Old connections go first; otherwise a replaced object would still refresh the page, and one
    // passed in again would do so twice per change.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_theme = theme;
    m_display = display;
    // Written with this-> because the parameter of the same name hides the method.
    if (ThemeController *t = this->theme())
        m_connections << connect(t, &ThemeController::changed, this, &DisplaySettingsViewModel::changed);
    if (DisplaySettings *d = this->display()) {
        // Every setting's change signal.
        const QMetaMethod notify = metaObject()->method(metaObject()->indexOfSignal("changed()"));
        const QMetaObject *meta = d->metaObject();
        // Starting at propertyOffset skips inherited properties such as QObject's objectName.
        // Walking the meta-object means a setting added later is followed without a new line here,
        // provided it has a notify signal.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal())
                m_connections << connect(d, property.notifySignal(), this, notify);
        }
    }
    // Other controllers can hold other values, so the lists must be read again although no setting
    // has changed.
    emit changed();
}

ThemeController *DisplaySettingsViewModel::theme() const
{
    // The QPointer turns null when its controller is destroyed, and the current one takes over.
    return m_theme ? m_theme.data() : ThemeController::current();
}

DisplaySettings *DisplaySettingsViewModel::display() const
{
    return m_display ? m_display.data() : DisplaySettings::current();
}

QObject *DisplaySettingsViewModel::holder(const QString &name) const
{
    // Must come before the loop: the table lists this name too, and the loop would return the
    // display settings for it.
    if (name == QLatin1StringView("reduceTransparency"))
        return theme();
    for (const Switch &s : switches()) {
        if (name == QLatin1StringView(s.name))
            return display();
    }
    // Names outside the table have no holder, so value gives false and setSwitch does nothing for
    // them.
    return nullptr;
}

bool DisplaySettingsViewModel::value(const QString &name) const
{
    const QObject *object = holder(name);
    return object && object->property(name.toLatin1().constData()).toBool();
}

void DisplaySettingsViewModel::setSwitch(const QString &name, bool value)
{
    if (QObject *object = holder(name))
        object->setProperty(name.toLatin1().constData(), value);
}

QVariantList DisplaySettingsViewModel::rows(Card card) const
{
    QVariantList out;
    for (const Switch &s : switches()) {
        if (s.card != card)
            continue;
        // QML passes this name back to setSwitch to change the row's setting.
        const QString name = QLatin1StringView(s.name);
        out << QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("labelKey"), QLatin1StringView(s.labelKey)},
                           {QStringLiteral("icon"), QLatin1StringView(s.icon)},
                           {QStringLiteral("value"), value(name)}};
    }
    return out;
}

QVariantList DisplaySettingsViewModel::wallpapers() const
{
    const QString current = theme() ? theme()->chatWallpaperId() : QString();
    QVariantList out;
    for (const ChatWallpaper &wallpaper : ChatWallpapers::all()) {
        out << QVariantMap{{QStringLiteral("id"), wallpaper.id},
                           {QStringLiteral("labelKey"), wallpaper.labelKey},
                           {QStringLiteral("selected"), wallpaper.id == current}};
    }
    return out;
}

QVariantList DisplaySettingsViewModel::placements() const
{
    const DisplaySettings *d = display();
    QVariantList out;
    for (const auto placement : {GroupAssistantPlacement::Top, GroupAssistantPlacement::Chronological,
                                 GroupAssistantPlacement::SecondScreen}) {
        // The number is what setPlacement takes back. Without display settings the places are
        // still listed, but none is selected.
        out << QVariantMap{{QStringLiteral("placement"), int(placement)},
                           {QStringLiteral("labelKey"), GroupAssistantPlacement::labelKey(placement)},
                           {QStringLiteral("icon"), placementIcon(placement)},
                           {QStringLiteral("selected"), d && d->groupAssistantPlacement() == placement}};
    }
    return out;
}

void DisplaySettingsViewModel::setWallpaper(const QString &id)
{
    // The theme stores nothing for the wallpaper already chosen.
    if (ThemeController *t = theme(); t && ChatWallpapers::isKnown(id))
        t->setChatWallpaperId(id);
}

void DisplaySettingsViewModel::setPlacement(int placement)
{
    DisplaySettings *d = display();
    // QML passes a plain int, so the range is checked before the cast. The test relies on Top and
    // SecondScreen being the lowest and highest places with no gaps between; a place added outside
    // them would be ignored here.
    if (d && placement >= GroupAssistantPlacement::Top && placement <= GroupAssistantPlacement::SecondScreen)
        d->setGroupAssistantPlacement(static_cast<GroupAssistantPlacement::Value>(placement));
}
