#pragma once

#include "chat/composer/composer_target.h"
#include "chat/stickers/sticker_store.h"
#include "chat_state_model.h"
#include "conversation_types.h"
#include "history_window.h"
#include "message_actions.h"
#include "message_list_model.h"
#include "message_names.h"
#include "message_sender.h"
#include "pinned_strip.h"
#include "platform/notify_diff.h"
#include "send_requests.h"
#include "tdlib/chat_message.h"
#include "tdlib/message_button.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <optional>

class KeywordBlocker;
class ReadMarker;
class TdClient;

// The model of one open conversation: the window of its history as message rows, its
// header state, read marking, and forwarders to its message sender. Its draft session (draft(): the composer's
// draft, reply and edit targets) follows TDLib's chat draft. Created per open chat;
// open() starts it, close() ends it in TDLib, dispose() silences it. Answers that arrive
// for a closed or disposed model, another window or another account are dropped.
class ChatViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A conversation session makes the chat view model")
    // The shown messages, oldest first.
    Q_PROPERTY(MessageListModel *messages READ messages CONSTANT)
    // The chat's header state, with a signal per property.
    Q_PROPERTY(ChatStateModel *state READ state CONSTANT)
    // The chat; set before open().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY headerChanged)
    // Chat title ("Saved Messages" for the own chat).
    Q_PROPERTY(QString title READ title NOTIFY headerChanged)
    // Title with the member count of a group.
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY headerChanged)
    // Presence and what others are doing.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headerChanged)
    // File id of the small chat photo; 0 when none.
    Q_PROPERTY(qint64 chatPhotoFileId READ chatPhotoFileId NOTIFY headerChanged)
    // Group or channel.
    Q_PROPERTY(bool isGroupOrChannel READ isGroupOrChannel NOTIFY headerChanged)
    // Broadcast channel.
    Q_PROPERTY(bool isChannel READ isChannel NOTIFY headerChanged)
    // Members of a group; 0 until known.
    Q_PROPERTY(int memberCount READ memberCount NOTIFY headerChanged)
    // The private peer is online.
    Q_PROPERTY(bool peerOnline READ peerOnline NOTIFY headerChanged)
    // The private peer's presence or the secret chat's state.
    Q_PROPERTY(QString peerStatusText READ peerStatusText NOTIFY headerChanged)
    // The private peer is a bot.
    Q_PROPERTY(bool isBot READ isBot NOTIFY headerChanged)
    // A secret chat.
    Q_PROPERTY(bool isSecretChat READ isSecretChat NOTIFY headerChanged)
    // Notifications are muted.
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY headerChanged)
    // The composer may send.
    Q_PROPERTY(bool canSendMessages READ canSendMessages NOTIFY headerChanged)
    // Member of the group or channel.
    Q_PROPERTY(bool isMember READ isMember NOTIFY headerChanged)
    // Not a member and may join.
    Q_PROPERTY(bool canJoin READ canJoin NOTIFY headerChanged)
    // Joining needs approval.
    Q_PROPERTY(bool joinByRequest READ joinByRequest NOTIFY headerChanged)
    // May delete others' messages.
    Q_PROPERTY(bool canDeleteMessages READ canDeleteMessages NOTIFY headerChanged)
    // Why the composer is disabled; empty when it is not.
    Q_PROPERTY(QString composerNotice READ composerNotice NOTIFY headerChanged)
    // The chat is closed for violating the service's terms.
    Q_PROPERTY(bool tosRestricted READ tosRestricted NOTIFY headerChanged)
    // Read state.
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY readStateChanged)
    Q_PROPERTY(bool isMarkedAsUnread READ isMarkedAsUnread NOTIFY readStateChanged)
    Q_PROPERTY(qint64 lastReadInboxId READ lastReadInboxId NOTIFY readStateChanged)
    Q_PROPERTY(qint64 lastReadOutboxId READ lastReadOutboxId NOTIFY readStateChanged)
    // The opening sequence finished.
    Q_PROPERTY(bool initialLoadDone READ initialLoadDone NOTIFY headerChanged)
    // The window was loaded around a message and need not reach the latest.
    Q_PROPERTY(bool detachedFromLatest READ detachedFromLatest NOTIFY headerChanged)
    // An older page is being fetched.
    Q_PROPERTY(bool isLoadingOlder READ isLoadingOlder NOTIFY headerChanged)
    // Older messages may exist and none are being fetched.
    Q_PROPERTY(bool canLoadOlder READ canLoadOlder NOTIFY headerChanged)
    // Someone is typing or doing something.
    Q_PROPERTY(bool hasActiveChatAction READ hasActiveChatAction NOTIFY headerChanged)
    // Shown as forum topics.
    Q_PROPERTY(bool isForum READ isForum NOTIFY headerChanged)
    Q_PROPERTY(bool forumTopicsLoading READ forumTopicsLoading NOTIFY headerChanged)
    // ForumTopicOption values.
    Q_PROPERTY(QVariantList forumTopics READ forumTopicsVariant NOTIFY headerChanged)
    // The pinned bar: message id (0 when none), its text, position and count.
    Q_PROPERTY(qint64 pinnedMessageId READ pinnedMessageId NOTIFY headerChanged)
    Q_PROPERTY(QString pinnedText READ pinnedText NOTIFY headerChanged)
    Q_PROPERTY(int pinnedIndex READ pinnedIndex NOTIFY headerChanged)
    Q_PROPERTY(int pinnedCount READ pinnedCount NOTIFY headerChanged)
    Q_PROPERTY(bool pinnedDismissed READ pinnedDismissed NOTIFY headerChanged)
    Q_PROPERTY(bool hasNextPinnedMessage READ hasNextPinnedMessage NOTIFY headerChanged)
    // The bot's menu button, when it has one.
    Q_PROPERTY(bool hasBotMenu READ hasBotMenu NOTIFY headerChanged)
    Q_PROPERTY(BotMenuInfo botMenu READ botMenuValue NOTIFY headerChanged)
    // BotCommandOption values.
    Q_PROPERTY(QVariantList botCommands READ botCommandsVariant NOTIFY headerChanged)
    // Stars per outgoing message.
    Q_PROPERTY(qint64 paidMessageStarCount READ paidMessageStarCount NOTIFY headerChanged)
    // Auto-delete time of new messages; 0 = off.
    Q_PROPERTY(qint64 autoDeleteSeconds READ autoDeleteSeconds NOTIFY headerChanged)
    // Own name on outgoing messages.
    Q_PROPERTY(QString selfLabel READ selfLabel NOTIFY headerChanged)
    // Sending state: composer placeholder, send-as switch.
    Q_PROPERTY(QString inputPlaceholder READ inputPlaceholder NOTIFY headerChanged)
    Q_PROPERTY(bool canChooseMessageSender READ canChooseMessageSender NOTIFY headerChanged)
    // The composer's side of this conversation (a SendComposerTarget owned by the model).
    Q_PROPERTY(ComposerTarget *composerTarget READ composerTarget CONSTANT)
