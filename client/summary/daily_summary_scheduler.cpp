/*
 * Works through the chats whose daily summary is due, in passes that never overlap. For each chat
 * the path runs from the admin check over the history and a cached or new summary to a PNG in a
 * temporary file, which is sent as a photo. The store records each outcome as sent or as an
 * attempt. The file of a photo still uploading is kept in a table until a send update or a later
 * pass finds it finished. Since every wait may outlast the scheduler, a guarded pointer is checked
 * before members are used again.
 */
#include "daily_summary_scheduler.h"

#include "daily_summary_store.h"
#include "l10n/app_strings.h"
#include "platform/app_errors.h"
#include "summary_api.h"
#include "summary_controller.h"
#include "summary_entry_view_model.h"
#include "summary_history.h"
#include "summary_image_files.h"
#include "summary_sheet_view_model.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDailyScheduler, "vesk.summary.scheduler")

DailySummaryScheduler::DailySummaryScheduler(DailySummaryStore &store, SummaryController &summary, TdClient &client,
                                             QObject *parent)
    : QObject(parent),
      m_store(store),
      m_summary(summary),
      m_client(client)
{
    m_timer.setInterval(kPeriod);
    connect(&m_timer, &QTimer::timeout, this, &DailySummaryScheduler::tick);
    // Subscribed here and not in start, so files of photos already handed over are still released
    // after stop.
    client.updates().subscribe(this, {"updateMessageSendSucceeded", "updateMessageSendFailed"},
                               &DailySummaryScheduler::onSendUpdate);
}

DailySummaryScheduler::~DailySummaryScheduler()
{
    // What TDLib still reads is left to it; the folder is private and cleared with the cache.
}

void DailySummaryScheduler::start()
{
    // A second start would connect the signals twice and lose the first connections' handles.
    if (m_started)
        return;
    m_started = true;
    m_storeConnection = connect(&m_store, &DailySummaryStore::changed, this, &DailySummaryScheduler::tick);
    // Without a GUI application the cast gives null, and the timer and the store's changes alone
    // drive the passes.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_stateConnection = connect(app, &QGuiApplication::applicationStateChanged, this, &DailySummaryScheduler::tick);
    m_timer.start();
    // The first pass comes from the event loop right after start returns, not a whole period
    // later.
    QTimer::singleShot(0, this, &DailySummaryScheduler::tick);
    qCInfo(lcDailyScheduler) << "DailySummaryScheduler: started";
}

void DailySummaryScheduler::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // Only the triggers are removed; a pass under way runs to its end.
    disconnect(m_storeConnection);
    disconnect(m_stateConnection);
    m_timer.stop();
}

void DailySummaryScheduler::tick()
{
    if (m_running) {
        // However many ticks arrive during a pass, they add up to one further pass.
        m_rerun = true;
        return;
    }
    pass();
}

QCoro::Task<> DailySummaryScheduler::idle()
{
    // Tested again after each signal, because the end of one pass can start the next.
    while (m_running)
        co_await qCoro(this, &DailySummaryScheduler::passEnded);
}

QStringList DailySummaryScheduler::pendingFiles() const
{
    QStringList out;
    for (const Pending &p : m_pending)
        out << p.path;
    return out;
}

QCoro::Task<> DailySummaryScheduler::pass()
{
    QPointer<DailySummaryScheduler> self(this);
    if (!m_summary.isConfigured())
        co_return;
    // The account of this pass: its slot and client stay the same to the end, whatever
    // account the user switches to meanwhile.
    const int slot = m_store.activeSlot();
    const std::optional<int> clientId = m_client.clientId(slot);
    const QList<qint64> enabled = m_store.enabledChatIds(slot);
    QList<qint64> due;
    for (qint64 id : enabled) {
        if (m_store.shouldSendNow(slot, id))
            due << id;
    }
    // Returns before m_running is set, so such a pass emits no passEnded. Photos still pending are
    // reason enough to go on, as this is where their state is asked for.
    if (due.isEmpty() && m_pending.isEmpty())
        co_return;
    m_running = true;
    if (!due.isEmpty())
        qCInfo(lcDailyScheduler).noquote()
            << QStringLiteral("DailySummaryScheduler: due=%1 of %2 enabled").arg(due.size()).arg(enabled.size());
    co_await checkPending();
    if (!self)
        co_return;
    for (qint64 chatId : due) {
        // Without a client for the slot nothing can be sent. The check of pending photos has still
        // been made, since each of them carries its own client id.
        if (!clientId)
            break;
        // A failure stays with its chat: it is logged and recorded as an attempt, and the loop
        // goes on with the next one.
        try {
            co_await processChat(slot, *clientId, chatId);
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            qCWarning(lcDailyScheduler).noquote()
                << QStringLiteral("DailySummaryScheduler chat %1 failed: %2").arg(chatId).arg(failureText(e));
            m_store.markAttempt(slot, chatId);
        }
        if (!self)
            co_return;
    }
    // Cleared before the signal so that idle sees the pass as over, and before tick, which would
    // otherwise only ask for another rerun.
    m_running = false;
    emit passEnded();
    if (m_rerun) {
        // Reset first, so that ticks arriving during the new pass count afresh.
        m_rerun = false;
        tick();
    }
}

