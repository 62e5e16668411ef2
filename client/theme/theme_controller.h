#pragma once

#include "app_text_style.h"
#include "appearance_options.h"
#include "emoji_font_choice.h"
#include "emoji_font_manifest_entry.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

class EmojiFontCatalog;
class Preferences;

// Every appearance and display setting of the app, each one entry of the preferences
// store: read once at creation, written on each change. All settings share one change
// signal, so a view bound to any of them repaints on every change.
class ThemeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Stored appearance mode.
    Q_PROPERTY(AppearanceMode::Value mode READ mode WRITE setMode NOTIFY changed)
    // Whether the dark palette is in use (the mode, or the system's look for "system").
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    // Brand (accent) colour.
    Q_PROPERTY(QColor brandColor READ brandColor WRITE setBrandColor NOTIFY changed)
    // Font of code spans and blocks.
    Q_PROPERTY(AppMonospaceFontChoice::Value monospaceFontChoice READ monospaceFontChoice WRITE setMonospaceFontChoice NOTIFY changed)
    // Family used while the code font is the custom one.
    Q_PROPERTY(QString customMonospaceFontFamily READ customMonospaceFontFamily WRITE setCustomMonospaceFontFamily NOTIFY changed)
    // Key of the emoji font.
    Q_PROPERTY(QString emojiFontChoice READ emojiFontChoice NOTIFY changed)
    // Label of the emoji font.
    Q_PROPERTY(QString emojiFontLabel READ emojiFontLabel NOTIFY changed)
    // Licence text of the emoji font; empty when none.
    Q_PROPERTY(QString emojiFontLicense READ emojiFontLicense NOTIFY changed)
    // Text fonts in order of preference.
    Q_PROPERTY(QStringList fontFallbackChain READ fontFallbackChain WRITE setFontFallbackChain NOTIFY changed)
    // The installed families that interface text is drawn with, in order.
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies NOTIFY changed)
    // The installed families of code text, in order.
    Q_PROPERTY(QStringList codeFontFamilies READ codeFontFamilies NOTIFY changed)
    // Short label of the text-font chain.
    Q_PROPERTY(QString effectiveFontChainLabel READ effectiveFontChainLabel NOTIFY changed)
    // Label of the code font in use.
    Q_PROPERTY(QString effectiveMonospaceFontLabel READ effectiveMonospaceFontLabel NOTIFY changed)
    // Text size factor, 0.8 to 1.4.
    Q_PROPERTY(double fontScale READ fontScale WRITE setFontScale NOTIFY changed)
    // Interface zoom, 0.66 to 1.5.
    Q_PROPERTY(double interfaceScale READ interfaceScale WRITE setInterfaceScale NOTIFY changed)
    // Group and channel avatars as circles (else rounded squares).
    Q_PROPERTY(bool circularGroupAvatars READ circularGroupAvatars WRITE setCircularGroupAvatars NOTIFY changed)
    // Chat-folder filter bar of the chat list.
    Q_PROPERTY(bool showChatFolderFilter READ showChatFolderFilter WRITE setShowChatFolderFilter NOTIFY changed)
    // Search field of the chat list.
    Q_PROPERTY(bool showChatListSearch READ showChatListSearch WRITE setShowChatListSearch NOTIFY changed)
    // Hides the own phone number in the profile.
    Q_PROPERTY(bool hideSidebarPhone READ hideSidebarPhone WRITE setHideSidebarPhone NOTIFY changed)
    // Member titles beside sender names.
    Q_PROPERTY(bool showMemberTags READ showMemberTags WRITE setShowMemberTags NOTIFY changed)
    // Premium name colours in chat-list rows.
    Q_PROPERTY(bool showPremiumNameColors READ showPremiumNameColors WRITE setShowPremiumNameColors NOTIFY changed)
    // Premium emoji statuses in chat-list rows.
    Q_PROPERTY(bool showPremiumEmojiStatus READ showPremiumEmojiStatus WRITE setShowPremiumEmojiStatus NOTIFY changed)
    // Premium name colours of senders in conversations.
    Q_PROPERTY(bool showChatPremiumNameColors READ showChatPremiumNameColors WRITE setShowChatPremiumNameColors NOTIFY changed)
    // Premium emoji statuses of senders in conversations.
    Q_PROPERTY(bool showChatPremiumEmojiStatus READ showChatPremiumEmojiStatus WRITE setShowChatPremiumEmojiStatus NOTIFY changed)
    // Edit and read marks in bubbles.
    Q_PROPERTY(bool showMessageMetaIndicators READ showMessageMetaIndicators WRITE setShowMessageMetaIndicators NOTIFY changed)
    // Conversations open at the latest message.
    Q_PROPERTY(bool openChatsAtLatest READ openChatsAtLatest WRITE setOpenChatsAtLatest NOTIFY changed)
    // Consecutive image messages merged into one gallery.
    Q_PROPERTY(bool groupImageMessages READ groupImageMessages WRITE setGroupImageMessages NOTIFY changed)
    // Channels tab of the main tab bar.
    Q_PROPERTY(bool showChannelsTab READ showChannelsTab WRITE setShowChannelsTab NOTIFY changed)
    // Moments tab of the main tab bar.
    Q_PROPERTY(bool showMomentsTab READ showMomentsTab WRITE setShowMomentsTab NOTIFY changed)
    // Where the chat list shows the group-assistant row.
    Q_PROPERTY(GroupAssistantPlacement::Value groupAssistantPlacement READ groupAssistantPlacement WRITE setGroupAssistantPlacement NOTIFY changed)
    // Whether badges count messages or chats.
    Q_PROPERTY(UnreadBadgeMode::Value unreadBadgeMode READ unreadBadgeMode WRITE setUnreadBadgeMode NOTIFY changed)
    // Whether badges stop at "99+".
    Q_PROPERTY(UnreadBadgeOverflowMode::Value unreadBadgeOverflowMode READ unreadBadgeOverflowMode WRITE setUnreadBadgeOverflowMode NOTIFY changed)
    // True while the overflow mode is capped.
    Q_PROPERTY(bool capUnreadBadgeAt99 READ capUnreadBadgeAt99 WRITE setCapUnreadBadgeAt99 NOTIFY changed)
    // True while badges count chats.
    Q_PROPERTY(bool unreadBadgeShowsChatCount READ unreadBadgeShowsChatCount WRITE setUnreadBadgeShowsChatCount NOTIFY changed)
    // Id of the chat wallpaper.
    Q_PROPERTY(QString chatWallpaperId READ chatWallpaperId WRITE setChatWallpaperId NOTIFY changed)
    // Opaque surfaces without blur.
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY changed)

