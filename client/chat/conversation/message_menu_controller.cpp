/*
 * Holds the state of the message menu and of the delete dialog, and carries out the user's choice.
 * open() takes a message from the chat, computes its actions and resets the reaction area.
 * perform() checks the choice against those actions, closes the menu and then acts itself, opens
 * the delete dialog or passes the action on by signal. Forwarding and deleting wait for a second
 * answer, through forwardTo() and confirmDelete(). Tasks keep their own copy of what they need,
 * because closing the menu clears the shared fields and the controller may be gone after an await.
 */
#include "message_menu_controller.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "l10n/app_strings.h"
#include "message_menu_delete_options.h"
#include "message_menu_openers.h"
#include "reaction_picker_model.h"
#include "selection_model.h"
#include "tdlib/td_error.h"

#include <QVariantMap>
#include <utility>

namespace {

QString t(const char *key, const QString &value = {})
{
    // The test is for null, not for empty: an empty but non-null value, such as a title of "",
    // still fills the placeholder.
    if (value.isNull())
        return AppStrings::t(QString::fromLatin1(key));
    return AppStrings::t(QString::fromLatin1(key), {{QStringLiteral("value1"), value}});
}

QString errorText(const std::exception &error)
{
    // A TdError carries its text as a QString, so it is used directly; other exceptions offer only
    // the bytes of what().
    if (const auto *td = dynamic_cast<const TdError *>(&error))
        return td->message();
    return QString::fromUtf8(error.what());
}

} // namespace

MessageMenuController::MessageMenuController(QObject *parent) : MessageMenuController(nullptr, nullptr, nullptr, parent)
{}

MessageMenuController::MessageMenuController(ChatViewModel *chat, MessageOpener *opener, TdClient *client,
                                             QObject *parent)
    : QObject(parent),
      m_opener(opener),
      m_client(client),
      m_reactions(std::make_unique<ReactionPickerModel>())
{
    // The height of the block depends on whether the picker is expanded, so a change in the picker
    // must also be announced as a change of the menu.
    connect(m_reactions.get(), &ReactionPickerModel::changed, this, &MessageMenuController::changed);
    setChat(chat);
}

// Defined here because the header only declares MessageOpener, and destroying the unique_ptr to it
// needs the complete type.
MessageMenuController::~MessageMenuController() = default;

TdClient *MessageMenuController::client() const
{
    // Without one of its own, the open chat's client.
    return m_client ? m_client : m_chat ? m_chat->tdClient() : nullptr;
}

MessageOpener *MessageMenuController::opener()
{
    if (m_opener)
        return m_opener;
    // Created on first need and then reused. The callback may capture this because the opener is
    // owned by the controller and dies with it.
    if (!m_ownOpener) {
        m_ownOpener = std::make_unique<MessageOpener>();
        m_ownOpener->onNotice = [this](const QString &text) { emit notice(text); };
    }
    return m_ownOpener.get();
}

void MessageMenuController::setChat(ChatViewModel *chat)
{
    if (m_chat == chat)
        return;
    // Must come before m_chat is replaced, or the old chat's messages would go on triggering
    // dismissIfGone.
    if (m_chat)
        disconnect(m_chat->messages(), nullptr, this, nullptr);
    // The open menu and the delete dialog refer to a message of the old chat, so both are closed
    // while m_chat still points to it.
    dismiss();
    cancelDelete();
    m_chat = chat;
    if (m_chat) {
        // rowsRemoved is emitted once the rows are out of the model, so rowOf() in dismissIfGone
        // already sees the new state.
        connect(m_chat->messages(), &QAbstractItemModel::rowsRemoved, this, &MessageMenuController::dismissIfGone);
        connect(m_chat->messages(), &QAbstractItemModel::modelReset, this, &MessageMenuController::dismissIfGone);
    }
    emit chatChanged();
}

void MessageMenuController::setSelection(SelectionModel *selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit chatChanged();
}

void MessageMenuController::setTranslationEnabled(bool on)
{
    if (m_translationEnabled == on)
        return;
    // A menu that is already open keeps its list; the flag is read the next time open() runs.
    m_translationEnabled = on;
    emit chatChanged();
}

