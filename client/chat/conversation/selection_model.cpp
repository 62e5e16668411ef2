/*
 * Holds a set of selected ids and an anchor; selection mode is on exactly while the anchor is set.
 * Clicks and ranges change the set and announce it through changed. The bulk actions work on
 * orderedSelectedIds, the part of the set that the chat still shows, and copy it before they wait,
 * so later clicks do not alter a running action. After a wait the tasks test that the model still
 * exists before they touch it.
 */
#include "selection_model.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "components/confirm_dialog.h"
#include "l10n/app_strings.h"
#include "tdlib/td_error.h"

#include <QQuickItem>
#include <algorithm>

namespace {

QString t(const char *key, const QString &value = {})
{
    // Tests for null, not for empty: the default argument is null and skips the parameter, while
    // an empty but non-null value is still filled in.
    if (value.isNull())
        return AppStrings::t(QString::fromLatin1(key));
    return AppStrings::t(QString::fromLatin1(key), {{QStringLiteral("value1"), value}});
}

QString errorText(const std::exception &error)
{
    if (const auto *td = dynamic_cast<const TdError *>(&error))
        return td->message();
    return QString::fromUtf8(error.what());
}

} // namespace

SelectionModel::SelectionModel(QObject *parent) : SelectionModel(nullptr, nullptr, parent) {}

SelectionModel::SelectionModel(ChatViewModel *chat, TdClient *client, QObject *parent)
    : QObject(parent),
      m_client(client)
{
    // With a null chat this returns at once, as m_chat starts out null.
    setChat(chat);
}

SelectionModel::~SelectionModel() = default;

TdClient *SelectionModel::client() const
{
    // Without one of its own, the open chat's client.
    return m_client ? m_client : m_chat ? m_chat->tdClient() : nullptr;
}

void SelectionModel::setChat(ChatViewModel *chat)
{
    if (m_chat == chat)
        return;
    // Otherwise rows removed from the old chat's list would go on emitting changed here.
    if (m_chat)
        disconnect(m_chat->messages(), nullptr, this, nullptr);
    m_chat = chat;
    // Message ids are per chat, so a kept id could select an unrelated message of the new one.
    m_anchor.reset();
    m_selected.clear();
    if (m_chat) {
        connect(m_chat->messages(), &QAbstractItemModel::rowsRemoved, this, &SelectionModel::dropVanished);
        connect(m_chat->messages(), &QAbstractItemModel::modelReset, this, &SelectionModel::dropVanished);
    }
    emit chatChanged();
    emit changed();
}

void SelectionModel::dropVanished()
{
    // The count follows what is shown; the ids stay so that a message that comes back
    // (the keyword filter) is still selected.
    emit changed();
}

void SelectionModel::setEdgeAtTop(bool atTop)
{
    if (m_edgeAtTop == atTop)
        return;
    m_edgeAtTop = atTop;
    emit edgeChanged();
}

QString SelectionModel::deleteConfirmation() const
{
    return t("chatDeleteSelectedMessagesConfirmation", QString::number(count()));
}

bool SelectionModel::selectable(qint64 messageId) const
{
    // True also implies that m_chat is set, which click relies on when it asks for rows.
    const ChatMessagePtr m = m_chat ? m_chat->messageById(messageId) : nullptr;
    return m && !m->isService;
}

void SelectionModel::enter(qint64 messageId)
{
    if (!selectable(messageId))
        return;
    m_anchor = messageId;
    // Replaces any earlier selection instead of adding to it.
    m_selected = {messageId};
    setEdgeAtTop(false);
    emit changed();
}

void SelectionModel::exit()
{
    // Leaving when the mode is already off emits nothing.
    if (!m_anchor && m_selected.isEmpty())
        return;
    m_anchor.reset();
    m_selected.clear();
    emit changed();
}

void SelectionModel::click(qint64 messageId, bool extend)
{
    if (!selectable(messageId))
        return;
    // The first click starts the mode, with or without Shift, since there is no anchor to extend
    // from.
    if (!m_anchor) {
        enter(messageId);
        return;
    }
    if (extend) {
        const int from = m_chat->messages()->rowOf(*m_anchor);
        const int to = m_chat->messages()->rowOf(messageId);
        // When the anchor is no longer shown its row is -1, and the click falls through to a plain
        // toggle.
        if (from >= 0 && to >= 0) {
            addRange(from, to);
            return;
        }
    }
    // The anchor outlives its own deselection: enter 5, click 8, click 5 leaves {8} with anchor 5,
    // and the next Shift+click still ranges from 5. Only an empty selection clears it and ends the
    // mode.
    if (m_selected.remove(messageId)) {
        if (m_selected.isEmpty())
            m_anchor.reset();
    } else {
        m_selected.insert(messageId);
    }
    emit changed();
}

bool SelectionModel::allSelected(const QVariantList &messageIds) const
{
    // Keeps an empty list, or one of service messages alone, from counting as fully selected.
    bool any = false;
    for (const QVariant &id : messageIds) {
        const qint64 messageId = id.toLongLong();
        if (!selectable(messageId))
            continue;
        if (!m_selected.contains(messageId))
            return false;
        any = true;
    }
    return any;
}

void SelectionModel::toggleGroup(const QVariantList &messageIds, bool extend)
{
    QList<qint64> ids;
    for (const QVariant &id : messageIds)
        if (selectable(id.toLongLong()))
            ids << id.toLongLong();
    if (ids.isEmpty())
        return;
    // With Shift the range ends at the group's first selectable message. Shift without an anchor
    // selects the whole group below, as a plain click does.
    if (ids.size() == 1 || (extend && m_anchor)) {
        click(ids.first(), extend);
        return;
    }
    // For an album 11, 12, 13 with only 12 selected, the first click adds 11 and 13 and the next
    // one removes all three.
    if (m_anchor && allSelected(messageIds)) {
        for (qint64 id : std::as_const(ids))
            m_selected.remove(id);
        if (m_selected.isEmpty())
            m_anchor.reset();
    } else {
        if (!m_anchor)
            m_anchor = ids.first();
        for (qint64 id : std::as_const(ids))
            m_selected.insert(id);
    }
    emit changed();
}

