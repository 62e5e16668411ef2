/*
 * Carries a new message from the client's update to a desktop notification, and a click on it back
 * to the chat. onNewMessage filters without waiting, then notify fetches the chat, applies the
 * mute and keyword rules and shows the text. The id the service answers with becomes the key in
 * m_targets, where open later finds the account slot, chat and message. Both coroutines can
 * outlive a wait in which the controller goes away or the decoy state changes, so they check both
 * again after the fetch.
 */
#include "notification_controller.h"

#include "chat_deep_link_controller.h"
#include "components/decoy_state.h"
#include "freedesktop_notification_service.h"
#include "l10n/app_strings.h"
#include "settings/keyword_blocker.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTextBoundaryFinder>

Q_LOGGING_CATEGORY(lcNotifications, "vesk.notifications")

namespace {

const QString kAppTitle = QStringLiteral("Vesk");

// Reads an integer sent as a JSON number or as a decimal string. A number must survive the round
// trip through qint64, so 5.0 gives 5 and 5.5 gives nullopt; a string must parse as a whole. A
// missing or null value gives nullopt too.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == double(qint64(number)))
            return qint64(number);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// Built outside the coroutines: GCC 12 cannot keep literal initialisers in a coroutine frame.
QJsonObject getChat(qint64 chatId) { return QJsonObject{{"@type", "getChat"}, {"chat_id", chatId}}; }

} // namespace

NotificationController &NotificationController::shared()
{
    // Created without a client and never deleted, so setClient has to come before start.
    static NotificationController *instance = new NotificationController;
    return *instance;
}

void NotificationController::setClient(TdClient *client) { m_client = client; }

NotificationController::NotificationController(TdClient *client, std::unique_ptr<NotificationService> service,
                                               QObject *parent)
    : QObject(parent),
      m_client(client),
      m_service(service ? std::move(service) : std::make_unique<FreedesktopNotificationService>()),
      m_decoy(DecoyState::installed())
{
    connect(m_service.get(), &NotificationService::activated, this, [this](quint32 id) { open(id); });
    // After a click the entry is already gone, and removing an unknown id does nothing.
    connect(m_service.get(), &NotificationService::closed, this, [this](quint32 id) { m_targets.remove(id); });
}

NotificationController::~NotificationController() = default;

void NotificationController::start()
{
    // Returns before m_started is set, so start can be called again once there is a client.
    if (m_started || !m_client)
        return;
    m_started = true;
    // Without a QGuiApplication m_foreground keeps its value, initially true, which holds
    // notifications back until setForeground(false).
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_foreground = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { m_foreground = state == Qt::ApplicationActive; });
    }
    m_client->updates().subscribe(this, {"updateNewMessage"},
                                  [this](const QJsonObject &update) { onNewMessage(update); });
}

QString NotificationController::bodyText(const QJsonObject &content)
{
    QString text = TDParse::messageText(content);
    // The pair goes first, so that "a\r\nb" becomes "a b" with one space and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The Unicode line and paragraph separators break lines as well.
    text.replace(QChar(0x2028), QLatin1Char(' '));
    text.replace(QChar(0x2029), QLatin1Char(' '));
    text = text.trimmed();
    return text.isEmpty() ? AppStrings::t(QStringLiteral("chatSearchMessageResultLabel")) : text;
}

QString NotificationController::shownBody(const QString &text)
{
    if (text.size() <= kBodyLength)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // One UTF-16 unit is left for the ellipsis: 299 kept units and the "…" make 300. If 299 falls
    // inside a character, the cut moves back to its start, so an emoji in units 298 and 299 is
    // dropped whole.
    graphemes.setPosition(kBodyLength - 1);
    qsizetype cut = graphemes.isAtBoundary() ? graphemes.position() : graphemes.toPreviousBoundary();
    if (cut <= 0) {
        // One character longer than the whole body (a letter under hundreds of marks).
        cut = kBodyLength - 1;
        // Keeps the cut from leaving half of a surrogate pair at the end.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
    }
    return text.left(cut) + QChar(0x2026);
}

