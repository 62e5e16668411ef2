#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// The decisions of a chat row's looks that depend on the chat's data, for the row view.
class ChatRowStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // What the avatar's corner shows.
    enum class Mark { None, Badge, Dot };
    Q_ENUM(Mark)

    explicit ChatRowStyle(QObject *parent = nullptr) : QObject(parent) {}

    // The premium name colour of an accent id; the brand colour for an id outside the table.
    static QColor accentColor(qint64 accentColorId, const QColor &brand);
    // The title colour: the accent colour for a premium peer while name colours are shown
    // (never for Saved Messages), else the primary text colour.
    Q_INVOKABLE QColor titleColor(bool savedMessages, bool premium, qint64 accentColorId, bool showNameColors,
                                  const QColor &brand, const QColor &primary) const;
    // The emoji status shows beside the title.
    Q_INVOKABLE bool showsEmojiStatus(bool savedMessages, bool premium, const QString &emojiStatusId,
                                      bool showStatuses) const;
    // Semibold titles: Saved Messages, premium peers and the sponsored chat.
    Q_INVOKABLE bool boldTitle(bool savedMessages, bool premium, bool sponsored) const
    {
        return savedMessages || premium || sponsored;
    }
    Q_INVOKABLE Mark cornerMark(qint64 unreadCount, bool markedAsUnread) const;
    // The mark at the bottom of the right column: "muted", "pin" or "".
    Q_INVOKABLE QString stateMark(bool muted, bool pinned) const;
    // The draft wins over the last message when it is not blank.
    Q_INVOKABLE bool showsDraft(const QString &draftText) const { return !draftText.trimmed().isEmpty(); }
    // Group and channel avatars are rounded squares unless circles are chosen.
    Q_INVOKABLE bool roundedAvatar(int kind, bool circularGroupAvatars) const;
    // The mini-app chip opens the app itself (a peer user id), else the tap reaches the row.
    Q_INVOKABLE bool chipOpensApp(qint64 userId) const { return userId >= 1; }
    // The colour at the opacity.
    Q_INVOKABLE QColor withAlpha(QColor color, double alpha) const
    {
        color.setAlphaF(float(alpha));
        return color;
    }
};
