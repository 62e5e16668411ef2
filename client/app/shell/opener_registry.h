#pragma once

#include "chat/conversation/chat_picker_model.h"
#include "chat/conversation/chat_view_model.h"
#include "chat/conversation/message_menu_openers.h"
#include "chat/conversation/pinned_messages_model.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class LinkHandler;
class TdClient;

// The end of a wait for a link's chat pick.
class ChatPickWait : public QObject {
    Q_OBJECT
signals:
    void ended();
};

// The shell's one opener registry: every place that a tap, a link or a menu entry leads to
// is an entry here. The screens that exist register their targets when the shell starts;
// an entry without a target shows its fallback toast, so that nothing the user taps goes
// nowhere. Links go through the one link handler, whose places are entries here too.
class OpenerRegistry : public QObject, public MessageOpener {
    Q_OBJECT
    QML_ELEMENT
    // The view the registry serves: toasts, dialogs and the proxy sheet show over its window
    // when no screen item is given.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    enum Target {
        Chat, // (chat id, title, message id or null)
        Search, // the global search
        StickerSet, // (set id as decimal text)
        Sticker, // ({animatedFileId, videoFileId, imageFileId, setId})
        ChatPicker, // (title key): answers the ChatPickerModel it shows
        ProxySettings, // (add form)
        Root, // the shown tab back to its first page
        PinnedMessages, // the conversation's pinned messages
        ScheduledMessages,
        ImageViewer, // (chat id, photo message ids, start index, [{fileId, miniThumbnail}] of each)
        VideoPlayer, // (chat id, message id, muted, {fileId, thumbnailFileId, width, height})
        Location, // (chat id, message id, {latitude, longitude, title, address})
        Profile, // (user id, name)
        Call, // (user id, video)
        ChatInfo, // (chat id, title)
        Summary, // (chat id)
        TopicMode, // (chat id, topic id or 0)
        ReadLater, // (chat id, message id)
        Playlist, // (chat id, message id)
        SaveImage, // (chat id, message id, image file id)
        MiniApp, // (bot user id, chat id, title, url)
        EmojiStatusPicker, // (custom emoji id as decimal text)
        // Chat information's entries.
        ChatMembers, // (chat id)
        AddMembers, // (chat id)
        QrCode, // (title, chat id, is group[, show back])
        ChatSearch, // (chat id, title)
        ChatFolders, // (chat id)
        SharedMedia, // (chat id, title, tab, heading key, {hideTabs, showBack})
        GroupManagement, // (chat id, title)
        Settings, // (page name, or empty for the hub)
        // The settings pages that the settings hub does not hold, each with no arguments.
        ProfileEditor,
        NotificationSettings,
        AppearanceSettings,
        DisplayOptions,
        TranslationSettings,
        SummarySettings,
        ActiveSessions,
        BlockedUsers,
        AppLockSettings,
        AccountBackup,
        KeywordBlockerSettings,
        AutoDeleteSettings,
        ApiCredentials,
        ReviewPrompt,
        CleanModeSettings,
        AdminLog, // (chat id): group management's event log
        ReadLaterInbox, // ([show back]): the read-later inbox
        // The contacts tab's screens.
        FindPeople, // (show back)
        CreateGroup, // (show back)
        CreateChannel, // (show back)
        AudioSearch, // (): the conversation's audio search, sending into it
        // The Moments and Channels tabs' screens.
        ChannelFeed, // ([the channels known so far]): the merged feed of the user's channels
        ChannelPost, // (chat id, message id[, the feed's detail of it]): a channel post with its comments
        Stories, // (chat id, story id or 0[, story ids]): the story viewer from that chat's stories
        Forum, // (chat id, title, topic id or 0): a forum group as its post feed
        ForumSettings, // (chat id, title)
        MiniAppLink, // (bot username, start parameter, web-app short name or empty for the main one)
        MiniAppReplyKeyboard, // (bot user id, button text, url)
        // The own profile editor's image editor and the active sessions' login QR scanner;
        // each reads what it needs from its context page and answers to it.
        AvatarEditor, // (): the context's avatarSource, answered through avatarEdited(path)
        LoginQrScanner, // (): a logged-in device is reported through the context's loginScanned()
        ForumBrowser // (chat id, title): the two-pane topic browser over the list's chats
    };
    Q_ENUM(Target)
    static constexpr int kTargetCount = int(ForumBrowser) + 1;

    explicit OpenerRegistry(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit OpenerRegistry(TdClient *client, QObject *parent = nullptr);
    ~OpenerRegistry() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // Registers the target of an entry: a function called with the screen item the request
    // came from followed by the entry's arguments; it answers false when it could not open.
    // Anything that is not a function removes the target.
    Q_INVOKABLE void setTarget(int target, const QJSValue &open);
    Q_INVOKABLE bool hasTarget(int target) const;
    // The string key of the toast an entry shows while it has no target.
    static QString fallbackKey(Target target);
    static QString targetName(Target target);
    // The target of a name ("ProfileEditor"); -1 for none.
    Q_INVOKABLE static int targetNamed(const QString &name);

    // An entry with its arguments: the target when registered, else the fallback toast over
    // the context's window. True when a target took it.
    Q_INVOKABLE bool open(int target, QQuickItem *context, const QVariantList &arguments = {});

    // A link the user activated in the context's screen: through the link handler.
    Q_INVOKABLE void openLink(QQuickItem *context, const QString &link, const QString &shownText = QString());

    // Taps in an open conversation, by message id.
    Q_INVOKABLE void openImage(QQuickItem *context, ChatViewModel *chat, qint64 messageId);
    Q_INVOKABLE void playVideo(QQuickItem *context, ChatViewModel *chat, qint64 messageId, bool muted = false);
    Q_INVOKABLE void openSticker(QQuickItem *context, ChatViewModel *chat, qint64 messageId);
    // A pinned card's media on its own: the player for a video, else the viewer over its one
    // picture; the message need not be among the chat's loaded ones.
    Q_INVOKABLE void openPinnedMedia(QQuickItem *context, PinnedMessagesModel *pinned, qint64 messageId);
    Q_INVOKABLE void openLocation(QQuickItem *context, ChatViewModel *chat, qint64 messageId);
    Q_INVOKABLE void openSenderProfile(QQuickItem *context, ChatViewModel *chat, qint64 messageId);
    Q_INVOKABLE void startCall(QQuickItem *context, ChatViewModel *chat, bool video);
    // A menu action (a MessageAction value) that neither the menu nor the conversation
    // carries out.
    Q_INVOKABLE void messageAction(QQuickItem *context, ChatViewModel *chat, int action, qint64 messageId);

    // Forwards one message to a chat the user picks, with a toast of the outcome.
    Q_INVOKABLE void forwardMessage(QQuickItem *context, qint64 chatId, qint64 messageId);

    // A chat picker over the registry's client for a link's pick, owned by QML.
    Q_INVOKABLE ChatPickerModel *makeChatPicker(const QString &titleKey);

    // The link handler's and the transcript's targets.
    void openImages(QList<ChatMessagePtr> photos, int start) override;
    void openSticker(ChatMessagePtr message) override;
    void playVideo(ChatMessagePtr message, bool muted) override;
    QString startCall(qint64 userId, bool isVideo) override;
    void openProfile(qint64 userId, QString name) override;
    void openLink(QString url) override;
    void openMiniApp(qint64 botUserId, qint64 chatId, QString title, QString url) override;
    void toast(QString text) override;
    bool isMounted() const override;

signals:
    void viewChanged();
    // Every entry asked for, and whether a target took it; the fallback showed otherwise.
    void opened(int target, bool handled);

private:
    friend class RegistryLinkOpener;
    // The target's answer; undefined when it has none.
    QJSValue invoke(Target target, QQuickItem *context, const QVariantList &arguments, bool *handled);
    bool openFrom(Target target, const QVariantList &arguments);
    QQuickItem *contextItem() const;
    OpenerChat openerChat(ChatViewModel *chat) const;

    // Its maker's client, else its engine's.
    TdClient *client() const;

    TdClient *m_client = nullptr;
    QPointer<QQuickItem> m_view;
    QHash<int, QJSValue> m_targets;
    void openIncomingLinks();

    std::shared_ptr<LinkHandler> m_links;
    // The screen item of the request being handled; toasts of the transcript's rules go there.
    QPointer<QQuickItem> m_context;
    qint64 m_chatId = 0;
};
