/*
 * Holds the message rows a sheet shows and offers the helpers used to fill them. The model's only
 * state is m_rows, looked up by message id; setRows turns a new list into the smallest kinds of
 * change a view can follow, and setActionAllowed touches one flag. The free functions shorten
 * texts, size pictures, look up senders in the account's stores or through TDLib, and build and
 * read message searches. Every row must carry a non-null message, because the model reads ids and
 * media straight from it.
 */
#include "message_sheet_list.h"

#include "chat_request.h"
#include "l10n/telegram_text.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <cmath>

using namespace Qt::StringLiterals;

MessageSheetList::MessageSheetList(QObject *parent) : QAbstractListModel(parent) {}

int MessageSheetList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MessageSheetList::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid or out-of-range index and one with a parent, so the row access below
    // stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MessageSheetRow &row = m_rows.at(index.row());
    const ChatMessage &m = *row.message;
    switch (role) {
    case MessageIdRole:
        return m.id;
    case NameRole:
        return row.name;
    case PhotoFileIdRole:
        return row.photoFileId;
    case TextRole:
        return row.text;
    case SubtitleRole:
        return row.subtitle;
    case ActionAllowedRole:
        return row.actionAllowed;
    case ImageFileIdRole:
        // 0 stands for no picture.
        return m.image ? m.image->id : 0;
    case HasVideoRole:
        return m.video.has_value();
    case MediaWidthRole:
    case MediaHeightRole: {
        // Both roles compute the same box, so width and height always belong together, also when a
        // dimension is unknown.
        const QSize box = SheetTexts::mediaBox(m.imageWidth ? std::optional(*m.imageWidth) : std::nullopt,
                                               m.imageHeight ? std::optional(*m.imageHeight) : std::nullopt);
        return role == MediaWidthRole ? box.width() : box.height();
    }
    case CaptionRole:
        return SheetTexts::caption(m.text);
    }
    return {};
}

// QML delegates bind to these names, so a new Role needs an entry here as well.
QHash<int, QByteArray> MessageSheetList::roleNames() const
{
    return {{MessageIdRole, "messageId"},     {NameRole, "name"},
            {PhotoFileIdRole, "photoFileId"}, {TextRole, "text"},
            {SubtitleRole, "subtitle"},       {ActionAllowedRole, "actionAllowed"},
            {ImageFileIdRole, "imageFileId"}, {HasVideoRole, "hasVideo"},
            {MediaWidthRole, "mediaWidth"},   {MediaHeightRole, "mediaHeight"},
            {CaptionRole, "caption"}};
}

// The pointer leads into m_rows and holds only until the list next changes.
const MessageSheetRow *MessageSheetList::rowById(qint64 messageId) const
{
    const int row = rowOf(messageId);
    return row < 0 ? nullptr : &m_rows.at(row);
}

// A linear search that returns the first match, or -1 for an unknown id.
int MessageSheetList::rowOf(qint64 messageId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).message->id == messageId)
            return i;
    }
    return -1;
}

qint64 MessageSheetList::messageIdAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).message->id : 0;
}

// First removes the rows that are gone, then walks the new list so that after step i the rows 0 to
// i match it. From A, B, C to C, A, D: B is removed, C moves up to 0, A is already at 1 and is
// refreshed, D is inserted at 2. The ids in the new list must be distinct, since rows are found by
// id.
void MessageSheetList::setRows(const QList<MessageSheetRow> &rows)
{
    const int before = count();
    QSet<qint64> wanted;
    for (const MessageSheetRow &r : rows)
        wanted.insert(r.message->id);
    // Goes backwards so that a removal does not shift the rows still to be checked.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(m_rows.at(i).message->id)) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        const MessageSheetRow &fresh = rows.at(i);
        const int at = rowOf(fresh.message->id);
        if (at == i) {
            m_rows[i] = fresh;
            emit dataChanged(index(i), index(i));
        } else if (at > i) {
            // The row always moves up, so i is the destination in Qt's sense too; a move down
            // would need the index after the target. The begin call must come before the list
            // changes.
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
            // The move carried the old contents along, so the row is overwritten and announced as
            // changed.
            m_rows[i] = fresh;
            emit dataChanged(index(i), index(i));
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(i, fresh);
            endInsertRows();
        }
    }
    // Replacing one row by another leaves the number as it was and emits nothing.
    if (count() != before)
        emit countChanged();
}

// An unknown id or an unchanged flag emits nothing; otherwise views refresh this one role only.
void MessageSheetList::setActionAllowed(qint64 messageId, bool allowed)
{
    const int row = rowOf(messageId);
    if (row < 0 || m_rows.at(row).actionAllowed == allowed)
        return;
    m_rows[row].actionAllowed = allowed;
    emit dataChanged(index(row), index(row), {ActionAllowedRole});
}