QCoro::Task<QJsonObject> DailySummaryScheduler::ask(int clientId, QJsonObject request)
{
    return m_client.queryToWithin(std::move(request), clientId, m_queryLimit);
}

QCoro::Task<bool> DailySummaryScheduler::isAdminOrCreator(int clientId, qint64 chatId)
{
    return SummaryEntryViewModel::isAdminOrCreator(m_client, clientId, chatId, m_queryLimit);
}

// Returns normally once the store has recorded an outcome; for anything that throws, the caller
// records the attempt. The admin check comes first, which spares other chats the history and
// summary requests.
QCoro::Task<> DailySummaryScheduler::processChat(int slot, int clientId, qint64 chatId)
{
    QPointer<DailySummaryScheduler> self(this);
    const bool admin = co_await isAdminOrCreator(clientId, chatId);
    if (!self)
        co_return;
    if (!admin) {
        qCInfo(lcDailyScheduler).noquote() << QStringLiteral("DailySummaryScheduler: skip %1 (not admin)").arg(chatId);
        m_store.markAttempt(slot, chatId);
        co_return;
    }
    qCInfo(lcDailyScheduler).noquote() << QStringLiteral("DailySummaryScheduler: processing chat %1").arg(chatId);
    const QJsonObject getChat{{"@type", QStringLiteral("getChat")}, {"chat_id", chatId}};
    const QJsonObject chat = co_await ask(clientId, getChat);
    if (!self)
        co_return;
    const QString title = chat.value("title").toString();
    // The history comes from the active account's client: it must still be this pass's.
    if (m_client.activeClientId() != clientId)
        throw StateError(QStringLiteral("account switched"));
    const SummaryHistoryBundle bundle = co_await SummaryHistory::fetch(m_client, chatId, SummaryTimeRange::hours24);
    if (!self)
        co_return;
    // fetch takes no client id, so after a switch during the wait the lines might belong to
    // another account. They are dropped before they reach the cache or a chat.
    if (m_client.activeClientId() != clientId)
        throw StateError(QStringLiteral("account switched"));
    if (bundle.isEmpty()) {
        qCInfo(lcDailyScheduler).noquote()
            << QStringLiteral("DailySummaryScheduler: empty history for %1, mark sent").arg(chatId);
        // A day without messages counts as done for this day key, though nothing is posted.
        m_store.markSent(slot, chatId, m_store.dayKey());
        co_return;
    }
    const QString rangeLabel = AppStrings::t(QStringLiteral("summaryRange24h"));
    std::optional<SummaryResult> result = m_summary.cachedSummary(chatId, bundle.messageId, SummaryTimeRange::hours24);
    if (!result) {
        result = co_await SummaryApi::summarize(title, m_summary, summaryUiLanguageCode(), bundle.lines, rangeLabel);
        if (!self)
            co_return;
    }
    // Stored before rendering and sending, so that a later try after a failure there can reuse the
    // summary as long as the bundle's message id is the same.
    m_summary.putCache(chatId, bundle.messageId, SummaryTimeRange::hours24, *result);
    const std::optional<QByteArray> png
        = buildSummarySharePng(SummarySheetViewModel::currentShareStyle(), title, rangeLabel, *result,
                               AppStrings::t(QStringLiteral("summaryTodoLabel")));
    if (!png || png->isEmpty())
        throw StateError(QStringLiteral("headless png render returned null"));
    // From here the file must be either released or entered in m_pending. The failed send below
    // releases it, and a finished one decides by its state.
    const std::optional<QString> path = SummaryImageFiles::writeTemp(*png, QStringLiteral("daily-%1").arg(chatId));
    if (!path || path->isEmpty())
        throw StateError(QStringLiteral("png encode failed"));
    QJsonObject content{
        {"@type", "inputMessagePhoto"},
        {"photo",
         QJsonObject{{"@type", "inputPhoto"}, {"photo", QJsonObject{{"@type", "inputFileLocal"}, {"path", *path}}}}}};
    const QString caption = AppStrings::t(QStringLiteral("dailySummaryPhotoCaption"));
    // A blank translation leaves the caption out, and the photo goes without text.
    if (!caption.trimmed().isEmpty())
        content.insert("caption", QJsonObject{{"@type", "formattedText"}, {"text", caption}});
    QJsonObject sent;
    try {
        const QJsonObject send{
            {"@type", QStringLiteral("sendMessage")}, {"chat_id", chatId}, {"input_message_content", content}};
        sent = co_await ask(clientId, send);
    } catch (...) {
        // TDLib took nothing: the file goes now.
        SummaryImageFiles::releaseTemp(*path);
        throw;
    }
    if (!self)
        co_return;
    const qint64 messageId = sent.value("id").toInteger();
    const bool pending = sent.value("sending_state").toObject().value("@type").toString()
        == QLatin1String("messageSendingStatePending");
    // Only a message still pending gets a later report under this id. For any other state, or a
    // missing id, which reads as 0, no report would come to free the file, so it is released now.
    if (messageId != 0 && pending)
        m_pending.insert(messageId, Pending{clientId, chatId, *path});
    else
        SummaryImageFiles::releaseTemp(*path);
    // Marked when TDLib has accepted the message, not when the upload ends. A failure reported
    // later only releases the file.
    m_store.markSent(slot, chatId, m_store.dayKey());
    qCInfo(lcDailyScheduler).noquote() << QStringLiteral("DailySummaryScheduler: sent photo to %1").arg(chatId);
}