public:
    struct Setup {
        qint64 chatId = 0;
        std::optional<qint64> focusMessageId;
        bool openAtLatest = false;
        // The chat row's last message, shown at once.
        ChatMessagePtr seedMessage;
        QString title;
    };
    struct Options {
        // The client every request goes to; required.
        TdClient *client = nullptr;
        // nullptr: the shared blocker.
        KeywordBlocker *keywords = nullptr;
        // Whether read receipts are withheld (ghost mode); unset: the preference.
        std::function<bool()> suppressReadReceipts;
    };

    // Throws std::invalid_argument without options.client.
    ChatViewModel(Setup setup, Options options, QObject *parent = nullptr);
    ~ChatViewModel() override;

    // Time limit of every request the model awaits, on the app clock; a request that
    // passes it counts as failed.
    static constexpr std::chrono::milliseconds kRequestLimit{15000};
    // Chat actions vanish this long after the last one, on the app clock.
    static constexpr std::chrono::milliseconds kChatActionExpiry{6000};

    MessageListModel *messages() { return m_window->rows(); }
    // The window of the chat's history.
    HistoryWindow *window() const { return m_window; }
    // Send, edit, delete, react, pin, forward and report on the window's messages.
    MessageActions *actions() const { return m_actions; }
    // Builds and sends every send of the chat.
    MessageSender *sender() const { return m_sender; }
    // Records of the window.
    ChatMessagePtr messageAt(int row) const { return m_window->rows()->at(row); }
    ChatMessagePtr messageById(qint64 messageId) const { return m_window->byId(messageId); }
    // Every loaded record, hidden ones included, oldest first.
    const QList<ChatMessagePtr> &loadedMessages() const { return m_window->all(); }
    const QList<ChatMessagePtr> &visibleMessages() const { return m_window->rows()->messages(); }

    qint64 chatId() const { return m_setup.chatId; }
    void setChatId(qint64 chatId);
    ChatStateModel *state() const { return m_state; }
    QString title() const { return m_state->title(); }
    QString headerTitle() const;
    QString subtitle() const;
    qint64 chatPhotoFileId() const { return m_state->chatPhotoFileId(); }
    std::optional<TdFileRef> chatPhoto() const { return m_state->chatPhoto(); }
    bool isGroupOrChannel() const { return m_state->isGroupOrChannel(); }
    bool isChannel() const { return m_state->isChannel(); }
    int memberCount() const { return m_state->memberCount(); }
    std::optional<qint64> peerUserId() const { return m_state->peerUserId(); }
    std::optional<qint64> supergroupId() const { return m_state->supergroupId(); }
    bool peerOnline() const { return m_state->peerOnline(); }
    QString peerStatusText() const { return m_state->peerStatusText(); }
    bool isBot() const { return m_state->isBot(); }
    bool isSecretChat() const { return m_state->isSecretChat(); }
    QString secretChatState() const { return m_state->secretChatState(); }
    bool isMuted() const { return m_state->isMuted(); }
    bool canSendMessages() const { return m_state->canSendMessages(); }
    bool isMember() const { return m_state->isMember(); }
    bool canJoin() const { return m_state->canJoin(); }
    bool joinByRequest() const { return m_state->joinByRequest(); }
    bool canDeleteMessages() const { return m_state->canDeleteMessages(); }
    QString composerNotice() const { return m_state->composerNotice(); }
    bool tosRestricted() const { return m_window->isRestricted(); }
    // The read state as the screen shows it (signalled with readStateChanged).
    int unreadCount() const { return m_state->shownUnreadCount(); }
    bool isMarkedAsUnread() const { return m_state->shownIsMarkedAsUnread(); }
    qint64 lastReadInboxId() const { return m_state->shownLastReadInboxId(); }
    qint64 lastReadOutboxId() const { return m_state->shownLastReadOutboxId(); }
    bool initialLoadDone() const { return m_initialLoadDone; }
    bool detachedFromLatest() const { return m_window->detachedFromLatest(); }
    bool isLoadingOlder() const { return m_window->isLoadingOlder(); }
    bool hasMoreOlder() const { return m_window->hasMoreOlder(); }
    bool canLoadOlder() const { return m_window->canLoadOlder(); }
    bool hasActiveChatAction() const { return !m_chatActions.isEmpty(); }
    const QMap<qint64, ChatActionInfo> &chatActions() const { return m_chatActions; }
    bool isForum() const { return m_state->isForum(); }
    bool forumTopicsLoading() const { return m_forumTopicsLoading; }
    QList<ForumTopicOption> forumTopics() const { return m_forumTopics; }
    QVariantList forumTopicsVariant() const;
    ChatMessagePtr pinnedMessage() const { return m_pinned.shown(); }
    QList<ChatMessagePtr> pinnedMessages() const { return m_pinned.messages(); }
    qint64 pinnedMessageId() const { return m_pinned.shown() ? m_pinned.shown()->id : 0; }
    QString pinnedText() const { return m_pinned.shown() ? m_pinned.shown()->text : QString(); }
    int pinnedIndex() const { return m_pinned.index(); }
    int pinnedCount() const { return m_pinned.count(); }
    bool pinnedDismissed() const { return m_pinned.dismissed(); }
    bool hasNextPinnedMessage() const { return m_pinned.hasNext(); }
    bool hasBotMenu() const { return m_botMenu.has_value(); }
    std::optional<BotMenuInfo> botMenu() const { return m_botMenu; }
    BotMenuInfo botMenuValue() const { return m_botMenu.value_or(BotMenuInfo()); }
    QList<BotCommandOption> botCommands() const { return m_botCommands; }
    QVariantList botCommandsVariant() const;
    qint64 paidMessageStarCount() const { return m_state->paidMessageStarCount(); }
    qint64 autoDeleteSeconds() const { return m_state->autoDeleteSeconds(); }
    QString selfLabel() const { return m_selfLabel; }
    std::optional<TdFileRef> myPhoto() const { return m_myPhoto; }
    std::optional<qint64> myUserId() const { return m_myUserId; }
    std::optional<ChatSenderInfo> cachedSender(qint64 senderId) const { return m_names->cached(senderId); }
    bool isDisposed() const { return m_disposed; }
    // The client every request of this chat goes to.
    TdClient *tdClient() const { return m_client; }

    // Opens the chat in TDLib, follows its updates and loads the header and the first
    // window; returns at once.
    Q_INVOKABLE void open();
    // Saves a pending draft, stops following updates and closes the chat in TDLib.
    Q_INVOKABLE void close();
    // Silences the model: no notification, no further work.
    Q_INVOKABLE void dispose();

    // Paging and jumps; each answers as TDLib does and never throws.
    QCoro::Task<bool> loadOlder();
    QCoro::Task<bool> loadOlderLocal();
    // True when the message is shown afterwards.
    QCoro::Task<bool> loadAroundMessage(qint64 messageId, bool onlyLocal = false, bool scrollToTarget = true);
    QCoro::Task<bool> loadLatestHistory();
    QCoro::Task<> markLoadedMessagesRead();
    QCoro::Task<> loadForumTopics();
    // The same, started from QML.
    Q_INVOKABLE void requestOlder();
    Q_INVOKABLE void jumpToMessage(qint64 messageId);
    Q_INVOKABLE void returnToLatest();
    Q_INVOKABLE void markRead();
    Q_INVOKABLE void requestForumTopics();

    // One-shot scroll requests of the screen; 0 when none.
    Q_INVOKABLE qint64 consumePendingScrollToId();
    Q_INVOKABLE qint64 consumeRestoreTop();

    Q_INVOKABLE void sendTyping();

    // Pinned bar stepping; nullptr when there is no further message.
    ChatMessagePtr nextPinnedMessage();
    ChatMessagePtr previousPinnedMessage();
    Q_INVOKABLE qint64 showNextPinned();
    Q_INVOKABLE qint64 showPreviousPinned();
    Q_INVOKABLE void dismissPinned();

    // ---- Sending (through sender()), send settings, drafts, editing and actions
    // (chat_view_model_send*.cpp).

    // What a send call came to; nothing is sent unless it is `sent`.
    using SendResult = MessageSender::SendResult;

    ComposerTarget *composerTarget();
    // The composer's draft, reply and edit targets: the composer reads and writes it
    // directly; sends read and consume it.
    DraftSession *draft() const { return m_draft; }
    SendResult sendFormatted(const QString &text, const QJsonArray &entities = {});
    Q_INVOKABLE void sendCommand(const QString &command);
    void sendKeyboardButtonText(const QString &text);
    QCoro::Task<QJsonObject> answerCallbackButton(qint64 messageId, MessageButton button);
    // "/start" to the bot: the composer shows at once; a refusal brings the start bar back
    // with its toast.
    void sendBotStart();
    QCoro::Task<> sendBotStartTask();
    void sendVoice(const QString &path, int durationSeconds);
    void sendAudio(const QString &path);
    // Sends the music file of another chat's message, or copies the message when that fails.
    QCoro::Task<> sendAudioFromMessage(qint64 fromChatId, ChatMessagePtr message);
    void sendSticker(const StickerStore::Item &sticker);
    bool sendPoll(const QString &question, const QStringList &options);
    bool sendChecklist(const QString &title, const QStringList &tasks);
    void sendLocation(double latitude, double longitude);
    SendResult sendPhoto(const QString &path, const QString &caption);
    SendResult sendVideo(const QString &path, const QString &caption);
    SendResult sendDocument(const QString &path, const QString &caption);
    // Visual album(s) first, then documents, then animations; the caption goes on one message.
    SendResult sendMediaBundle(const MediaSendBundle &bundle);
    // Unix seconds of the next send; consumed by it.
    void setPendingScheduleDate(std::optional<qint64> unixSeconds) { m_sender->setPendingScheduleDate(unixSeconds); }
    std::optional<qint64> pendingScheduleDate() const { return m_sender->pendingScheduleDate(); }

    // Send-as identities.
    QString inputPlaceholder() const;
    const QList<MessageSenderOption> &messageSenders() const { return m_messageSenders; }
    const std::optional<MessageSenderOption> &selectedMessageSender() const { return m_selectedMessageSender; }
    bool canChooseMessageSender() const { return m_messageSenders.size() >= 2; }
    QCoro::Task<> loadAvailableMessageSenders();
    // Shows the choice at once; puts the previous one back and answers false on refusal.
    QCoro::Task<bool> selectMessageSender(MessageSenderOption option);
    const std::optional<ReplyKeyboardMarkup> &replyKeyboard() const { return m_window->replyKeyboard(); }

    // Patches the loaded copy at once and puts it back when TDLib refuses the edit; ends
    // edit mode when the draft edits this message.
    SendResult editMessageText(qint64 messageId, const QString &text, const QJsonArray &entities = {});

    // Message and chat actions. Tasks throw TdError on refusal; the invokables below
    // catch it and ask for the failure toast (toastRequested).
    void deleteMessages(const QList<qint64> &ids);
    QCoro::Task<> deleteMessagesNow(QList<qint64> ids);
    QCoro::Task<> deleteMessagesFromSender(ChatMessagePtr message);
    void addReaction(qint64 messageId, const QString &emoji);
    // The id is a decimal text: it may pass what a double holds exactly.
    bool addCustomReaction(qint64 messageId, const QString &customEmojiId);
    void toggleReaction(const ChatMessagePtr &message, const MessageReaction &reaction);
    void saveFavoriteSticker(qint64 stickerFileId);
    QCoro::Task<> saveToFavorites(QList<qint64> ids);
    QCoro::Task<> pinMessage(ChatMessagePtr message);
    QCoro::Task<> unpinMessage(ChatMessagePtr message);
    QCoro::Task<> blockSender(ChatMessagePtr message);
    QCoro::Task<> reportMessage(ChatMessagePtr message);
    QCoro::Task<> blockAndReportSender(ChatMessagePtr message);
    QCoro::Task<> translateMessage(qint64 messageId, QString languageCode);
    // A translation of another service: fetch yields the text.
    QCoro::Task<> translateMessageExternally(qint64 messageId, QString languageCode,
                                             std::function<QCoro::Task<QString>()> fetch, bool showLoading = true);
    // Joins; a refusal or a join that is not completed shows its toast and changes nothing.
    QCoro::Task<> joinChat();
    QCoro::Task<> leaveChat();
    QCoro::Task<> toggleMute();
    QCoro::Task<> toggleChecklistTask(ChatMessagePtr message, int taskId, bool done);
    void cancelSendingMessage(qint64 messageId);
    // "+1". In a paid chat it sends only once the price was confirmed; false when nothing went out.
    bool repeatMessage(const ChatMessagePtr &message, bool paidPriceConfirmed = false);
    QCoro::Task<QList<MessageReactionUser>> reactionUsers(ChatMessagePtr message, MessageReaction reaction);
    // A comment was posted under the message: its count grows by one (chat_view_model_threads.cpp).
    void countSentComment(const ChatMessagePtr &message);
    bool joinRequestSent() const { return m_joinRequestSent; }
    // "/start" was sent from the start bar.
    bool botStarted() const { return m_botStarted; }
    bool isBlockedSender(qint64 senderId) const { return m_blockedSenderIds.contains(senderId); }

    Q_INVOKABLE void deleteMessage(qint64 messageId) { deleteMessages({messageId}); }
    Q_INVOKABLE void requestSaveToFavorites(const QList<qint64> &ids);
    Q_INVOKABLE void requestPin(qint64 messageId);
    Q_INVOKABLE void requestUnpin(qint64 messageId);
    Q_INVOKABLE void requestBlockSender(qint64 messageId);
    Q_INVOKABLE void requestReport(qint64 messageId);
    Q_INVOKABLE void requestBlockAndReport(qint64 messageId);
    Q_INVOKABLE void requestDeleteFromSender(qint64 messageId);
    Q_INVOKABLE void requestTranslate(qint64 messageId, const QString &languageCode);
    // A translation by another service; a failure shows as a toast.
    void requestTranslateExternally(qint64 messageId, const QString &languageCode,
                                    std::function<QCoro::Task<QString>()> fetch);
    // Awaits an action; a refusal asks for the toast with the key. True when it went through.
    QCoro::Task<bool> runReported(QCoro::Task<> task, QString toastKey);
    Q_INVOKABLE void requestJoin();
    Q_INVOKABLE void requestLeave();
    Q_INVOKABLE void requestToggleMute();
    Q_INVOKABLE void requestToggleChecklistTask(qint64 messageId, int taskId, bool done);
    Q_INVOKABLE void requestRepeat(qint64 messageId);
    Q_INVOKABLE void confirmRepeat(qint64 messageId);

