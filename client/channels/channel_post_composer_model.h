#pragma once

#include "channel_requests.h"
#include "chat/composer/rich_text_composer_model.h"
#include "chat/composer/rich_text_format.h"
#include "components/screen_prompts.h"
#include "tdlib/chat_summary.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <optional>

class TdClient;

// A new post for one of the channels the user may post in: text with light markdown, or up
// to nine photos, each sent as its own post (the first carries the text as its caption).
class ChannelPostComposerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the channel feed")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    // The picked photos' local paths, in picking order.
    Q_PROPERTY(QStringList images READ images NOTIFY changed)
    Q_PROPERTY(bool canAddImages READ canAddImages NOTIFY changed)
    Q_PROPERTY(bool notifySubscribers READ notifySubscribers WRITE setNotifySubscribers NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    // The target's title, or the select-channel text.
    Q_PROPERTY(QString channelTitle READ channelTitle NOTIFY changed)
    // [{chatId, title, photoId, selected}] of the postable channels.
    Q_PROPERTY(QVariantList channels READ channelRows NOTIFY changed)
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY changed)
    // The rich-text composer while it is open over the page; null otherwise.
    Q_PROPERTY(RichTextComposerModel *richComposer READ richComposer NOTIFY richComposerChanged)
public:
    static constexpr int kImageLimit = 9;

    ChannelPostComposerModel(TdClient *client, QList<ChatSummaryPtr> channels, ChatSummaryPtr initial,
                             QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QStringList images() const { return m_images; }
    bool canAddImages() const { return m_images.size() < kImageLimit; }
    bool notifySubscribers() const { return m_notify; }
    void setNotifySubscribers(bool on);
    bool sending() const { return m_sending; }
    bool canSend() const;
    QString channelTitle() const;
    QVariantList channelRows() const;
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    void setRequestLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    RichTextComposerModel *richComposer() const { return m_richComposer; }
    // What goes out for the text: the rich-text composer's formatted text while the field
    // still holds its text (trimmed), else the field's trimmed text read as markdown.
    FormattedTextPayload payload() const;

    // False (with a toast) when no channel takes posts: the picker is not shown.
    Q_INVOKABLE bool canChooseChannel();
    Q_INVOKABLE void chooseChannel(qint64 chatId);
    // Appends the first of the paths that still fit; the rest are dropped.
    Q_INVOKABLE void addImages(const QStringList &paths);
    Q_INVOKABLE void addImageUrls(const QList<QUrl> &urls);
    Q_INVOKABLE void removeImage(int index);
    Q_INVOKABLE void send();
    // Opens the rich-text composer over the text; Done puts its text into the field.
    Q_INVOKABLE void openRichText();

signals:
    void changed();
    void richComposerChanged();
    // Posted: the page closes with true.
    void posted();

private:
    QCoro::Task<> publish();
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    QPointer<TdClient> m_client;
    QList<ChatSummaryPtr> m_channels;
    ChatSummaryPtr m_channel;
    QString m_text;
    QStringList m_images;
    std::optional<FormattedTextPayload> m_richPayload;
    QPointer<RichTextComposerModel> m_richComposer;
    bool m_notify = true;
    bool m_sending = false;
    std::chrono::milliseconds m_limit{15000};
    PagePrompts m_pagePrompts;
    ScreenPrompts *m_prompts = nullptr;
};
