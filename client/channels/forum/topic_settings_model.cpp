/*
 * Backs the settings page of a forum or of one topic in it. setFeed copies chat, title and
 * selected topic from the feed; start then loads the member count and some names, and freezes that
 * choice. The pin, mute and delete actions run as detached tasks that send one request to TDLib
 * and afterwards reload the feed. The two switches change at once and turn back with a toast on
 * failure. A topic id of 0 stands for the whole forum, and the three actions then do nothing.
 */
#include "topic_settings_model.h"

#include "chats/detached_task.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"
#include "topic_chat_view_model.h"

#include <QJsonArray>

namespace {

using namespace Qt::StringLiterals;

} // namespace

TopicSettingsModel::TopicSettingsModel(QObject *parent) : TopicSettingsModel(nullptr, parent) {}

TopicSettingsModel::TopicSettingsModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client) {}

// A given client wins while it lives; otherwise the one of the engine is used.
TdClient *TopicSettingsModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

// No coroutine itself: without a client the exception is thrown by the call, not on awaiting, so
// callers keep the call inside their try block.
QCoro::Task<QJsonObject> TopicSettingsModel::ask(QJsonObject request)
{
    TdClient *c = client();
    if (!c)
        throw std::runtime_error("No TDLib client");
    return c->query(std::move(request));
}

void TopicSettingsModel::setFeed(TopicChatViewModel *feed)
{
    // After start the feed can no longer be changed, so running requests and the switches keep to
    // one chat and topic.
    if (m_feed == feed || m_started)
        return;
    m_feed = feed;
    m_chatId = feed ? feed->chatId() : 0;
    m_title = feed ? feed->title() : QString();
    m_topicId = 0;
    m_topicName.clear();
    m_pinned = m_muted = false;
    // The topic's values are copied as they are now; a later selection in the feed is not
    // followed. If the selected id is not among the feed's topics, m_topicId stays 0 and the page
    // acts as for the whole forum.
    if (feed && feed->selectedTopicId() != 0) {
        for (const ForumTopic &t : feed->topics()) {
            if (t.id != feed->selectedTopicId())
                continue;
            m_topicId = t.id;
            m_topicName = t.name;
            m_pinned = t.isPinned;
            m_muted = t.isMuted;
        }
    }
    emit feedChanged();
    emit switchesChanged();
}

void TopicSettingsModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit feedChanged();
}

// TDLib gives groups negative chat ids; the sign is dropped, so -1001234 is shown as 1001234.
QString TopicSettingsModel::numberText() const
{
    return AppStrings::t(u"topicChatChannelNumber"_s, {{u"value1"_s, QString::number(std::abs(m_chatId))}});
}

QString TopicSettingsModel::messagesDetail() const
{
    return m_topicId ? m_topicName : AppStrings::t(u"topicChatAllTopics"_s);
}

// The loading text stays until loadMembers has finished, even when the count and some names are
// already there.
QString TopicSettingsModel::membersDetail() const
{
    if (m_loading)
        return AppStrings::t(u"topicChatLoading"_s);
    return AppStrings::t(u"topicChatMemberCount"_s, {{u"value1"_s, QString::number(m_memberCount)}});
}

// Cut to kShownMembers, whereas memberNames returns all names resolved so far.
QVariantList TopicSettingsModel::members() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_members.size() && i < kShownMembers; ++i)
        out << QVariantMap{{u"name"_s, m_members.at(i).name}, {u"fileId"_s, m_members.at(i).fileId}};
    return out;
}

QStringList TopicSettingsModel::memberNames() const
{
    QStringList out;
    for (const Member &m : m_members)
        out << m.name;
    return out;
}

// Without a chat, m_started stays false, so start can be called again once setFeed has supplied
// one. Loading just once also matters because resolveMembers appends to m_members without clearing
// it.
void TopicSettingsModel::start()
{
    if (m_started || m_chatId == 0)
        return;
    m_started = true;
    detach(loadMembers());
}