void DailySummaryScheduler::release(qint64 messageKey)
{
    const auto it = m_pending.find(messageKey);
    // An unknown id is normal: a send update and a later pass can both report the same photo as
    // finished.
    if (it == m_pending.end())
        return;
    SummaryImageFiles::releaseTemp(it->path);
    m_pending.erase(it);
}

void DailySummaryScheduler::onSendUpdate(const QJsonObject &update)
{
    // The active account's updates only; the others are asked for on the next pass.
    const qint64 oldId = update.value("old_message_id").toInteger();
    const auto it = m_pending.constFind(oldId);
    // The table is keyed by message id alone, so the client is compared too, in case another
    // account's photo has the same id.
    if (it == m_pending.constEnd() || it->clientId != m_client.activeClientId())
        return;
    release(oldId);
}

QCoro::Task<> DailySummaryScheduler::checkPending()
{
    // A photo still uploading keeps its temporary id and pending state; one done is gone
    // under that id (sent under a new one) or no longer pending (failed).
    QPointer<DailySummaryScheduler> self(this);
    // Goes over a copy of the ids, because a send update arriving during a wait can remove entries
    // from the table.
    const QList<qint64> ids = m_pending.keys();
    for (qint64 id : ids) {
        const Pending p = m_pending.value(id);
        bool done = false;
        try {
            const QJsonObject getMessage{
                {"@type", QStringLiteral("getMessage")}, {"chat_id", p.chatId}, {"message_id", id}};
            const QJsonObject message = co_await ask(p.clientId, getMessage);
            // A message without a sending state gives an empty text here and so counts as done.
            done = message.value("sending_state").toObject().value("@type").toString()
                != QLatin1String("messageSendingStatePending");
        } catch (const TimeoutError &) {
            // A timeout says nothing about the upload, so the file is kept and asked about again
            // on a later pass.
            done = false;
        } catch (const std::exception &) {
            done = true;
        }
        if (!self)
            co_return;
        if (done)
            release(id);
    }
}
