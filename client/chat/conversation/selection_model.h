#pragma once

#include "chat_view_model.h"
#include "forward_options.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>
#include <memory>
#include <optional>

class QQuickItem;
class TdClient;

// Selection mode of the open chat: the selected messages, ranges by Shift+click and up to a
// visible edge, and the bulk forward, save and delete.
class SelectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chat whose messages are selected.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // Selection mode is on.
    Q_PROPERTY(bool active READ active NOTIFY changed)
    // Selected messages that are still shown.
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The last scroll went towards older messages: select up to the top edge.
    Q_PROPERTY(bool edgeAtTop READ edgeAtTop WRITE setEdgeAtTop NOTIFY edgeChanged)
    // Text of the delete confirmation.
    Q_PROPERTY(QString deleteConfirmation READ deleteConfirmation NOTIFY changed)
public:
    explicit SelectionModel(QObject *parent = nullptr);
    // client: nullptr for the chat's client.
    SelectionModel(ChatViewModel *chat, TdClient *client, QObject *parent = nullptr);
    ~SelectionModel() override;

    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    bool active() const { return m_anchor.has_value(); }
    int count() const { return int(orderedSelectedIds().size()); }
    bool edgeAtTop() const { return m_edgeAtTop; }
    void setEdgeAtTop(bool atTop);
    QString deleteConfirmation() const;
    std::optional<qint64> anchor() const { return m_anchor; }

    // Starts selection mode with one message.
    Q_INVOKABLE void enter(qint64 messageId);
    Q_INVOKABLE void exit();
    Q_INVOKABLE bool isSelected(qint64 messageId) const { return m_selected.contains(messageId); }
    // Every selectable message of the ids is selected (an album counts as a whole).
    Q_INVOKABLE bool allSelected(const QVariantList &messageIds) const;
    // A click: toggles the message; with extend (Shift), adds every message between the
    // anchor and this one. Service messages are never selected.
    Q_INVOKABLE void click(qint64 messageId, bool extend = false);
    // A click on a row of several messages: selects them all unless all are selected, in
    // which case they all leave the selection. With extend, as click.
    Q_INVOKABLE void toggleGroup(const QVariantList &messageIds, bool extend = false);
    // Adds every message between the anchor and the row of the visible edge (as the view
    // reports it); never removes.
    Q_INVOKABLE void selectToRow(int edgeRow);
    // The row of a shown message as selectToRow takes it; -1 when it is not shown.
    Q_INVOKABLE int rowOf(qint64 messageId) const;

    // The selected ids in transcript order (oldest first), without those no longer shown.
    QList<qint64> orderedSelectedIds() const;

    // Bulk actions over the selection as it is when they start. Toasts go out through
    // notice; save and forward leave selection mode only on success.
    Q_INVOKABLE void deleteSelected();
    // Asks over the item's window first ("Delete the selected n messages?"), then deletes.
    Q_INVOKABLE void confirmDeleteSelected(QQuickItem *context);
    QCoro::Task<> confirmDeleteSelectedTask(QPointer<QQuickItem> context);
    Q_INVOKABLE void saveSelected();
    Q_INVOKABLE void forwardSelected(qint64 targetChatId, const QString &targetTitle, bool removeCaption,
                                     bool removeSender);
    QCoro::Task<> deleteSelectedTask();
    QCoro::Task<> saveSelectedTask();
    QCoro::Task<> forwardSelectedTask(qint64 targetChatId, QString targetTitle, ForwardOptions options);
    // The More button.
    Q_INVOKABLE void more();

signals:
    void chatChanged();
    void changed();
    void edgeChanged();
    // A toast for the screen.
    void notice(const QString &text);

private:
    bool selectable(qint64 messageId) const;
    void addRange(int fromRow, int toRow);
    void dropVanished();
    TdClient *client() const;

    QPointer<ChatViewModel> m_chat;
    TdClient *m_client = nullptr;
    std::optional<qint64> m_anchor;
    QSet<qint64> m_selected;
    bool m_edgeAtTop = false;
};