public:
    explicit ThemeController(std::shared_ptr<Preferences> prefs, QObject *parent = nullptr);
    ~ThemeController() override;

    // The controller the views read: the latest one created that is still alive.
    static ThemeController *current();
    // QML's instance: the current controller, or one over the shared preferences.
    static ThemeController *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    AppearanceMode::Value mode() const { return m_mode; }
    void setMode(AppearanceMode::Value mode);
    bool isDark() const;

    QColor brandColor() const { return m_brandColor; }
    void setBrandColor(const QColor &color);

    AppMonospaceFontChoice::Value monospaceFontChoice() const { return m_monospace; }
    void setMonospaceFontChoice(AppMonospaceFontChoice::Value choice);
    QString customMonospaceFontFamily() const { return m_customMonospace; }
    void setCustomMonospaceFontFamily(const QString &family);

    QString emojiFontChoice() const { return m_emojiKey; }
    QString emojiFontLabel() const { return m_emojiLabel; }
    QString emojiFontLicense() const { return m_emojiLicense; }
    // The chosen emoji font with the family under which its file is registered.
    EmojiFontChoice emojiFont() const;
    Q_INVOKABLE void useSystemEmojiFont();
    // Downloads and registers the font, then makes it the choice; on failure the error
    // reaches the caller and nothing changes.
    QCoro::Task<> setEmojiFont(EmojiFontManifestEntry entry);
    // Registers the chosen font's file when it is already on disk (no download).
    QCoro::Task<> loadSelectedEmojiFontIfAvailable();
    // The catalogue the emoji operations use; the shared one unless set.
    void setEmojiFontCatalog(EmojiFontCatalog *catalog);
    EmojiFontCatalog &emojiFontCatalog() const;
    static QString normalizeEmojiFontKey(const QString &stored);

    QStringList fontFallbackChain() const { return m_chain; }
    void setFontFallbackChain(const QStringList &chain);
    Q_INVOKABLE void addFontToFallbackChain(const QString &family);
    Q_INVOKABLE void moveFontInFallbackChain(int from, int to);
    Q_INVOKABLE void removeFontFromFallbackChainAt(int index);
    static QStringList cleanFontChain(const QStringList &chain);

    // The families of all interface text, as stored (first entry, emoji fonts, the rest,
    // the fixed tail).
    QStringList effectiveFontFamilyChain() const;
    QString effectiveFontChainLabel() const;
    QString effectiveMonospaceFontLabel() const;
    // The style's font with the chain applied, one weight step up when bold.
    QFont applyAppTextStyle(const AppTextStyleValue &style, bool bold = false) const;
    // The style's font for inline code and code blocks.
    QFont codeTextStyle(const AppTextStyleValue &style) const;
    // The families handed to the text engine: the stored names mapped to installed ones.
    QStringList fontFamilies() const;
    QStringList codeFontFamilies() const;
    // Maps stored family names to installed ones; registered emoji fonts by their names
    // in the text engine.
    QStringList installedFamilies(const QStringList &families) const;

    double fontScale() const { return m_fontScale; }
    void setFontScale(double scale);
    double interfaceScale() const { return m_interfaceScale; }
    void setInterfaceScale(double scale);
    // Text sizes are multiplied by this: the app view is scaled by the interface scale,
    // so text ends at the font scale times its nominal size.
    double textScale() const { return m_fontScale / m_interfaceScale; }

    bool circularGroupAvatars() const { return m_circularGroupAvatars; }
    void setCircularGroupAvatars(bool on) { setFlag(m_circularGroupAvatars, QStringLiteral("circularGroupAvatars"), on); }
    bool showChatFolderFilter() const { return m_showChatFolderFilter; }
    void setShowChatFolderFilter(bool on) { setFlag(m_showChatFolderFilter, QStringLiteral("showChatFolderFilter"), on); }
    bool showChatListSearch() const { return m_showChatListSearch; }
    void setShowChatListSearch(bool on) { setFlag(m_showChatListSearch, QStringLiteral("showChatListSearch"), on); }
    bool hideSidebarPhone() const { return m_hideSidebarPhone; }
    void setHideSidebarPhone(bool on) { setFlag(m_hideSidebarPhone, QStringLiteral("hideSidebarPhone"), on); }
    bool showMemberTags() const { return m_showMemberTags; }
    void setShowMemberTags(bool on) { setFlag(m_showMemberTags, QStringLiteral("showMemberTags"), on); }
    bool showPremiumNameColors() const { return m_showPremiumNameColors; }
    void setShowPremiumNameColors(bool on) { setFlag(m_showPremiumNameColors, QStringLiteral("showPremiumNameColors"), on); }
    bool showPremiumEmojiStatus() const { return m_showPremiumEmojiStatus; }
    void setShowPremiumEmojiStatus(bool on) { setFlag(m_showPremiumEmojiStatus, QStringLiteral("showPremiumEmojiStatus"), on); }
    bool showChatPremiumNameColors() const { return m_showChatPremiumNameColors; }
    void setShowChatPremiumNameColors(bool on) { setFlag(m_showChatPremiumNameColors, QStringLiteral("showChatPremiumNameColors"), on); }
    bool showChatPremiumEmojiStatus() const { return m_showChatPremiumEmojiStatus; }
    void setShowChatPremiumEmojiStatus(bool on) { setFlag(m_showChatPremiumEmojiStatus, QStringLiteral("showChatPremiumEmojiStatus"), on); }
    bool showMessageMetaIndicators() const { return m_showMessageMetaIndicators; }
    void setShowMessageMetaIndicators(bool on) { setFlag(m_showMessageMetaIndicators, QStringLiteral("showMessageMetaIndicators"), on); }
    bool openChatsAtLatest() const { return m_openChatsAtLatest; }
    void setOpenChatsAtLatest(bool on) { setFlag(m_openChatsAtLatest, QStringLiteral("openChatsAtLatest"), on); }
    bool groupImageMessages() const { return m_groupImageMessages; }
    void setGroupImageMessages(bool on) { setFlag(m_groupImageMessages, QStringLiteral("groupImageMessages"), on); }
    bool showChannelsTab() const { return m_showChannelsTab; }
    void setShowChannelsTab(bool on) { setFlag(m_showChannelsTab, QStringLiteral("showChannelsTab"), on); }
    bool showMomentsTab() const { return m_showMomentsTab; }
    void setShowMomentsTab(bool on) { setFlag(m_showMomentsTab, QStringLiteral("showMomentsTab"), on); }

    GroupAssistantPlacement::Value groupAssistantPlacement() const { return m_placement; }
    void setGroupAssistantPlacement(GroupAssistantPlacement::Value placement);
    UnreadBadgeMode::Value unreadBadgeMode() const { return m_badgeMode; }
    void setUnreadBadgeMode(UnreadBadgeMode::Value mode);
    UnreadBadgeOverflowMode::Value unreadBadgeOverflowMode() const { return m_overflowMode; }
    void setUnreadBadgeOverflowMode(UnreadBadgeOverflowMode::Value mode);
    bool capUnreadBadgeAt99() const { return m_overflowMode == UnreadBadgeOverflowMode::Capped; }
    void setCapUnreadBadgeAt99(bool on);
    bool unreadBadgeShowsChatCount() const { return m_badgeMode == UnreadBadgeMode::Chats; }
    void setUnreadBadgeShowsChatCount(bool on);
    // The badge text of a count under the current overflow mode.
    Q_INVOKABLE QString unreadBadgeText(qint64 count) const;

    QString chatWallpaperId() const { return m_wallpaperId; }
    void setChatWallpaperId(const QString &id);
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool on);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFlag(bool &field, const QString &key, bool on);
    // Replaces stored names of installed fonts by their family names (background).
    QCoro::Task<> normalizeStoredFamilies();
    static bool systemPrefersDark();

    std::shared_ptr<Preferences> m_prefs;
    AppearanceMode::Value m_mode = AppearanceMode::System;
    QColor m_brandColor;
    AppMonospaceFontChoice::Value m_monospace = AppMonospaceFontChoice::Menlo;
    QString m_customMonospace;
    QString m_emojiKey;
    QString m_emojiLabel;
    QString m_emojiLicense;
    std::optional<QString> m_emojiRuntimeFamily;
    EmojiFontCatalog *m_emojiCatalog = nullptr;
    QStringList m_chain;
    double m_fontScale = 1.0;
    double m_interfaceScale = 1.0;
    bool m_circularGroupAvatars = true;
    bool m_showChatFolderFilter = true;
    bool m_showChatListSearch = true;
    bool m_hideSidebarPhone = false;
    bool m_showMemberTags = false;
    bool m_showPremiumNameColors = true;
    bool m_showPremiumEmojiStatus = true;
    bool m_showChatPremiumNameColors = true;
    bool m_showChatPremiumEmojiStatus = true;
    bool m_showMessageMetaIndicators = true;
    bool m_openChatsAtLatest = false;
    bool m_groupImageMessages = true;
    bool m_showChannelsTab = false;
    bool m_showMomentsTab = true;
    GroupAssistantPlacement::Value m_placement = GroupAssistantPlacement::SecondScreen;
    UnreadBadgeMode::Value m_badgeMode = UnreadBadgeMode::Messages;
    UnreadBadgeOverflowMode::Value m_overflowMode = UnreadBadgeOverflowMode::Capped;
    QString m_wallpaperId;
    bool m_reduceTransparency = false;
    bool m_systemDark = false;
};
