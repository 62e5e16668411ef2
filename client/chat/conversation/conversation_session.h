#pragma once

#include "chat/composer/composer_target.h"
#include "chat_view_model.h"
#include "components/screen_prompts.h"
#include "message_actions_reaction_users.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QUrl>
#include <memory>

class ChatPickerModel;
class TranslationController;

class TdClient;

// What one conversation screen holds: the chat's model, opened when the screen is complete
// and closed with it, and the composer's target for the chat. Reports when the screen has to
// go because the account changed.
class ConversationSession : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Set once, before the screen is complete.
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY configured)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY configured)
    // 0 when none.
    Q_PROPERTY(qint64 focusMessageId READ focusMessageId WRITE setFocusMessageId NOTIFY configured)
    Q_PROPERTY(bool openAtLatest READ openAtLatest WRITE setOpenAtLatest NOTIFY configured)
    // The chat list row's last message (a ChatMessagePtr), shown before the history loads;
    // empty for none.
    Q_PROPERTY(QVariant seedMessage READ seedMessage WRITE setSeedMessage NOTIFY configured)
    // The chat's model; null until the screen is complete.
    Q_PROPERTY(ChatViewModel *chat READ chat NOTIFY started)
    Q_PROPERTY(ComposerTarget *composerTarget READ composerTarget NOTIFY started)
    // A reply target is set in the composer.
    Q_PROPERTY(bool hasReply READ hasReply NOTIFY replyChanged)
    // The app is open with the decoy PIN: the screen shows an empty chat.
    Q_PROPERTY(bool decoy READ decoy NOTIFY decoyChanged)
    // An item of the screen; the model's toasts show over its window.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY configured)
    // Translation is switched on in the settings: the menu offers it.
    Q_PROPERTY(bool translationEnabled READ translationEnabled NOTIFY translationChanged)
public:
    explicit ConversationSession(QObject *parent = nullptr);
    ~ConversationSession() override;

    qint64 chatId() const { return m_chatId; }
    bool decoy() const { return m_decoy; }
    void setChatId(qint64 id);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    qint64 focusMessageId() const { return m_focusMessageId; }
    void setFocusMessageId(qint64 id);
    bool openAtLatest() const { return m_openAtLatest; }
    void setOpenAtLatest(bool on);
    QVariant seedMessage() const;
    void setSeedMessage(const QVariant &message);
    ChatViewModel *chat() const { return m_chat.get(); }
    ComposerTarget *composerTarget() const { return m_target; }

    bool hasReply() const;
    QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *context);
    bool translationEnabled() const;
    // The translation settings; the app's shared ones unless set (tests), before the screen
    // is complete.
    void setTranslationController(TranslationController *controller);
    // The questions the session asks; dialogs over the screen unless set (tests).
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    // What the transcript's bubbles ask for.
    Q_INVOKABLE void reply(qint64 messageId);
    // Escape: clears the reply; false when there was none.
    Q_INVOKABLE bool clearReply();
    // Sends the message again ("+1"): a text as its text, a photo as a copy; in a paid chat
    // only once the user confirmed the price.
    Q_INVOKABLE void repeat(qint64 messageId);
    // Puts the sender's mention into the composer; only in a group or channel and for a
    // message with a sender name.
    Q_INVOKABLE bool mentionSender(qint64 messageId);
    // The local file paths among dropped URLs; links and other schemes are left out.
    Q_INVOKABLE QStringList localPaths(const QList<QUrl> &urls) const;
    // The title of a forum was tapped: loads the topics when none are known, then either
    // asks for the topic sheet (topicsReady) or shows why there is none.
    Q_INVOKABLE void requestTopicSelector(QQuickItem *context);
    // The forum's topic mode (topic id, or 0 for all topics): forums open as topic feeds
    // from now on, then the screen is asked to show it (topicModeRequested).
    Q_INVOKABLE void openTopicMode(qint64 topicId);
    // A toast over the item's window.
    Q_INVOKABLE void toast(QQuickItem *context, const QString &key) const;
    // An inline keyboard button of a shown message: a callback button is answered by the
    // bot (its text shown, its link opened); every other kind follows the button rules.
    Q_INVOKABLE void pressButton(QQuickItem *context, qint64 messageId, int row, int column);
    // A menu action that the session carries out (edit, reply, pin, unpin, translate,
    // replies, select text); false for any other, which the screen hands on.
    Q_INVOKABLE bool performMessageAction(int action, qint64 messageId);
    // A chat picker over this session's client, owned by the caller (QML).
    Q_INVOKABLE ChatPickerModel *makeChatPicker();
    // The users sheet of one reaction of a shown message, owned by the caller (QML); null
    // when the message has no reactions.
    Q_INVOKABLE ReactionUsersModel *makeReactionUsers(qint64 messageId, int reactionIndex);
    // Cancels a message still being sent (its upload).
    Q_INVOKABLE void cancelSending(qint64 messageId);

    void classBegin() override {}
    void componentComplete() override;

private:
    void followDecoy();

signals:
    void configured();
    void started();
    void decoyChanged();
    void replyChanged();
    void translationChanged();
    // The topics are known: the sheet may show them.
    void topicsReady();
    void topicModeRequested(qint64 topicId);
    // The screen has to close; the notice is a string key (empty: none).
    void closeRequested(const QString &notice);
    // A link a button, the composer or a bot's answer leads to.
    void linkRequested(const QString &link);
    // The composer's call entry was used.
    void callRequested(bool video);
    // A web app opened in the chat (inChat: the composer's bot menu or a message's web-app
    // button), or a reply keyboard's, which opens by its URL only.
    void miniAppRequested(qint64 botUserId, const QString &buttonText, const QString &url, bool inChat);
    // The menu asked for a post's comments.
    void repliesRequested(qint64 messageId);
    // The menu asked to select part of a message's text (never empty).
    void textSelectionRequested(const QString &text);

private:
    TranslationController &translation() const;
    // Translates the message the way the settings say: TDLib, the device or a web service.
    void translate(qint64 messageId);
    QCoro::Task<> showTopicSelector(QPointer<QQuickItem> context);
    QCoro::Task<> answerButton(QPointer<QQuickItem> context, qint64 messageId, MessageButton button);
    QCoro::Task<> confirmPaidRepeat(qint64 messageId, qint64 starCount);
    ScreenPrompts &prompts();

    qint64 m_chatId = 0;
    bool m_decoy = false;
    // The model was opened at least once.
    bool m_opened = false;
    QString m_title;
    qint64 m_focusMessageId = 0;
    bool m_openAtLatest = false;
    ChatMessagePtr m_seed;
    TdClient *m_client = nullptr;
    QPointer<QQuickItem> m_context;
    int m_slot = -1;
    std::unique_ptr<ChatViewModel> m_chat;
    ComposerTarget *m_target = nullptr;
    TranslationController *m_translation = nullptr;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
};