// Asks for the chat first, since its type decides which member request fits. The page may close
// while an answer is pending, so self is tested after each one before a member is used. A chat of
// any other type leaves the list empty and the count as it was.
QCoro::Task<> TopicSettingsModel::loadMembers()
{
    QPointer<TopicSettingsModel> self(this);
    try {
        const QJsonObject chatRequest{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, m_chatId}};
        const QJsonObject chat = co_await ask(chatRequest);
        if (!self)
            co_return;
        const QJsonObject type = chat.value("type"_L1).toObject();
        const QString kind = type.value("@type"_L1).toString();
        QList<QJsonObject> list;
        if (kind == "chatTypeBasicGroup"_L1 && TdJson::integer(type, "basic_group_id"_L1)) {
            const QJsonObject request{{u"@type"_s, u"getBasicGroupFullInfo"_s},
                                      {u"basic_group_id"_s, *TdJson::integer(type, "basic_group_id"_L1)}};
            const QJsonObject info = co_await ask(request);
            if (!self)
                co_return;
            list = TdJson::objects(info, "members"_L1).value_or(QList<QJsonObject>());
            // A basic group's full info lists its members, so the size of the list is the count.
            m_memberCount = int(list.size());
        } else if (kind == "chatTypeSupergroup"_L1 && TdJson::integer(type, "supergroup_id"_L1)) {
            const QJsonObject request{{u"@type"_s, u"getSupergroupMembers"_s},
                                      {u"supergroup_id"_s, *TdJson::integer(type, "supergroup_id"_L1)},
                                      {u"filter"_s, QJsonObject{{u"@type"_s, u"supergroupMembersFilterRecent"_s}}},
                                      {u"offset"_s, 0},
                                      {u"limit"_s, kMemberLimit}};
            const QJsonObject answer = co_await ask(request);
            if (!self)
                co_return;
            list = TdJson::objects(answer, "members"_L1).value_or(QList<QJsonObject>());
            // The list is capped by the request's limit and may be shorter than the group, so a
            // count in the answer comes first: with no member_count, a total_count of 340 and 200
            // entries, the result is 340.
            m_memberCount = int(TdJson::integer(answer, "member_count"_L1)
                                    .value_or(TdJson::integer(answer, "total_count"_L1).value_or(list.size())));
        }
        co_await resolveMembers(list);
    } catch (const std::exception &) {
        // Reached when the chat or member request fails; the count then falls back to the members
        // already resolved. Failures for single users are caught in resolveMembers and do not get
        // here.
        if (self)
            m_memberCount = int(m_members.size());
    }
    if (!self)
        co_return;
    m_loading = false;
    emit membersChanged();
}

// Asks for one user at a time, which keeps the order of the list, and reports each name as it
// arrives. A user whose request fails is left out.
QCoro::Task<> TopicSettingsModel::resolveMembers(QList<QJsonObject> members)
{
    QPointer<TopicSettingsModel> self(this);
    // The limit counts places in the list, so a member that is a chat and not a user takes up a
    // place without yielding a name.
    for (qsizetype i = 0; i < members.size() && i < kResolvedMembers; ++i) {
        const QJsonObject sender = members.at(i).value("member_id"_L1).toObject();
        const std::optional<qint64> userId = TdJson::integer(sender, "user_id"_L1);
        if (sender.value("@type"_L1).toString() != "messageSenderUser"_L1 || !userId)
            continue;
        try {
            const QJsonObject request{{u"@type"_s, u"getUser"_s}, {u"user_id"_s, *userId}};
            const QJsonObject user = co_await ask(request);
            if (!self)
                co_return;
            const std::optional<TdFileRef> photo = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
            m_members << Member{TDParse::userName(user), photo ? photo->id : 0};
            emit membersChanged();
        } catch (const std::exception &) {
            if (!self)
                co_return;
        }
    }
}

// Without a feed this completes at once.
QCoro::Task<> TopicSettingsModel::reloadFeed()
{
    if (m_feed)
        co_await m_feed->reloadAll();
}

// Joins the action's text and the reason with a full-width colon. TDLib's own message is
// preferred, then failureText; if both are blank the action's text stands alone.
QString TopicSettingsModel::actionError(const QString &actionKey, const std::exception &error)
{
    const QString action = AppStrings::t(actionKey);
    if (const auto *td = dynamic_cast<const TdError *>(&error); td && !td->message().trimmed().isEmpty())
        return action + u"\uFF1A"_s + td->message().trimmed();
    const QString text = failureText(error).trimmed();
    return text.isEmpty() ? action : action + u"\uFF1A"_s + text;
}

