#pragma once

#include "chat/composer/rich_text_composer_model.h"
#include "components/screen_prompts.h"
#include "forum_topics.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQuickItem;
class TopicChatViewModel;

// The comments sheet of a forum post: its replies, oldest first, with their authors
// (looked up through the feed's shared sender cache), and a reply written in the field or
// in the rich text composer.
class TopicCommentsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TopicChatViewModel::comments")
    // "12 comments": the larger of the post's count and the loaded replies.
    Q_PROPERTY(QString title READ title NOTIFY commentsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    // {messageId, author, text, dateLabel, avatarFileId} of each reply.
    Q_PROPERTY(QVariantList comments READ comments NOTIFY commentsChanged)
    // The input field's text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY sendStateChanged)
    Q_PROPERTY(RichTextComposerModel *richComposer READ richComposer NOTIFY richComposerChanged)
public:
    static constexpr int kLimit = 40;

    TopicCommentsModel(TopicChatViewModel *feed, qint64 topicId, ChatMessagePtr post,
                       std::optional<TopicSenderInfo> postSender, QObject *parent = nullptr);
    ~TopicCommentsModel() override;

    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    void setPromptPage(QQuickItem *page) { m_pagePrompts.setPage(page); }

    QString title() const;
    int shownCount() const;
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    QVariantList comments() const;
    const QList<ChatMessagePtr> &commentMessages() const { return m_comments; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool canSend() const { return !m_sending && !m_text.trimmed().isEmpty(); }
    RichTextComposerModel *richComposer() const { return m_richComposer; }

    void start();
    QCoro::Task<> load();
    // The field's text, trimmed, as a plain reply.
    Q_INVOKABLE void sendPlain();
    // Opens the rich text composer over the field's text; its result is sent.
    Q_INVOKABLE void openRichReply();
    // Puts "@" at the position (the end when it is outside the text); the cursor goes after it.
    Q_INVOKABLE int insertMention(int position);
    QCoro::Task<> sendReply(QString text, QJsonArray entities);

signals:
    void loadingChanged();
    void sendingChanged();
    void commentsChanged();
    void textChanged();
    void sendStateChanged();
    void richComposerChanged();

private:
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    void setSending(bool on);

    QPointer<TopicChatViewModel> m_feed;
    qint64 m_chatId = 0;
    qint64 m_topicId = 0;
    ChatMessagePtr m_post;
    std::optional<TopicSenderInfo> m_postSender;
    PagePrompts m_pagePrompts;
    ScreenPrompts *m_prompts = nullptr;
    QList<ChatMessagePtr> m_comments;
    QHash<qint64, TopicSenderInfo> m_senders;
    bool m_loading = true;
    bool m_sending = false;
    QString m_text;
    QPointer<RichTextComposerModel> m_richComposer;
};