QVariantList MessageMenuController::actions() const
{
    QVariantList out;
    for (const MessageAction a : m_actions) {
        // The number under "action" is what perform() expects back when the entry is picked.
        out << QVariantMap{{"action", int(a)},
                           {"label", AppStrings::t(MessageMenu::labelKey(a))},
                           {"icon", MessageMenu::iconName(a)},
                           {"destructive", a == MessageAction::remove}};
    }
    return out;
}

void MessageMenuController::open(qint64 messageId, const QRectF &rect, bool fromVideo)
{
    const ChatMessagePtr message = m_chat ? m_chat->messageById(messageId) : nullptr;
    // No menu for a message that is gone, nor in selection mode.
    if (!message || m_chat->messages()->rowOf(messageId) < 0 || (m_selection && m_selection->active()))
        return;
    m_message = message;
    // An empty rectangle is stored as no rectangle, which makes blockTop centre the block in the
    // window.
    m_rect = rect.isEmpty() ? std::nullopt : std::optional<QRectF>(rect);
    m_source = fromVideo ? MessageActionSource::video : MessageActionSource::normal;
    MessageMenu::Context context;
    context.isPinned = m_chat->pinnedMessageId() == messageId;
    context.canEdit = MessageMenu::canEditActionTarget(*message, m_chat->isChannel(), m_chat->canSendMessages());
    context.translationEnabled = m_translationEnabled;
    context.source = m_source;
    m_actions = MessageMenu::offeredActions(*message, context);
    // Without a selection model there would be nothing to enter, so the action is taken out of the
    // list again.
    if (!m_selection)
        m_actions.removeAll(MessageAction::multiSelect);
    m_reactions->reset();
    // Emitted last, so that readers of the properties find message, rectangle, actions and
    // reactions all belonging to the same opening.
    emit changed();
}

void MessageMenuController::dismiss()
{
    // Calling this with no open menu does nothing and emits nothing, so other methods can call it
    // freely.
    if (!m_message)
        return;
    m_message.reset();
    m_rect.reset();
    m_source = MessageActionSource::normal;
    m_actions.clear();
    m_reactions->collapse();
    emit changed();
}

void MessageMenuController::dismissIfGone()
{
    // Menu and dialog are checked separately, since the menu has already closed by the time the
    // delete dialog opens.
    if (m_message && (!m_chat || m_chat->messages()->rowOf(m_message->id) < 0))
        dismiss();
    if (m_deleteOptions && (!m_chat || m_chat->messages()->rowOf(m_deleteOptions->message()->id) < 0))
        cancelDelete();
}

double MessageMenuController::blockHeight() const
{
    return MessageMenu::blockHeight(showsReactions(), m_reactions->expanded());
}

double MessageMenuController::blockTop(double windowHeight, double topInset, double bottomInset) const
{
    return MessageMenu::blockTop(windowHeight, topInset, bottomInset, blockHeight(), m_rect);
}

void MessageMenuController::perform(int action)
{
    // The number comes from outside as a plain int, so it is checked before the cast: -1 and 20
    // are ignored, 0 to 19 go on.
    if (action < int(MessageAction::copy) || action > int(MessageAction::remove))
        return;
    detachTask(performTask(MessageAction(action)));
}

