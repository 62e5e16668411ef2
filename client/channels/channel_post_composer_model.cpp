/*
 * Keeps the draft of a channel post and turns it into sendMessage requests. The setters and
 * pickers change the draft and emit changed(), on which the page re-reads it. payload() chooses
 * between the rich-text composer's formatted text and the field's markdown, and publish() reads it
 * once when a send begins. m_sending spans the whole send and blocks a second send, photo removal
 * and the rich-text composer until publish() succeeds or fails.
 */
#include "channel_post_composer_model.h"

#include "chats/detached_task.h"
#include "l10n/app_strings.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

// The fallback reads m_channels because the parameter has been moved from by then; this needs
// m_channels declared before m_channel. An empty list without an initial channel leaves the target
// null.
ChannelPostComposerModel::ChannelPostComposerModel(TdClient *client, QList<ChatSummaryPtr> channels,
                                                   ChatSummaryPtr initial, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_channels(std::move(channels)),
      m_channel(initial ? initial : (m_channels.isEmpty() ? nullptr : m_channels.first()))
{}

void ChannelPostComposerModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit changed();
}

// An edit leaves m_richPayload alone; payload() finds out by comparing texts whether the
// formatting still applies.
void ChannelPostComposerModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void ChannelPostComposerModel::setNotifySubscribers(bool on)
{
    if (on == m_notify)
        return;
    m_notify = on;
    emit changed();
}

// Blank text does not count, but a photo without text is enough. A running send is not considered
// here; send() checks m_sending itself.
bool ChannelPostComposerModel::canSend() const
{
    return m_channel && (!m_text.trimmed().isEmpty() || !m_images.isEmpty());
}

QString ChannelPostComposerModel::channelTitle() const
{
    return m_channel ? m_channel->title : AppStrings::t(u"momentsSelectChannel"_s);
}

QVariantList ChannelPostComposerModel::channelRows() const
{
    QVariantList rows;
    for (const ChatSummaryPtr &c : m_channels)
        rows << QVariantMap{{u"chatId"_s, c->id},
                            {u"title"_s, c->title},
                            {u"photoId"_s, c->photo ? c->photo->id : qint64(0)},
                            {u"selected"_s, m_channel && m_channel->id == c->id}};
    return rows;
}

bool ChannelPostComposerModel::canChooseChannel()
{
    if (!m_channels.isEmpty())
        return true;
    prompts().toast(u"momentsNoPostableChannels"_s);
    return false;
}

void ChannelPostComposerModel::chooseChannel(qint64 chatId)
{
    for (const ChatSummaryPtr &c : m_channels) {
        if (c->id == chatId && c != m_channel) {
            m_channel = c;
            emit changed();
        }
    }
}

// Empty paths take no place. With 7 photos held, the paths a, empty, b, c add a and b, reach
// kImageLimit at 9 and drop c.
void ChannelPostComposerModel::addImages(const QStringList &paths)
{
    bool added = false;
    for (const QString &path : paths) {
        if (m_images.size() >= kImageLimit)
            break;
        if (path.isEmpty())
            continue;
        m_images << path;
        added = true;
    }
    if (added)
        emit changed();
}

void ChannelPostComposerModel::addImageUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    addImages(paths);
}

// Refused during a send: publish() removes the front photo once its request returns, so a removal
// in between would make it drop one that has not gone out.
void ChannelPostComposerModel::removeImage(int index)
{
    if (index < 0 || index >= m_images.size() || m_sending)
        return;
    m_images.removeAt(index);
    emit changed();
}

// After the rich-text composer returned "Hello", a field holding " Hello " still gets the
// formatted payload, "Hello!" is parsed as markdown, and going back to "Hello" brings the
// formatting back.
FormattedTextPayload ChannelPostComposerModel::payload() const
{
    const QString text = m_text.trimmed();
    if (m_richPayload && m_richPayload->text.trimmed() == text)
        return *m_richPayload;
    return parseTelegramMarkdown(text);
}

