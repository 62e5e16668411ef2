#pragma once

#include "tdlib/chat_message.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QQmlEngine>
#include <QSize>

class AccountSession;
class TdClient;

// One row of a sheet that lists messages: the record and what its row shows.
struct MessageSheetRow {
    ChatMessagePtr message;
    QString name;
    qint64 photoFileId = 0;
    QString text;
    // Date label, or the planned time of a scheduled message.
    QString subtitle;
    // The row's own action is allowed (unpin).
    bool actionAllowed = false;
};

// The rows of a message sheet (search hits, replies, pinned or scheduled messages), keyed
// by message id. A new list is applied as row removals, moves, inserts and changes.
class MessageSheetList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows come from a sheet model")
    // Number of rows.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        NameRole,
        PhotoFileIdRole,
        TextRole,
        SubtitleRole,
        ActionAllowedRole,
        ImageFileIdRole,
        HasVideoRole,
        MediaWidthRole,
        MediaHeightRole,
        CaptionRole,
    };
    Q_ENUM(Role)

    explicit MessageSheetList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<MessageSheetRow> &rows() const { return m_rows; }
    const MessageSheetRow *rowById(qint64 messageId) const;
    Q_INVOKABLE int rowOf(qint64 messageId) const;
    Q_INVOKABLE qint64 messageIdAt(int row) const;

    // Applies a new list: rows keep their place where they can.
    void setRows(const QList<MessageSheetRow> &rows);
    void clear() { setRows({}); }
    // Sets the action flag of one row.
    void setActionAllowed(qint64 messageId, bool allowed);

signals:
    void countChanged();

private:
    QList<MessageSheetRow> m_rows;
};

// Texts and sizes the message sheets share.
namespace SheetTexts {
// The text on its lines joined by blanks; "[Message]" when it is blank.
QString oneLine(const QString &text);
// The text trimmed; "[Message]" when it is blank.
QString trimmedOrPlaceholder(const QString &text);
// The caption under a picture: none for a blank or a bracketed placeholder text.
QString caption(const QString &text);
// The box a picture of that size is shown in: 320 wide, at most 360 high.
QSize mediaBox(std::optional<qint64> width, std::optional<qint64> height);
// "MM-dd HH:mm" in local time.
QString scheduleLabel(qint64 unixSeconds);
} // namespace SheetTexts

// Sender names and photos of the message sheets, asked for once per sheet.
struct SheetSender {
    QString name;
    qint64 photoFileId = 0;
};

// A sender (a user id > 0, else a chat id) as the account's stores hold it; none when they
// do not. A chat without a title is named by untitledChatName.
std::optional<SheetSender> knownSheetSender(AccountSession &account, qint64 senderId, const QString &untitledChatName);
// The same, asked of TDLib through the stores on a miss; none when TDLib does not know it.
QCoro::Task<std::optional<SheetSender>> resolveSheetSender(AccountSession *account, qint64 senderId,
                                                           QString untitledChatName);

// "searchChatMessages" over the whole chat from its newest message, with a filter type.
QJsonObject chatSearchRequest(qint64 chatId, const QString &query, int limit, const QString &filterType);

// The parsed messages of an answer's "messages", in answer order; those that do not
// parse are left out.
QList<ChatMessagePtr> sheetMessages(const QJsonObject &answer);