bool NotificationController::isMuted(const QJsonObject &chat)
{
    // A missing or unreadable mute_for counts as not muted.
    const std::optional<qint64> muteFor = integer(chat.value("notification_settings").toObject().value("mute_for"));
    return muteFor && *muteFor >= 1;
}

void NotificationController::onNewMessage(const QJsonObject &update)
{
    if (m_foreground || !m_enabled || DecoyState::hides(m_decoy))
        return;
    const QJsonValue message = update.value("message");
    if (!message.isObject())
        return;
    const QJsonObject object = message.toObject();
    // notify dereferences both ids without a test, so they must be proven readable here.
    if (object.value("is_outgoing").toBool() || !integer(object.value("chat_id")) || !integer(object.value("id"))
        || !object.value("content").isObject())
        return;
    // Not awaited: the task runs on by itself after this returns, which is why notify takes the
    // message by value.
    notify(object);
}

QCoro::Task<std::optional<QJsonObject>> NotificationController::fetchChat(qint64 chatId)
{
    // A failed query becomes nullopt, which the callers treat differently: notify stays silent,
    // open goes on under the app's name.
    try {
        co_return co_await m_client->query(getChat(chatId));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> NotificationController::notify(QJsonObject message)
{
    QPointer<NotificationController> self(this);
    const qint64 chatId = *integer(message.value("chat_id"));
    const qint64 messageId = *integer(message.value("id"));
    // Read before the first wait, so that a switch of account during the fetch does not change the
    // slot stored with the target.
    const int slot = m_client->activeSlot();
    const std::optional<QJsonObject> chat = co_await fetchChat(chatId);
    // self is tested first because the later conditions read members.
    if (!self || !chat || isMuted(*chat) || DecoyState::hides(m_decoy))
        co_return;
    const QString text = bodyText(message.value("content").toObject());
    // Matches the full text, before shownBody cuts it, so a keyword beyond the shown part still
    // counts.
    if (KeywordBlocker::shared().matches(text))
        co_return;
    QString title = TdText::nameOr(*chat, QLatin1StringView("title"));
    if (title.isEmpty())
        title = kAppTitle;
    QString body = shownBody(text);
    // Asked after the fetch, so content hidden during the wait is hidden here too.
    if (m_contentHidden && m_contentHidden()) {
        title = kAppTitle;
        body = AppStrings::t(QStringLiteral("chatSearchMessageResultLabel"));
    }
    try {
        const quint32 id = co_await m_service->show(title, body);
        if (!self)
            co_return;
        m_targets.insert(id, Target{slot, chatId, messageId});
        emit shown(id);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString error = QString::fromUtf8(e.what());
        // A refusal by the desktop turns notifications off for the life of this controller, as
        // m_enabled is not set back. After other errors the next message tries again.
        if (error.contains(QLatin1String("not authorized"), Qt::CaseInsensitive)
            || error.contains(QLatin1String("AccessDenied")))
            m_enabled = false;
        qCWarning(lcNotifications).noquote() << "Local notification display failed: " + error;
    }
}

QCoro::Task<> NotificationController::open(quint32 id)
{
    QPointer<NotificationController> self(this);
    // Only notifications this run showed open anything; the id is all the service tells.
    const auto it = m_targets.constFind(id);
    if (it == m_targets.constEnd())
        co_return;
    // Copied before the erase, which invalidates the iterator. Erasing before any wait makes a
    // second activation of the same id do nothing.
    const Target target = *it;
    m_targets.erase(it);
    // Sent ahead of the checks below, so the window comes forward even when no chat is opened.
    emit clicked();
    if (DecoyState::hides(m_decoy))
        co_return;
    // The chat opens only while the account that received the message is active; this is checked
    // again after the fetch.
    if (!m_client || m_client->activeSlot() != target.slot)
        co_return;
    const std::optional<QJsonObject> chat = co_await fetchChat(target.chatId);
    if (!self || m_client->activeSlot() != target.slot || DecoyState::hides(m_decoy))
        co_return;
    // A chat that cannot be fetched still opens, under the app's name.
    QString title = chat ? TdText::nameOr(*chat, QLatin1StringView("title")) : QString();
    if (title.isEmpty())
        title = kAppTitle;
    ChatDeepLinkController::shared().openChat(target.chatId, target.messageId, title);
}
