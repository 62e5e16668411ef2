#pragma once

#include "components/screen_prompts.h"
#include "contact_picker_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

class TdClient;

// Adding members to a group or channel: the contact picker, and the requests that add the
// picked users. A success closes the page; any refusal shows one toast and keeps the page
// with the users that were not added still ticked.
class AddMembersViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The group or channel; set before the picker loads.
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(ContactPickerModel *picker READ picker CONSTANT)
public:
    // Users one request adds at most: TDLib's limits for supergroups and channels.
    static constexpr int kGroupBatch = 20;
    static constexpr int kChannelBatch = 100;

    explicit AddMembersViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    AddMembersViewModel(TdClient *client, qint64 chatId, QObject *parent = nullptr);
    ~AddMembersViewModel() override;

    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    ContactPickerModel *picker() const { return m_picker; }

signals:
    void chatIdChanged();
    void pageChanged();
    // The users were added: back to the page that opened this one.
    void closeRequested();

private:
    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<> add(QList<Contact> contacts);

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    ContactPickerModel *m_picker;
};
