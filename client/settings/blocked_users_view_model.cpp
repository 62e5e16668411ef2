/*
 * Pages through TDLib's main block list, looks up each user on it with getUser and hands the
 * results to the list model; it also lifts blocks one user at a time. load begins only from an
 * untouched state and loadMore goes on from m_offset; both run readPage, and m_reading holds off a
 * second read meanwhile. The offset counts senders, not rows, so chats and failed lookups move it
 * too. The coroutines check a QPointer after waiting, because the page can be destroyed before
 * TDLib answers.
 */
#include "blocked_users_view_model.h"

#include "tdlib/td_error.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcBlocked, "vesk.settings.blocked")

namespace {

// The user id of a blocked sender; nothing for a chat or an unreadable id.
std::optional<qint64> userIdOf(const QJsonObject &sender)
{
    const QJsonValue id = sender.value(QStringLiteral("user_id"));
    if (id.isDouble())
        return qint64(id.toDouble());
    // Text must be a whole decimal number: "42" gives 42, while "42a" gives nothing.
    if (id.isString()) {
        bool ok = false;
        const qint64 value = id.toString().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

BlockedUser userFrom(qint64 id, const QJsonObject &user)
{
    BlockedUser u;
    u.userId = id;
    u.name = TDParse::userName(user);
    u.username
        = user.value(QStringLiteral("usernames")).toObject().value(QStringLiteral("editable_username")).toString();
    const QJsonValue photo = user.value(QStringLiteral("profile_photo"));
    // Without a small photo the file id stays 0 and the thumbnail empty.
    if (const auto small = TDParse::smallPhoto(photo.isObject() ? std::optional(photo.toObject()) : std::nullopt)) {
        u.photoFileId = small->id;
        u.miniThumbnail = small->miniThumb.value_or(QByteArray());
    }
    return u;
}

} // namespace

BlockedUsersViewModel::BlockedUsersViewModel(QObject *parent) : ProfilePageBase(parent) {}

void BlockedUsersViewModel::load()
{
    // A first page of nothing but chats leaves no rows but a positive offset, so both are tested.
    // After a failed first read both are still zero, and load may run again.
    if (m_reading || m_offset > 0 || m_users.rowCount() > 0)
        return;
    m_more = true;
    readPage();
}

void BlockedUsersViewModel::loadMore()
{
    // A failed read leaves m_more and m_offset as they were, which is how retry gets the same page
    // through here.
    if (m_reading || !m_more)
        return;
    readPage();
}

QCoro::Task<> BlockedUsersViewModel::readPage()
{
    QPointer<BlockedUsersViewModel> self(this);
    m_reading = true;
    m_failed = false;
    emit changed();
    const int offset = m_offset;
    // Kept for the whole read, so that the full-page test below compares with the size really
    // asked for, even if setPageSize is called during the wait.
    const int limit = m_pageSize;
    QList<BlockedUser> found;
    int senderCount = 0;
    int total = -1;
    bool failed = false;
    try {
        const QJsonObject request{
            {QStringLiteral("@type"), QStringLiteral("getBlockedMessageSenders")},
            {QStringLiteral("block_list"), QJsonObject{{QStringLiteral("@type"), QStringLiteral("blockListMain")}}},
            {QStringLiteral("offset"), offset},
            {QStringLiteral("limit"), limit}};
        const QJsonObject answer = co_await ask(request);
        if (!self)
            co_return;
        const QJsonArray senders = answer.value(QStringLiteral("senders")).toArray();
        // Counted before any sender is skipped, since TDLib's offsets include the skipped ones.
        senderCount = int(senders.size());
        // A total of -1 means the answer had none; then only a short page ends the list.
        total = answer.value(QStringLiteral("total_count")).toInt(-1);
        for (const QJsonValue &v : senders) {
            const QJsonObject sender = v.toObject();
            if (sender.value(QStringLiteral("@type")).toString() != QLatin1String("messageSenderUser"))
                continue;
            const std::optional<qint64> id = userIdOf(sender);
            if (!id)
                continue;
            // The inner try limits a failed lookup to its own user; the rest of the page is still
            // listed.
            try {
                const QJsonObject userRequest{{QStringLiteral("@type"), QStringLiteral("getUser")},
                                              {QStringLiteral("user_id"), *id}};
                const QJsonObject user = co_await self->ask(userRequest);
                if (!self)
                    co_return;
                found << userFrom(*id, user);
            } catch (const std::exception &e) {
                if (!self)
                    co_return;
                qCWarning(lcBlocked) << "reading a blocked user failed:" << failureText(e);
            }
        }
    } catch (const std::exception &e) {
        failed = true;
        qCWarning(lcBlocked) << "reading the block list failed:" << failureText(e);
    }
    if (!self)
        co_return;
    self->m_reading = false;
    self->m_failed = failed;
    if (!failed) {
        self->m_offset = offset + senderCount;
        // More is left only after a full page that stops short of the total. With a limit of 100,
        // 100 senders of 250 leave more, while 100 of 100, or a page of 40, do not.
        self->m_more = senderCount >= limit && (total < 0 || self->m_offset < total);
        self->m_users.append(found);
    }
    emit self->changed();
}

void BlockedUsersViewModel::unblock(const QString &userId)
{
    bool ok = false;
    const qint64 id = userId.toLongLong(&ok);
    if (!ok || !m_users.contains(id) || m_unblocking.contains(id))
        return;
    // A QCoro task starts running at once, so the id has to be in the set before doUnblock, which
    // takes it out again. While it is there, further taps on the same user do nothing.
    m_unblocking.insert(id);
    doUnblock(id);
}

QCoro::Task<> BlockedUsersViewModel::doUnblock(qint64 userId)
{
    QPointer<BlockedUsersViewModel> self(this);
    QString failure;
    try {
        const QJsonObject sender{{QStringLiteral("@type"), QStringLiteral("messageSenderUser")},
                                 {QStringLiteral("user_id"), userId}};
        // A null block_list asks TDLib to take the sender off its block list.
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("setMessageSenderBlockList")},
                                  {QStringLiteral("sender_id"), sender},
                                  {QStringLiteral("block_list"), QJsonValue::Null}};
        co_await ask(request);
    } catch (const std::exception &e) {
        failure = failureText(e);
        qCWarning(lcBlocked) << "unblocking failed:" << failure;
    }
    if (!self)
        co_return;
    // Done on failure as well, or the user could not be tried again.
    self->m_unblocking.remove(userId);
    if (!failure.isEmpty()) {
        self->prompts().toast(failure);
        co_return;
    }
    // The senders after this one move up by one in TDLib's list.
    if (self->m_users.remove(userId))
        self->m_offset = std::max(0, self->m_offset - 1);
    // The empty property depends on the row count but is notified through this signal, not the
    // model's countChanged.
    emit self->changed();
}
