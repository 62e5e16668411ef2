/*
 * Decides whether a chat opens as a forum's topic feed and supplies the one-line text of its last
 * message. The instance methods find the session through this object's QML context and pass it to
 * the static overloads, which callers holding a session can use directly. Answers come from the
 * session's chat and supergroup stores as they stand at the call, so a chat that is not stored yet
 * gives false or an empty string.
 */
#include "forum_opening.h"

#include "components/client_context.h"
#include "settings/topic_group_display_mode.h"
#include "tdlib/account_session.h"
#include "tdlib/chat_store.h"
#include "tdlib/group_stores.h"
#include "tdlib/td_parse.h"

#include <QQmlContext>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

ForumOpening *ForumOpening::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    auto *opening = new ForumOpening;
    // An object made with new has no QML context until one is set, and sessionOf(this) has only
    // this object to go by.
    if (qmlEngine)
        QQmlEngine::setContextForObject(opening, qmlEngine->rootContext());
    return opening;
}

bool ForumOpening::opensAsFeed(AccountSession *session, qint64 chatId, std::shared_ptr<Preferences> store)
{
    return session && TopicGroupDisplayPreference::load(std::move(store)) != TopicGroupDisplayMode::Chat
        && isForum(session, chatId);
}

bool ForumOpening::isForum(AccountSession *session, qint64 chatId)
{
    if (!session)
        return false;
    const TdChat *chat = session->chats().find(chatId);
    if (!chat || !chat->supergroupId || chat->isChannel)
        return false;
    const TdSupergroup *group = session->supergroups().find(*chat->supergroupId);
    // The supergroup record decides when it is stored; the chat's own flag stands in only until
    // then.
    return group ? group->isForum : chat->object.value("view_as_topics"_L1).toBool();
}

bool ForumOpening::opensAsFeed(qint64 chatId) const { return opensAsFeed(ClientContext::sessionOf(this), chatId); }

bool ForumOpening::isForum(qint64 chatId) const { return isForum(ClientContext::sessionOf(this), chatId); }

QString ForumOpening::lastMessagePreview(qint64 chatId) const
{
    AccountSession *session = ClientContext::sessionOf(this);
    const TdChat *chat = session ? session->chats().find(chatId) : nullptr;
    if (!chat)
        return {};
    const QJsonObject last = chat->object.value("last_message"_L1).toObject();
    if (last.isEmpty())
        return {};
    // simplified() turns line breaks and runs of spaces into single spaces, which keeps the
    // preview on one line.
    return TDParse::messageText(last.value("content"_L1).toObject()).simplified();
}