signals:
    // Anything of the chat or its loaded messages changed: C++ listeners re-read what they use.
    void changed();
    // A value of the properties that notify with it changed (title, status, permissions,
    // pinned messages, window state): bindings re-read. Not sent for a read-state change alone.
    void headerChanged();
    // The unread count, the unread mark or a read boundary moved.
    void readStateChanged();
    // A failed action: the string key of its toast and the key's {value1}.
    void toastRequested(const QString &stringKey, const QString &value1);
    // The chat was deleted on this device (from the chat list or its info page).
    void chatDeleted();
    // "+1" in a paid chat waits for the user's yes (confirmRepeat).
    void paidRepeatConfirmationNeeded(qint64 messageId, qint64 starCount);

private:
    using Task = QCoro::Task<>;

    // Requests and lifetime.
    TdClient &client() const { return *m_client; }
    // The model still serves the session (open, same account) a coroutine started in.
    bool serving(quint64 session) const;
    void notify();
    // Sends changed(), then the property signals of the groups whose values moved.
    void announce();
    void subscribe();
    void handle(const QJsonObject &update);
    bool readReceiptsWithheld() const;

    // Opening and the header.
    Task run(quint64 session);
    Task loadMe(quint64 session);
    Task loadChatHeader(quint64 session);
    // The chat as the state read it: its draft and last message.
    void takeLoadedChat(const QJsonObject &chat);
    void primeLastMessage(const QJsonObject &chat);
    Task loadPinnedMessage(quint64 session);
    Task loadBotInfo(quint64 session, qint64 userId);

    // The window's signals on the chat's side.
    void connectWindow();
    void forgetRemoved(const QSet<qint64> &ids);
    void viewArrived(const QList<ChatMessagePtr> &messages);
    // Changes a record in place and signals its row when it is shown.
    void patch(const ChatMessagePtr &message, const std::function<void(ChatMessage &)> &change)
    {
        m_window->patch(message, change);
    }

    // Updates.
    void applyChatAction(const QJsonObject &update);
    void restartTypingExpiry();
    Task expireChatActions();

    // Keyword filter, restriction, read marking.
    bool isBlockedMessage(const ChatMessage &message) const;
    void applyKeywordFilter() { m_window->reapplyFilter(); }
    bool isRestrictionNoticeMessage(const ChatMessage &message) const;
    // Closes the chat for the service's terms: the window drops the notices, then
    // applyRestriction sets the composer's state.
    void setTosRestricted() { m_window->restrict(); }
    void applyRestriction();

    Setup m_setup;
    Options m_options;
    TdClient *m_client = nullptr;
    KeywordBlocker *m_keywords = nullptr;
    HistoryWindow *m_window = nullptr;
    MessageActions *m_actions = nullptr;
    MessageSender *m_sender = nullptr;
    // The names behind the messages' ids.
    MessageNames *m_names = nullptr;
    ReadMarker *m_reader = nullptr;
    // Bumped by open, close, dispose and an account switch.
    quint64 m_session = 0;
    int m_activeSlot = -1;
    bool m_opened = false;
    bool m_disposed = false;
    // The values the property signals were last sent for, by group.
    NotifyDiff m_headerDiff{staticMetaObject, QMetaMethod::fromSignal(&ChatViewModel::headerChanged)};
    NotifyDiff m_readStateDiff{staticMetaObject, QMetaMethod::fromSignal(&ChatViewModel::readStateChanged)};
    int m_subscription = 0;

    ChatStateModel *m_state = nullptr;
    QString m_selfLabel;
    std::optional<qint64> m_myUserId;
    std::optional<TdFileRef> m_myPhoto;
    bool m_initialLoadDone = false;
    PinnedStrip m_pinned;
    std::optional<BotMenuInfo> m_botMenu;
    QList<BotCommandOption> m_botCommands;
    bool m_forumTopicsLoading = false;
    QList<ForumTopicOption> m_forumTopics;

    // Read marking.
    QSet<qint64> m_blockedSenderIds;

    // Chat actions and their expiry.
    QMap<qint64, ChatActionInfo> m_chatActions;
    qint64 m_chatActionDeadline = 0;
    bool m_chatActionExpiryRunning = false;

    // ---- Drafts and actions.
    QCoro::Task<> editAndRollBack(qint64 messageId, QJsonObject request, QString oldText, bool oldEdited);
    void applyMessageSenderUpdate(const std::optional<QJsonObject> &sender);
    QCoro::Task<std::optional<MessageSenderOption>> messageSenderOption(QJsonObject sender, bool needsPremium);
    QCoro::Task<> reportTelegramContent(ChatMessagePtr message);
    void setTranslationLoading(qint64 messageId, bool loading);
    void replaceTranslation(qint64 messageId, const QString &text, const QList<MessageTextEntity> &entities,
                            const QString &languageCode);
    // Awaits the request under the time limit; throws TdError on refusal or expiry.
    QCoro::Task<QJsonObject> ask(QJsonObject request);
    // Runs an action for an invokable: a refusal asks for the toast.
    void runWithToast(QCoro::Task<> task, QString toastKey);

    DraftSession *m_draft;
    bool m_botStarted = false;
    bool m_joinRequestSent = false;
    QList<MessageSenderOption> m_messageSenders;
    std::optional<MessageSenderOption> m_selectedMessageSender;
    ComposerTarget *m_composerTarget = nullptr;
};
