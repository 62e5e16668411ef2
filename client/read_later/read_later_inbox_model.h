#pragma once

#include "components/keyed_list_model.h"
#include "components/screen_prompts.h"
#include "read_later_item.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

class DecoyState;
class ReadLaterStore;
class TdClient;

// The inbox of saved messages, one row a store item in store order, kept current with the
// store. Opening an item marks it read and looks the message up in the active account; a
// message that is gone (or not found in time) asks whether to remove the item.
class ReadLaterInboxModel : public KeyedListModel<ReadLaterItem, QString> {
    Q_OBJECT
    QML_ELEMENT
    // The page whose window shows the dialogs and toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, ChatIdRole, MessageIdRole, TitleRole, PreviewRole, DateRole, ReadRole };
    Q_ENUM(Role)
    static constexpr std::chrono::milliseconds kLookupLimit{8000};
    // How far to the leading edge a card is dragged before letting go removes it, as a
    // share of its width.
    static constexpr double kSwipeShare = 0.35;

    // Made by QML: the shared store, the engine's client, the page's prompts.
    explicit ReadLaterInboxModel(QObject *parent = nullptr);
    ReadLaterInboxModel(ReadLaterStore *store, TdClient *client, ScreenPrompts *prompts, QObject *parent = nullptr);

    // The decoy state it follows (nullptr: none); the installed one at creation.
    void setDecoyState(DecoyState *state);

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    // Marks read, looks the message up and then asks to open it (openChat) or offers to
    // remove it.
    Q_INVOKABLE void openItem(qint64 chatId, qint64 messageId);
    // A card dragged by dx (negative: toward the leading edge) and let go: true when that
    // removes it, which it then does, with a toast.
    Q_INVOKABLE bool swipeReleased(qint64 chatId, qint64 messageId, double dx, double width);

signals:
    void pageChanged();
    void countChanged();
    // The message exists: its conversation opens at it.
    void openChat(qint64 chatId, QString title, qint64 messageId);

private:
    const QList<Field> &fields() const override;
    QString keyOf(const ReadLaterItem &item) const override { return item.key(); }
    void refresh();
    QCoro::Task<> open(ReadLaterItem item);
    ReadLaterStore &store() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    ReadLaterStore *m_store = nullptr;
    TdClient *m_client = nullptr;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    QPointer<DecoyState> m_decoy;
    QMetaObject::Connection m_decoyConnection;
};
