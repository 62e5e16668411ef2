#pragma once

#include "platform/notify_diff.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class ChatViewModel;

// The pinned-message bar of an open chat: the shown pinned message's one-line text, the
// arrows that step through the chat's pinned messages (newest first), and where a tap
// leads. The screen carries out scrollToMessageRequested.
class PinnedBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open chat.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // A pinned message is shown and the bar was not closed.
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    // The shown pinned message; 0 when none.
    Q_PROPERTY(qint64 messageId READ messageId NOTIFY changed)
    // Its text on one line; "[Message]" for a message without text.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The arrows show with two or more pinned messages.
    Q_PROPERTY(bool showArrows READ showArrows NOTIFY changed)
    // Up: a newer pinned message exists; down: an older one.
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY changed)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)

public:
    explicit PinnedBarModel(QObject *parent = nullptr);

    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);

    bool visible() const;
    qint64 messageId() const;
    QString text() const;
    bool showArrows() const;
    bool canGoPrevious() const;
    bool canGoNext() const;

    // The one-line form of a pinned message's text.
    static QString barText(const QString &messageText);

    // A tap on the bar: scrolls to the shown message unless it is already on screen
    // (between the first and last visible message ids).
    Q_INVOKABLE void open(qint64 firstVisibleId = 0, qint64 lastVisibleId = 0);
    // The arrows: show the next older or newer pinned message and scroll to it.
    Q_INVOKABLE void goNext();
    Q_INVOKABLE void goPrevious();
    // The close mark: hides the bar until another pinned message is shown.
    Q_INVOKABLE void dismiss();

signals:
    void chatChanged();
    void changed();
    void scrollToMessageRequested(qint64 messageId);

private:
    QPointer<ChatViewModel> m_chat;
    // What the properties read when the chat's changes were last passed on.
    NotifyDiff m_diff{staticMetaObject, QMetaMethod::fromSignal(&PinnedBarModel::changed)};
};
