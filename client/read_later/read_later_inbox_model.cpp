/*
 * Presents the saved messages as rows and carries out what the user does with one. The store's
 * changed signal and the decoy state's signal both run refresh, which sets the rows anew, so the
 * actions here change the store and leave the rows to follow. Opening an item marks it read,
 * awaits a lookup and then either emits openChat or asks whether to remove the item. A store,
 * client or prompts given to the constructor take precedence over the shared store, the context's
 * client and the page's prompts.
 */
#include "read_later_inbox_model.h"

#include "components/client_context.h"
#include "components/date_text.h"
#include "components/decoy_state.h"
#include "l10n/app_strings.h"
#include "platform/time_limit.h"
#include "read_later_store.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcReadLater)

using namespace Qt::StringLiterals;

ReadLaterInboxModel::ReadLaterInboxModel(QObject *parent) : ReadLaterInboxModel(nullptr, nullptr, nullptr, parent) {}

ReadLaterInboxModel::ReadLaterInboxModel(ReadLaterStore *store, TdClient *client, ScreenPrompts *prompts,
                                         QObject *parent)
    : KeyedListModel(parent),
      m_store(store),
      m_client(client),
      m_prompts(prompts)
{
    connect(&this->store(), &ReadLaterStore::changed, this, &ReadLaterInboxModel::refresh);
    setDecoyState(DecoyState::installed());
    // When installed() gives null, setDecoyState returns early because m_decoy is null already, so
    // this call is what fills the rows.
    refresh();
}

void ReadLaterInboxModel::setDecoyState(DecoyState *state)
{
    if (m_decoy == state)
        return;
    // Without this a replaced state would go on refreshing the model.
    disconnect(m_decoyConnection);
    m_decoy = state;
    if (state)
        m_decoyConnection = connect(state, &DecoyState::decoyActiveChanged, this, &ReadLaterInboxModel::refresh);
    refresh();
}

ReadLaterStore &ReadLaterInboxModel::store() const { return m_store ? *m_store : ReadLaterStore::shared(); }

void ReadLaterInboxModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

const QList<ReadLaterInboxModel::Field> &ReadLaterInboxModel::fields() const
{
    static const QList<Field> fields{
        {KeyRole, "key", [](const ReadLaterItem &i) -> QVariant { return i.key(); }},
        {ChatIdRole, "chatId", [](const ReadLaterItem &i) -> QVariant { return i.chatId; }},
        {MessageIdRole, "messageId", [](const ReadLaterItem &i) -> QVariant { return i.messageId; }},
        {TitleRole, "title",
         [](const ReadLaterItem &i) -> QVariant {
             return i.chatTitle.isEmpty() ? AppStrings::t(u"readLaterUnknownChat"_s) : TdText::name(i.chatTitle);
         }},
        {PreviewRole, "preview",
         [](const ReadLaterItem &i) -> QVariant {
             return i.preview.isEmpty() ? AppStrings::t(u"readLaterNoPreview"_s)
                                        : TdText::name(ReadLaterItem::shownPreview(i.preview));
         }},
        {DateRole, "dateText",
         [](const ReadLaterItem &i) -> QVariant {
             return DateText::listLabelAt(i.date, QDateTime::currentDateTime());
         }},
        {ReadRole, "read", [](const ReadLaterItem &i) -> QVariant { return i.read; }},
    };
    return fields;
}

void ReadLaterInboxModel::refresh()
{
    // A refresh that keeps the number of rows, such as after marking an item read, emits no
    // countChanged.
    const int before = count();
    setRows(DecoyState::hides(m_decoy) ? QList<ReadLaterItem>() : store().items());
    if (count() != before)
        emit countChanged();
}

void ReadLaterInboxModel::openItem(qint64 chatId, qint64 messageId)
{
    // Returns before open, so a hidden item is not marked read either.
    if (DecoyState::hides(m_decoy))
        return;
    const int row = indexOf(ReadLaterItem::keyOf(chatId, messageId));
    if (row < 0)
        return;
    open(at(row));
}

bool ReadLaterInboxModel::swipeReleased(qint64 chatId, qint64 messageId, double dx, double width)
{
    // The drag must reach 35% of the width in the negative direction: at width 300 the threshold
    // is -105, so -120 removes and -90 does not. A width of zero would put the threshold at 0 and
    // let an unmoved card pass, hence the first test.
    if (width <= 0 || dx > -width * kSwipeShare)
        return false;
    if (!store().contains(chatId, messageId))
        return false;
    store().remove(chatId, messageId);
    prompts().toast(u"readLaterRemoved"_s);
    return true;
}

// The item is taken by value: markRead emits changed, which replaces the rows, and the coroutine
// still needs the ids and title after it resumes.
QCoro::Task<> ReadLaterInboxModel::open(ReadLaterItem item)
{
    QPointer<ReadLaterInboxModel> self(this);
    store().markRead(item.chatId, item.messageId);
    TdClient *client = m_client ? m_client : ClientContext::of(this);
    bool found = false;
    if (client) {
        try {
            const QJsonObject request{
                {"@type", "getMessage"}, {"chat_id", item.chatId}, {"message_id", item.messageId}};
            // The answer's content is not used; that the await ends without throwing is what
            // counts as found.
            co_await awaitWithin(client->query(request), kLookupLimit, u"getMessage"_s);
            found = true;
        } catch (const std::exception &error) {
            qCInfo(lcReadLater) << "saved message not found:" << error.what();
        }
    }
    if (!self)
        co_return;
    if (found) {
        emit openChat(item.chatId, item.chatTitle, item.messageId);
        co_return;
    }
    // Reached after a failed lookup and also when there was no client to ask.
    ConfirmDialogOptions options;
    options.message = u"readLaterUnavailableBody"_s;
    options.confirmText = u"readLaterRemove"_s;
    options.destructive = true;
    const bool remove = co_await prompts().confirm(u"readLaterUnavailableTitle"_s, options);
    // The model may have gone while the dialog was open. If only the item has gone meanwhile, the
    // store's remove does nothing.
    if (!self)
        co_return;
    if (remove)
        store().remove(item.chatId, item.messageId);
}