QCoro::Task<> MessageMenuController::performTask(MessageAction action)
{
    // The local pointer keeps the message alive, as dismiss() below resets m_message. The check
    // for an offered action must also precede dismiss(), which empties m_actions.
    const ChatMessagePtr message = m_message;
    if (!message || !m_actions.contains(action))
        co_return;
    dismiss();
    // Tells after an await whether the controller still exists; members and signals may be used
    // then only if it is set.
    QPointer<MessageMenuController> self(this);
    switch (action) {
    case MessageAction::copy:
        opener()->copyText(message->text);
        co_return;
    case MessageAction::forward:
        // The id is kept apart from m_message, so it outlives the closed menu until forwardTo()
        // collects it.
        m_forwardMessageId = message->id;
        emit forwardRequested(message->id);
        co_return;
    case MessageAction::playMuted:
        if (message->video)
            opener()->playVideo(message, true);
        co_return;
    case MessageAction::multiSelect:
        if (m_selection)
            m_selection->enter(message->id);
        co_return;
    case MessageAction::save:
        if (!m_chat)
            co_return;
        try {
            co_await m_chat->saveToFavorites(QList<qint64>(1, message->id));
        } catch (const std::exception &error) {
            if (self)
                emit self->notice(t("chatSaveFailed", errorText(error)));
            co_return;
        }
        if (self)
            emit notice(t("chatSavedToSavedMessages"));
        co_return;
    case MessageAction::remove:
        // Nothing is deleted yet: this only opens the dialog, and the deletion waits for
        // confirmDelete().
        m_deleteOptions = std::make_unique<DeleteOptionsModel>(message, m_chat->canDeleteMessages());
        emit deleteOptionsChanged();
        co_return;
    // The remaining actions are only announced, with the message id, for others to carry out.
    default:
        emit actionRequested(int(action), message->id);
        co_return;
    }
}

void MessageMenuController::react(const QString &emoji)
{
    // Copied before dismiss(), which would otherwise leave no message to react to.
    const ChatMessagePtr message = m_message;
    dismiss();
    // Sent without an answer: the new reaction arrives as an update.
    if (message && m_chat)
        m_chat->addReaction(message->id, emoji);
}

void MessageMenuController::reactCustom(const QString &customEmojiId)
{
    const ChatMessagePtr message = m_message;
    dismiss();
    if (message && m_chat)
        m_chat->addCustomReaction(message->id, customEmojiId);
}

void MessageMenuController::forwardTo(qint64 targetChatId, const QString &targetTitle, bool removeCaption,
                                      bool removeSender)
{
    // Reading and clearing in one step lets one Forward be answered only once; a second call finds
    // 0 and sends nothing.
    const qint64 id = std::exchange(m_forwardMessageId, 0);
    if (id != 0)
        detachTask(forwardTask(id, targetChatId, targetTitle, {removeCaption, removeSender}));
}

// Title and options are taken by value, so they live in the coroutine while the request is under
// way.
QCoro::Task<> MessageMenuController::forwardTask(qint64 messageId, qint64 targetChatId, QString targetTitle,
                                                 ForwardOptions options)
{
    if (!m_chat)
        co_return;
    QPointer<MessageMenuController> self(this);
    try {
        co_await Forwarding::forwardMessagesWithOptions(client(), m_chat->chatId(), QList<qint64>(1, messageId),
                                                        options, targetChatId);
    } catch (const std::exception &error) {
        if (self)
            emit self->notice(Forwarding::forwardFailureText(error));
        co_return;
    }
    if (self)
        emit notice(t("chatForwardedToName", targetTitle));
}

void MessageMenuController::confirmDelete() { detachTask(confirmDeleteTask()); }

QCoro::Task<> MessageMenuController::confirmDeleteTask()
{
    if (!m_deleteOptions || !m_deleteOptions->canConfirm() || !m_chat)
        co_return;
    // Options and message are copied out first, because cancelDelete() gives up the model that
    // holds them. The dialog thus closes before the deletion starts.
    const DeleteOptionsModel::Options options = m_deleteOptions->options();
    const ChatMessagePtr message = m_deleteOptions->message();
    cancelDelete();
    QPointer<MessageMenuController> self(this);
    const QString text = co_await DeleteOptionsModel::apply(m_chat, message, options);
    // An empty text means there is nothing to tell the user.
    if (self && !text.isEmpty())
        emit notice(text);
}

void MessageMenuController::cancelDelete()
{
    if (!m_deleteOptions)
        return;
    // Deleted later: QML may still hold the object in this event.
    m_deleteOptions.release()->deleteLater();
    // By now release() has set the pointer to null, so whoever reads deleteOptions on this signal
    // finds the dialog closed.
    emit deleteOptionsChanged();
}