void TopicSettingsModel::setPinned(bool on) { detach(setPinnedTask(on)); }

void TopicSettingsModel::setMuted(bool on) { detach(setMutedTask(on)); }

QCoro::Task<> TopicSettingsModel::setPinnedTask(bool on)
{
    if (!m_topicId)
        co_return;
    QPointer<TopicSettingsModel> self(this);
    // Shown before TDLib answers, so the switch follows the tap without delay.
    m_pinned = on;
    emit switchesChanged();
    QString failure;
    try {
        const QJsonObject request{{u"@type"_s, u"toggleForumTopicIsPinned"_s},
                                  {u"chat_id"_s, m_chatId},
                                  {u"forum_topic_id"_s, m_topicId},
                                  {u"is_pinned"_s, on}};
        co_await ask(request);
        co_await reloadFeed();
    } catch (const std::exception &e) {
        failure = actionError(u"topicChatSetPinnedFailed"_s, e);
    }
    // An empty failure text means success; the switch then keeps its new position.
    if (!self || failure.isEmpty())
        co_return;
    // Back to the opposite of what was asked, with the signal before the toast so the switch is
    // right when the message shows.
    m_pinned = !on;
    emit switchesChanged();
    prompts().toast(failure);
}

// Follows the same steps as setPinnedTask: switch first, then request and reload, and back on
// failure.
QCoro::Task<> TopicSettingsModel::setMutedTask(bool on)
{
    if (!m_topicId)
        co_return;
    QPointer<TopicSettingsModel> self(this);
    m_muted = on;
    emit switchesChanged();
    QString failure;
    try {
        // use_default_mute_for must be false for the topic's own mute_for to count in place of the
        // inherited one. Unmuting sends 0.
        const QJsonObject settings{{u"@type"_s, u"chatNotificationSettings"_s},
                                   {u"use_default_mute_for"_s, false},
                                   {u"mute_for"_s, on ? kMuteForever : 0}};
        const QJsonObject request{{u"@type"_s, u"setForumTopicNotificationSettings"_s},
                                  {u"chat_id"_s, m_chatId},
                                  {u"forum_topic_id"_s, m_topicId},
                                  {u"notification_settings"_s, settings}};
        co_await ask(request);
        co_await reloadFeed();
    } catch (const std::exception &e) {
        failure = actionError(u"topicChatMuteFailed"_s, e);
    }
    if (!self || failure.isEmpty())
        co_return;
    m_muted = !on;
    emit switchesChanged();
    prompts().toast(failure);
}

void TopicSettingsModel::deleteTopic() { detach(deleteTopicTask()); }

// Without a topic not even the dialog appears. The request is sent only after the user confirms.
QCoro::Task<> TopicSettingsModel::deleteTopicTask()
{
    if (!m_topicId)
        co_return;
    QPointer<TopicSettingsModel> self(this);
    // The entry deletes the topic and its messages for every member, and says so.
    ConfirmDialogOptions options;
    options.message = AppStrings::t(u"topicChatDeleteTopicConfirm"_s, {{u"value1"_s, m_topicName}});
    options.confirmText = u"topicChatDeleteTopic"_s;
    options.destructive = true;
    auto asking = prompts().confirm(u"topicChatDeleteTopicForEveryone"_s, options);
    const bool confirmed = co_await std::move(asking);
    // The page can go away while the dialog is open, so self is tested before the answer is acted
    // on.
    if (!self || !confirmed)
        co_return;
    bool failed = false;
    try {
        const QJsonObject request{
            {u"@type"_s, u"deleteForumTopic"_s}, {u"chat_id"_s, m_chatId}, {u"forum_topic_id"_s, m_topicId}};
        co_await ask(request);
        co_await reloadFeed();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    // The page closes only after the deletion and reload have succeeded; after a failure it stays
    // open under the toast.
    if (failed)
        prompts().toast(u"topicChatLeaveChannelFailed"_s);
    else
        emit closeRequested();
}

// For the whole forum the page just closes and the feed keeps its selection.
void TopicSettingsModel::openMessages()
{
    emit closeRequested();
    if (m_feed && m_topicId)
        m_feed->selectTopic(m_topicId);
}
