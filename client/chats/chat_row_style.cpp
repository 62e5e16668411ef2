/*
 * Turns plain chat values into colours, marks and flags by fixed rules that keep no state, so the
 * order of calls does not matter.
 */
#include "chat_row_style.h"

#include "chat_rows_model.h"

#include <array>

QColor ChatRowStyle::accentColor(qint64 accentColorId, const QColor &brand)
{
    static const std::array<QRgb, 7> table{0xFFCC5049, 0xFFD67722, 0xFF955CDB, 0xFF40A920,
                                           0xFF309EBA, 0xFF368AD1, 0xFFC7508B};
    // Ids 0 to 6 pick an entry, while -1 or 7 gives the brand colour. The range test must come
    // before the size_t cast, which would turn a negative id into a huge index.
    if (accentColorId < 0 || accentColorId >= qint64(table.size()))
        return brand;
    return QColor::fromRgba(table[size_t(accentColorId)]);
}

QColor ChatRowStyle::titleColor(bool savedMessages, bool premium, qint64 accentColorId, bool showNameColors,
                                const QColor &brand, const QColor &primary) const
{
    if (!savedMessages && showNameColors && premium)
        return accentColor(accentColorId, brand);
    return primary;
}

bool ChatRowStyle::showsEmojiStatus(bool savedMessages, bool premium, const QString &emojiStatusId,
                                    bool showStatuses) const
{
    return !savedMessages && showStatuses && premium && emojiStatusId.toLongLong() != 0;
}

ChatRowStyle::Mark ChatRowStyle::cornerMark(qint64 unreadCount, bool markedAsUnread) const
{
    // A real count wins over the manual mark: 3 unread messages in a chat also marked as unread
    // show the badge, not the dot.
    if (unreadCount > 0)
        return Mark::Badge;
    return markedAsUnread ? Mark::Dot : Mark::None;
}

QString ChatRowStyle::stateMark(bool muted, bool pinned) const
{
    if (muted)
        return QStringLiteral("muted");
    return pinned ? QStringLiteral("pin") : QString();
}

bool ChatRowStyle::roundedAvatar(int kind, bool circularGroupAvatars) const
{
    const auto k = static_cast<ChatRowsModel::Kind>(kind);
    return !circularGroupAvatars && (k == ChatRowsModel::Kind::Group || k == ChatRowsModel::Kind::Channel);
}
