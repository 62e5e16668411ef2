#pragma once

#include "platform/notify_diff.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class ChatViewModel;

// What stands at the bottom of an open chat in place of (or as) the composer.
namespace ConversationBar {
Q_NAMESPACE
QML_ELEMENT
enum Kind { Composer, BotStart, Join, ChannelMute, Disabled };
Q_ENUM_NS(Kind)

// The chat's state that the choice reads.
struct Inputs {
    bool editing = false;
    bool isBot = false;
    bool initialLoadDone = false;
    bool hasVisibleMessages = false;
    bool botStarted = false;
    bool canSendMessages = false;
    bool isMember = true;
    bool canJoin = false;
    bool isChannel = false;
};

Kind choose(const Inputs &in);
// The join page replaces the transcript: not a member, may join, nothing to show.
bool showsJoinPage(bool isMember, bool canJoin, bool hasVisibleMessages);
// String key of the join button.
QString joinLabelKey(bool requestSent, bool joinByRequest, bool isChannel);
} // namespace ConversationBar

// The join page, the bottom bar and the restriction overlay of one open chat: which of
// them shows and their labels. Their buttons run the chat model's actions (join, start the
// bot, mute, leave), which report a refusal through the model's toast and change nothing.
class ConversationBars : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open chat.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // A message is being edited: the composer shows whatever else holds.
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY changed)
    // The bar under the transcript.
    Q_PROPERTY(ConversationBar::Kind bar READ bar NOTIFY changed)
    // The join page stands in place of the transcript.
    Q_PROPERTY(bool showJoinPage READ showJoinPage NOTIFY changed)
    // String keys of the join button in the bar and on the page.
    Q_PROPERTY(QString joinLabelKey READ joinLabelKey NOTIFY changed)
    Q_PROPERTY(QString joinPageLabelKey READ joinPageLabelKey NOTIFY changed)
    // A join request waits for approval: the join button is grey and does nothing.
    Q_PROPERTY(bool joinRequestSent READ joinRequestSent NOTIFY changed)
    // A join is on its way.
    Q_PROPERTY(bool joining READ joining NOTIFY changed)
    // "/start" was sent from the start bar.
    Q_PROPERTY(bool botStarted READ botStarted NOTIFY changed)
    // Why the user cannot write, as shown in the disabled bar.
    Q_PROPERTY(QString disabledText READ disabledText NOTIFY changed)
    // The chat's notifications are muted (a pending toggle shows at once).
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    // String key of the mute bar.
    Q_PROPERTY(QString muteLabelKey READ muteLabelKey NOTIFY changed)
    // The chat is closed for breaking the service's terms: the overlay covers the screen.
    Q_PROPERTY(bool restricted READ restricted NOTIFY changed)
    // A leave is on its way.
    Q_PROPERTY(bool leaving READ leaving NOTIFY changed)
    // "{n} members" on the join page; empty when the count is unknown.
    Q_PROPERTY(QString memberCountText READ memberCountText NOTIFY changed)
    // The avatar of the join page is a rounded square (groups and channels).
    Q_PROPERTY(bool roundedAvatar READ roundedAvatar NOTIFY changed)

public:
    explicit ConversationBars(QObject *parent = nullptr);

    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    bool editing() const { return m_editing; }
    void setEditing(bool editing);

    ConversationBar::Kind bar() const;
    bool showJoinPage() const;
    QString joinLabelKey() const;
    QString joinPageLabelKey() const;
    bool joinRequestSent() const;
    bool joining() const { return m_joining; }
    bool botStarted() const;
    QString disabledText() const;
    bool muted() const;
    QString muteLabelKey() const;
    bool restricted() const;
    bool leaving() const { return m_leaving; }
    QString memberCountText() const;
    bool roundedAvatar() const;

    // joinChat; a request that needs approval leaves the button grey and inert.
    Q_INVOKABLE void join();
    // Sends "/start" to the bot; the composer shows at once.
    Q_INVOKABLE void startBot();
    // Flips the mute state at once and asks TDLib; a refusal flips it back.
    Q_INVOKABLE void toggleMute();
    // Leaves the restricted chat; closeRequested when it is left.
    Q_INVOKABLE void leave();
    // Closes the restricted chat without leaving it.
    Q_INVOKABLE void acknowledgeRestriction();

signals:
    void chatChanged();
    void changed();
    // The text of a toast the chat model asked for.
    void toastRequested(const QString &text);
    // The screen should close.
    void closeRequested();

private:
    void reset();
    // The chat's changes and the rows', passed on when one of the properties moved.
    void follow();

    QPointer<ChatViewModel> m_chat;
    quint64 m_generation = 0;
    bool m_editing = false;
    bool m_joining = false;
    bool m_leaving = false;
    bool m_muteInFlight = false;
    NotifyDiff m_diff{staticMetaObject, QMetaMethod::fromSignal(&ConversationBars::changed)};
};
