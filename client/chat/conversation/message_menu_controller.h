#pragma once

#include "chat_view_model.h"
#include "forward_options.h"
#include "message_menu_actions.h"
#include "message_menu_delete_options.h"
#include "reaction_picker_model.h"
#include "selection_model.h"
#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QRectF>
#include <QVariantList>
#include <memory>

class MessageOpener;
class TdClient;

// The message action menu of the open chat: which message it is open for, its actions,
// its reaction area, and carrying out what the user picks. open() is the one entry point
// for bubbles, albums and rows (right click or long press).
class MessageMenuController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open chat.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // Selection mode that "Select multiple" starts; none: the action is not offered.
    Q_PROPERTY(SelectionModel *selection READ selection WRITE setSelection NOTIFY chatChanged)
    // Translation is switched on in the settings.
    Q_PROPERTY(bool translationEnabled READ translationEnabled WRITE setTranslationEnabled NOTIFY chatChanged)
    // The menu is open.
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(qint64 messageId READ messageId NOTIFY changed)
    // The message's rectangle in window coordinates; empty when not known.
    Q_PROPERTY(QRectF messageRect READ messageRect NOTIFY changed)
    // Offered actions: {action, label, icon, destructive}.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    Q_PROPERTY(int actionsPerRow READ actionsPerRow NOTIFY changed)
    Q_PROPERTY(int menuWidth READ menuWidth NOTIFY changed)
    // The reaction area is shown (not for call messages).
    Q_PROPERTY(bool showsReactions READ showsReactions NOTIFY changed)
    Q_PROPERTY(ReactionPickerModel *reactions READ reactions CONSTANT)
    // The delete dialog's switches while it is open; null otherwise.
    Q_PROPERTY(DeleteOptionsModel *deleteOptions READ deleteOptions NOTIFY deleteOptionsChanged)
public:
    explicit MessageMenuController(QObject *parent = nullptr);
    // opener, client: nullptr for the defaults (notices, the chat's client).
    MessageMenuController(ChatViewModel *chat, MessageOpener *opener, TdClient *client, QObject *parent = nullptr);
    ~MessageMenuController() override;

    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    SelectionModel *selection() const { return m_selection; }
    void setSelection(SelectionModel *selection);
    bool translationEnabled() const { return m_translationEnabled; }
    void setTranslationEnabled(bool on);
    bool isOpen() const { return m_message != nullptr; }
    qint64 messageId() const { return m_message ? m_message->id : 0; }
    ChatMessagePtr message() const { return m_message; }
    QRectF messageRect() const { return m_rect.value_or(QRectF()); }
    QList<MessageAction> offered() const { return m_actions; }
    QVariantList actions() const;
    int actionsPerRow() const { return MessageMenu::actionsPerRow(int(m_actions.size())); }
    int menuWidth() const { return MessageMenu::menuWidth(int(m_actions.size())); }
    bool showsReactions() const { return m_message && !m_message->isCall; }
    ReactionPickerModel *reactions() const { return m_reactions.get(); }
    DeleteOptionsModel *deleteOptions() const { return m_deleteOptions.get(); }

    // Opens the menu for a shown message; an empty rect centres it in the window.
    Q_INVOKABLE void open(qint64 messageId, const QRectF &rect = {}, bool fromVideo = false);
    Q_INVOKABLE void dismiss();
    // Top of the reaction area and menu block in a window of that height and insets.
    Q_INVOKABLE double blockTop(double windowHeight, double topInset = 0, double bottomInset = 0) const;
    Q_INVOKABLE double blockHeight() const;

    // Carries out an action (a MessageAction value); the menu closes first.
    Q_INVOKABLE void perform(int action);
    QCoro::Task<> performTask(MessageAction action);
    // A reaction closes the menu and is added, even when the user already chose it.
    Q_INVOKABLE void react(const QString &emoji);
    Q_INVOKABLE void reactCustom(const QString &customEmojiId);

    // The chat picker answered a Forward.
    Q_INVOKABLE void forwardTo(qint64 targetChatId, const QString &targetTitle, bool removeCaption, bool removeSender);
    QCoro::Task<> forwardTask(qint64 messageId, qint64 targetChatId, QString targetTitle, ForwardOptions options);
    // The delete dialog answered.
    Q_INVOKABLE void confirmDelete();
    QCoro::Task<> confirmDeleteTask();
    Q_INVOKABLE void cancelDelete();

signals:
    void chatChanged();
    void changed();
    void deleteOptionsChanged();
    // A toast for the screen.
    void notice(const QString &text);
    // The chat picker is to be shown for a forward of this message.
    void forwardRequested(qint64 messageId);
    // Actions carried out by the conversation model or screens of their own (edit, reply,
    // translate, replies, pin, read later, sticker, playlist, image saving).
    void actionRequested(int action, qint64 messageId);

private:
    void dismissIfGone();
    TdClient *client() const;
    MessageOpener *opener();

    QPointer<ChatViewModel> m_chat;
    QPointer<SelectionModel> m_selection;
    MessageOpener *m_opener = nullptr;
    std::unique_ptr<MessageOpener> m_ownOpener;
    TdClient *m_client = nullptr;
    bool m_translationEnabled = false;
    ChatMessagePtr m_message;
    std::optional<QRectF> m_rect;
    MessageActionSource m_source = MessageActionSource::normal;
    QList<MessageAction> m_actions;
    std::unique_ptr<ReactionPickerModel> m_reactions;
    std::unique_ptr<DeleteOptionsModel> m_deleteOptions;
    // The message a forward was asked for.
    qint64 m_forwardMessageId = 0;
};