void ChannelPostComposerModel::openRichText()
{
    if (m_richComposer || m_sending)
        return;
    RichTextComposerModel::Options options;
    options.titleKey = u"momentsCreatePostTitle"_s;
    options.submitKey = u"addMembersDone"_s;
    options.hintKey = u"momentsShareSomethingPlaceholder"_s;
    options.allowMedia = false;
    auto *sheet = new RichTextComposerModel(m_text, options, this);
    m_richComposer = sheet;
    // Payload and field text are set together, so payload() finds them equal right after Done.
    connect(sheet, &RichTextComposerModel::finished, this, [this](const RichTextComposerResult &result) {
        m_richPayload = FormattedTextPayload{result.text, result.entities};
        m_text = result.text;
        emit changed();
    });
    connect(sheet, &RichTextComposerModel::answered, this, [this, sheet] {
        if (m_richComposer == sheet) {
            m_richComposer = nullptr;
            emit richComposerChanged();
        }
        // The sheet is still emitting this signal, so it must not be deleted on the spot.
        sheet->deleteLater();
    });
    emit richComposerChanged();
}

void ChannelPostComposerModel::send()
{
    if (!canSend() || m_sending || !m_client)
        return;
    detach(publish());
}

// Channel, payload, account and options are taken once, so choosing another target during the send
// does not spread the photos over two channels.
QCoro::Task<> ChannelPostComposerModel::publish()
{
    QPointer<ChannelPostComposerModel> self(this);
    const ChatSummaryPtr channel = m_channel;
    const FormattedTextPayload payload = this->payload();
    const ChannelAccount account = ChannelAccount::active(m_client, m_limit);
    const QJsonObject options{{u"@type"_s, u"messageSendOptions"_s}, {u"disable_notification"_s, !m_notify}};
    m_sending = true;
    emit changed();
    try {
        if (m_images.isEmpty()) {
            auto send = ChannelRequests::ask(
                account,
                {{u"@type"_s, u"sendMessage"_s},
                 {u"chat_id"_s, channel->id},
                 {u"options"_s, options},
                 {u"input_message_content"_s,
                  QJsonObject{{u"@type"_s, u"inputMessageText"_s}, {u"text"_s, payload.toTdJson()}}}});
            co_await std::move(send);
        } else {
            bool first = true;
            while (self && !m_images.isEmpty()) {
                const QString path = m_images.first();
                QJsonObject photo{{u"@type"_s, u"inputMessagePhoto"_s},
                                  {u"photo"_s, QJsonObject{{u"@type"_s, u"inputFileLocal"_s}, {u"path"_s, path}}}};
                if (first && !payload.text.isEmpty())
                    photo.insert(u"caption"_s, payload.toTdJson());
                auto send = ChannelRequests::ask(account,
                                                 {{u"@type"_s, u"sendMessage"_s},
                                                  {u"chat_id"_s, channel->id},
                                                  {u"options"_s, options},
                                                  {u"input_message_content"_s, photo}});
                co_await std::move(send);
                if (!self)
                    co_return;
                // A photo that went out is not sent again when a later one fails.
                m_images.removeFirst();
                // The text went out as the first photo's caption. If the second of three photos
                // then fails, two photos and an empty text remain, and the next send posts those
                // two without repeating the caption.
                if (first)
                    m_text.clear();
                first = false;
                emit changed();
            }
        }
        if (!self)
            co_return;
        m_sending = false;
        emit changed();
        prompts().toast(AppStrings::t(u"momentsPostedTo"_s, {{u"value1"_s, channel->title}}));
        emit posted();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Whatever has not gone out stays in the draft, so the user can send again.
        m_sending = false;
        emit changed();
        prompts().toast(AppStrings::t(u"momentsPostFailed"_s, {{u"value1"_s, failureText(e)}}));
    }
}
