#pragma once

#include "appearance_options.h"

#include <QObject>
#include <QQmlEngine>
#include <memory>

class Preferences;

// The display settings of the chat list, the conversations and the main tabs, one row each:
// type, property (also its preferences key), the setter's name after "set", default.
#define VESK_DISPLAY_SETTINGS(X)                                                                                       \
    /* Group and channel avatars as circles (else rounded squares). */                                                 \
    X(bool, circularGroupAvatars, CircularGroupAvatars, true)                                                          \
    /* Chat-folder filter bar of the chat list. */                                                                     \
    X(bool, showChatFolderFilter, ShowChatFolderFilter, true)                                                          \
    /* Search field of the chat list. */                                                                               \
    X(bool, showChatListSearch, ShowChatListSearch, true)                                                              \
    /* Hides the own phone number in the profile. */                                                                   \
    X(bool, hideSidebarPhone, HideSidebarPhone, false)                                                                 \
    /* Member titles beside sender names. */                                                                           \
    X(bool, showMemberTags, ShowMemberTags, false)                                                                     \
    /* Premium name colours in chat-list rows. */                                                                      \
    X(bool, showPremiumNameColors, ShowPremiumNameColors, true)                                                        \
    /* Premium emoji statuses in chat-list rows. */                                                                    \
    X(bool, showPremiumEmojiStatus, ShowPremiumEmojiStatus, true)                                                      \
    /* Premium name colours of senders in conversations. */                                                            \
    X(bool, showChatPremiumNameColors, ShowChatPremiumNameColors, true)                                                \
    /* Premium emoji statuses of senders in conversations. */                                                          \
    X(bool, showChatPremiumEmojiStatus, ShowChatPremiumEmojiStatus, true)                                              \
    /* Edit and read marks in bubbles. */                                                                              \
    X(bool, showMessageMetaIndicators, ShowMessageMetaIndicators, true)                                                \
    /* Conversations open at the latest message. */                                                                    \
    X(bool, openChatsAtLatest, OpenChatsAtLatest, false)                                                               \
    /* Consecutive image messages merged into one gallery. */                                                          \
    X(bool, groupImageMessages, GroupImageMessages, true)                                                              \
    /* Channels tab of the main tab bar. */                                                                            \
    X(bool, showChannelsTab, ShowChannelsTab, false)                                                                   \
    /* Moments tab of the main tab bar. */                                                                             \
    X(bool, showMomentsTab, ShowMomentsTab, true)                                                                      \
    /* Where the chat list shows the group-assistant row. */                                                           \
    X(GroupAssistantPlacement::Value, groupAssistantPlacement, GroupAssistantPlacement,                                \
      GroupAssistantPlacement::SecondScreen)                                                                           \
    /* Whether badges count messages or chats. */                                                                      \
    X(UnreadBadgeMode::Value, unreadBadgeMode, UnreadBadgeMode, UnreadBadgeMode::Messages)                             \
    /* Whether badges stop at "99+". */                                                                                \
    X(UnreadBadgeOverflowMode::Value, unreadBadgeOverflowMode, UnreadBadgeOverflowMode, UnreadBadgeOverflowMode::Capped)

#define VESK_DISPLAY_SETTING_PROPERTY(T, name, Name, fallback)                                                         \
    Q_PROPERTY(T name READ name WRITE set##Name NOTIFY name##Changed)
#define VESK_DISPLAY_SETTING_ACCESSORS(T, name, Name, fallback)                                                        \
    T name() const { return m_##name; }                                                                                \
    void set##Name(T value);
#define VESK_DISPLAY_SETTING_SIGNAL(T, name, Name, fallback) void name##Changed();
#define VESK_DISPLAY_SETTING_FIELD(T, name, Name, fallback) T m_##name = fallback;

// Each setting is one entry of the preferences store under its property name: read once at
// creation, written on each change. Every setter stores and notifies, even an unchanged value.
class DisplaySettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    VESK_DISPLAY_SETTINGS(VESK_DISPLAY_SETTING_PROPERTY)
    // True while the overflow mode is capped.
    Q_PROPERTY(bool capUnreadBadgeAt99 READ capUnreadBadgeAt99 WRITE setCapUnreadBadgeAt99 NOTIFY
                   unreadBadgeOverflowModeChanged)
    // True while badges count chats.
    Q_PROPERTY(bool unreadBadgeShowsChatCount READ unreadBadgeShowsChatCount WRITE setUnreadBadgeShowsChatCount NOTIFY
                   unreadBadgeModeChanged)

public:
    explicit DisplaySettings(std::shared_ptr<Preferences> prefs, QObject *parent = nullptr);
    ~DisplaySettings() override;

    // The settings the views read: the latest object created that is still alive.
    static DisplaySettings *current();
    // QML's instance: the current settings, or settings over the shared preferences.
    static DisplaySettings *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    VESK_DISPLAY_SETTINGS(VESK_DISPLAY_SETTING_ACCESSORS)

    bool capUnreadBadgeAt99() const { return m_unreadBadgeOverflowMode == UnreadBadgeOverflowMode::Capped; }
    void setCapUnreadBadgeAt99(bool on);
    bool unreadBadgeShowsChatCount() const { return m_unreadBadgeMode == UnreadBadgeMode::Chats; }
    void setUnreadBadgeShowsChatCount(bool on);
    // The badge text of a count under the current overflow mode.
    Q_INVOKABLE QString unreadBadgeText(qint64 count) const;

signals:
    VESK_DISPLAY_SETTINGS(VESK_DISPLAY_SETTING_SIGNAL)

private:
    std::shared_ptr<Preferences> m_prefs;
    VESK_DISPLAY_SETTINGS(VESK_DISPLAY_SETTING_FIELD)
};