namespace SheetTexts {

QString oneLine(const QString &text)
{
    if (text.trimmed().isEmpty())
        return telegramText(u"chatSearchMessageResultLabel"_s);
    QString out = text;
    // The pair "\r\n" is replaced first, so that it becomes one blank and not two. Leading and
    // trailing blanks are kept.
    out.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ').replace(QChar(0x2028), u' ');
    return out;
}

// Unlike oneLine, this keeps the line breaks inside the text.
QString trimmedOrPlaceholder(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? telegramText(u"chatSearchMessageResultLabel"_s) : trimmed;
}

// "[Photo]" gives an empty caption, while "Photo [1]" is kept. As blank texts return early,
// oneLine cannot put its own placeholder here.
QString caption(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || (trimmed.startsWith(u'[') && trimmed.endsWith(u']')))
        return {};
    return oneLine(trimmed);
}

// Scales to a width of 320 and, if that gets too high, to a height of 360 instead. 640 by 480
// gives 320 by 240; 600 by 1200 would be 640 high and becomes 180 by 360. Missing or non-positive
// sizes get a fixed box, which also avoids a division by zero.
QSize mediaBox(std::optional<qint64> width, std::optional<qint64> height)
{
    if (!width || !height || *width <= 0 || *height <= 0)
        return {320, 220};
    const double aspect = double(*width) / double(*height);
    const double h = 320 / aspect;
    if (h > 360)
        return {int(std::lround(aspect * 360)), 360};
    return {320, int(std::lround(h))};
}

QString scheduleLabel(qint64 unixSeconds)
{
    return QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime().toString(u"MM-dd HH:mm"_s);
}

} // namespace SheetTexts

// Reads the stores only and sends no request. An id of 0 is looked up as a chat, and a sender
// without a photo gets file id 0.
std::optional<SheetSender> knownSheetSender(AccountSession &account, qint64 senderId, const QString &untitledChatName)
{
    std::optional<TdFileRef> photo;
    SheetSender found;
    if (senderId > 0) {
        const TdUser *user = account.users().find(senderId);
        if (!user)
            return std::nullopt;
        found.name = user->name;
        photo = user->photo;
    } else {
        const TdChat *chat = account.chats().find(senderId);
        if (!chat)
            return std::nullopt;
        found.name = chat->title.isEmpty() ? untitledChatName : chat->title;
        photo = chat->photo;
    }
    found.photoFileId = photo ? photo->id : 0;
    return found;
}

// The name is taken by value so that it survives the awaits.
QCoro::Task<std::optional<SheetSender>> resolveSheetSender(AccountSession *account, qint64 senderId,
                                                           QString untitledChatName)
{
    if (std::optional<SheetSender> known = knownSheetSender(*account, senderId, untitledChatName))
        co_return known;
    QPointer<AccountSession> alive(account);
    // The answers serve only as a yes or no; name and photo are read from the stores afterwards,
    // so the rules of knownSheetSender apply in both cases.
    const bool found = senderId > 0 ? (co_await account->users().user(senderId)).has_value()
                                    : (co_await account->chats().chat(senderId)).has_value();
    // The account may be gone after the await, so it is checked before it is used again.
    if (!alive || !found)
        co_return std::nullopt;
    co_return knownSheetSender(*account, senderId, untitledChatName);
}

// The null sender_id leaves the sender open. The filter is passed as a TDLib type name, such as
// "searchMessagesFilterPinned".
QJsonObject chatSearchRequest(qint64 chatId, const QString &query, int limit, const QString &filterType)
{
    return {{u"@type"_s, u"searchChatMessages"_s},
            {u"chat_id"_s, chatId},
            {u"query"_s, query},
            {u"sender_id"_s, QJsonValue::Null},
            {u"from_message_id"_s, 0},
            {u"offset"_s, 0},
            {u"limit"_s, limit},
            {u"filter"_s, QJsonObject{{u"@type"_s, filterType}}}};
}

// An answer without a usable "messages" gives an empty list. The result can be shorter than the
// answer's array, but holds no null pointers.
QList<ChatMessagePtr> sheetMessages(const QJsonObject &answer)
{
    QList<ChatMessagePtr> out;
    for (const QJsonObject &m : TdJson::objects(answer, "messages"_L1).value_or(QList<QJsonObject>())) {
        if (ChatMessagePtr record = TDParse::message(m))
            out.append(record);
    }
    return out;
}