void SelectionModel::addRange(int fromRow, int toRow)
{
    const QList<ChatMessagePtr> &visible = m_chat->visibleMessages();
    // Rows may come in either order and lie outside the list: with 10 visible messages, 3 to 12
    // selects rows 3 to 9, and 7 to -1 selects 0 to 7. Callers must have checked m_chat.
    const int lo = std::max(0, std::min(fromRow, toRow));
    const int hi = std::min(int(visible.size()) - 1, std::max(fromRow, toRow));
    for (int row = lo; row <= hi; ++row) {
        if (!visible[row]->isService)
            m_selected.insert(visible[row]->id);
    }
    emit changed();
}

void SelectionModel::selectToRow(int edgeRow)
{
    if (!m_anchor || !m_chat || m_chat->visibleMessages().isEmpty())
        return;
    const int anchorRow = m_chat->messages()->rowOf(*m_anchor);
    // An anchor that is filtered out gives no range, so the selection stays as it is.
    if (anchorRow < 0)
        return;
    addRange(anchorRow, edgeRow);
}

int SelectionModel::rowOf(qint64 messageId) const
{
    // An id of 0 counts as no message and is not looked up.
    return m_chat && messageId ? m_chat->messages()->rowOf(messageId) : -1;
}

QList<qint64> SelectionModel::orderedSelectedIds() const
{
    QList<qint64> out;
    if (!m_chat)
        return out;
    // Walks the visible messages, not the set, because a QSet has no order; ids that are hidden or
    // gone drop out on the way.
    for (const ChatMessagePtr &m : m_chat->visibleMessages()) {
        if (m_selected.contains(m->id))
            out << m->id;
    }
    return out;
}

void SelectionModel::deleteSelected() { detachTask(deleteSelectedTask()); }
void SelectionModel::confirmDeleteSelected(QQuickItem *context) { detachTask(confirmDeleteSelectedTask(context)); }

QCoro::Task<> SelectionModel::confirmDeleteSelectedTask(QPointer<QQuickItem> context)
{
    if (orderedSelectedIds().isEmpty() || !context)
        co_return;
    QPointer<SelectionModel> self(this);
    ConfirmDialogOptions options;
    // The number asked about is fixed here, but deleteSelectedTask reads the selection again, so
    // messages that vanish while the dialog is open are left out.
    options.message = deleteConfirmation();
    options.confirmText = QStringLiteral("chatDelete");
    options.destructive = true;
    const bool confirmed = co_await confirmDialog(context, QStringLiteral("chatDeleteMessagesQuestion"), options);
    // If the item is gone by now, nothing is deleted even after a yes.
    if (!self || !confirmed || !context)
        co_return;
    co_await deleteSelectedTask();
}

void SelectionModel::saveSelected() { detachTask(saveSelectedTask()); }
void SelectionModel::forwardSelected(qint64 targetChatId, const QString &targetTitle, bool removeCaption,
                                     bool removeSender)
{
    // The braces fill ForwardOptions by position, so the caption flag must stay before the sender
    // flag.
    detachTask(forwardSelectedTask(targetChatId, targetTitle, {removeCaption, removeSender}));
}

void SelectionModel::more() { emit notice(t("chatMoreActionsUnsupported")); }

QCoro::Task<> SelectionModel::deleteSelectedTask()
{
    // Copied before exit, which clears the set.
    const QList<qint64> ids = orderedSelectedIds();
    if (ids.isEmpty() || !m_chat)
        co_return;
    // The confirmation was given; the mode ends at once and the messages leave the
    // transcript (the chat puts them back and says so when TDLib refuses).
    exit();
    m_chat->deleteMessages(ids);
}

QCoro::Task<> SelectionModel::saveSelectedTask()
{
    const QList<qint64> ids = orderedSelectedIds();
    if (ids.isEmpty() || !m_chat)
        co_return;
    QPointer<SelectionModel> self(this);
    try {
        co_await m_chat->saveToFavorites(ids);
    } catch (const std::exception &error) {
        // The failed save leaves the mode and the selection untouched, so it can be tried again.
        if (self)
            emit self->notice(t("chatSaveFailed", errorText(error)));
        co_return;
    }
    if (!self)
        co_return;
    // Counts the copied ids, as the selection may have changed during the wait.
    emit notice(t("chatMessagesSavedCount", QString::number(ids.size())));
    exit();
}

QCoro::Task<> SelectionModel::forwardSelectedTask(qint64 targetChatId, QString targetTitle, ForwardOptions options)
{
    Q_UNUSED(targetTitle);
    const QList<qint64> ids = orderedSelectedIds();
    // A non-empty list also shows that m_chat is set, because orderedSelectedIds returns nothing
    // without it; the call below depends on that.
    if (ids.isEmpty())
        co_return;
    QPointer<SelectionModel> self(this);
    try {
        co_await Forwarding::forwardMessagesWithOptions(client(), m_chat->chatId(), ids, options, targetChatId);
    } catch (const std::exception &error) {
        if (self)
            emit self->notice(Forwarding::forwardFailureText(error));
        co_return;
    }
    if (!self)
        co_return;
    emit notice(t("chatMessagesForwardedCount", QString::number(ids.size())));
    exit();
}
