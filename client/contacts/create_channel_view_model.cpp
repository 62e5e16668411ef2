/*
 * Drives a three-step wizard that creates a TDLib channel, gives it a username or an invite link,
 * and adds members. The public methods check the shared busy flag, step or chat id, then start
 * detached coroutines that send the requests. The creating coroutine stores the chat id and
 * supergroup id that the later steps build on, so it has to finish first. Results reach QML
 * through setters that emit only on a real change, and failures mostly become toasts. Username
 * checks run beside the steps and are matched to the current text by an edit counter and by the
 * name itself.
 */
#include "create_channel_view_model.h"

#include "avatar_photo.h"
#include "chat/bubbles/bubble_text.h"
#include "chat/conversation/chat_request.h"
#include "contacts_requests.h"
#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_json_safe.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

CreateChannelViewModel::CreateChannelViewModel(QObject *parent) : CreateChannelViewModel(nullptr, parent) {}

CreateChannelViewModel::CreateChannelViewModel(TdClient *client, QObject *parent) : ChatCreationModel(client, parent)
{
    // canCreate has no field of its own: it is computed from the name and the busy flag, so a
    // change of either must announce it or bindings would keep the old value.
    connect(this, &CreateChannelViewModel::nameChanged, this, &CreateChannelViewModel::canCreateChanged);
    connect(this, &CreateChannelViewModel::busyChanged, this, &CreateChannelViewModel::canCreateChanged);
}

QString CreateChannelViewModel::linkPrefix() const { return BubbleLinkHosts::fromPreferences().shortHost + u'/'; }

void CreateChannelViewModel::setName(const QString &name)
{
    if (name == m_name || m_busy)
        return;
    m_name = name;
    emit nameChanged();
}

void CreateChannelViewModel::setDescription(const QString &description)
{
    if (description == m_description || m_busy)
        return;
    m_description = description;
    emit descriptionChanged();
}

void CreateChannelViewModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void CreateChannelViewModel::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged();
}

void CreateChannelViewModel::setUsernameState(const QString &state)
{
    if (state == m_usernameState)
        return;
    m_usernameState = state;
    emit usernameStateChanged();
}

// For example, " @my_channel " becomes "my_channel". Length limits, requests and comparisons all
// use this form, not the typed text.
QString CreateChannelViewModel::normalizedUsername(const QString &text) { return text.trimmed().remove(u'@'); }

QString CreateChannelViewModel::stateForCheck(const QString &resultType)
{
    if (resultType == u"checkChatUsernameResultOk")
        return u"available"_s;
    if (resultType == u"checkChatUsernameResultUsernameInvalid")
        return u"invalid"_s;
    // Any other result type, such as a name already occupied, lands here, so an unknown answer
    // never counts as available.
    return u"unavailable"_s;
}

// ---- details

void CreateChannelViewModel::createChannel()
{
    // The coroutine sets busy before it first suspends, and success moves the step to 1, so a
    // second press cannot create a second channel.
    if (canCreate() && m_step == 0)
        detachTask(createAsync());
}

QCoro::Task<> CreateChannelViewModel::createAsync()
{
    // The model can be destroyed while a request is pending. After each co_await, self must be
    // tested before any member is touched.
    QPointer<CreateChannelViewModel> self(this);
    const QString name = m_name.trimmed();
    const QString avatar = avatarPath();
    setBusy(true);
    auto creation = ContactsRequests::ask(client(),
                                          QJsonObject{{u"@type"_s, u"createNewSupergroupChat"_s},
                                                      {u"title"_s, name},
                                                      {u"is_channel"_s, true},
                                                      {u"description"_s, m_description.trimmed()}});
    const ContactsAnswer made = co_await std::move(creation);
    if (!self)
        co_return;
    // An answer without a chat id counts as a failure too. The step stays 0 and the typed details
    // are kept, so the user can try again.
    const std::optional<qint64> chatId = made ? ContactsRequests::createdChatId(*made.value) : std::nullopt;
    if (!chatId) {
        setBusy(false);
        toast(u"chatListCreateChannelFailed"_s);
        co_return;
    }
    // The channel already exists here, so a photo that cannot be set only shows a toast and the
    // wizard goes on.
    if (!avatar.isEmpty()) {
        auto setting = ContactsRequests::setChatPhoto(client(), *chatId, avatar);
        const bool set = co_await std::move(setting);
        if (!self)
            co_return;
        if (!set)
            toast(u"createChannelPhotoNotSet"_s);
    }
    auto reading = ContactsRequests::chat(client(), *chatId);
    const std::optional<QJsonObject> chat = co_await std::move(reading);
    if (!self)
        co_return;
    // A failed read or a missing field gives 0, and loadInviteLink then ends without a request.
    m_supergroupId = chat
        ? TdJson::integer(TdJson::obj(*chat, "type"_L1).value_or(QJsonObject()), "supergroup_id"_L1).value_or(0)
        : 0;
    // The chatId and title properties notify through stepChanged, so both must be stored before
    // setStep(1).
    m_chatId = *chatId;
    m_title = name;
    // Busy has to be cleared first, because setPublic returns at once while it is set.
    setBusy(false);
    setPublic(false);
    setStep(1);
    detachTask(loadInviteLink());
}

// Reads the channel's existing link first and creates one only when that is empty. If both fail,
// the link stays as it was and no toast appears.
QCoro::Task<> CreateChannelViewModel::loadInviteLink()
{
    QPointer<CreateChannelViewModel> self(this);
    if (!m_supergroupId || !m_chatId)
        co_return;
    auto reading = ContactsRequests::ask(
        client(), QJsonObject{{u"@type"_s, u"getSupergroupFullInfo"_s}, {u"supergroup_id"_s, m_supergroupId}});
    const ContactsAnswer full = co_await std::move(reading);
    if (!self)
        co_return;
    QString link = full
        ? TdText::strOr(TdJson::obj(*full.value, "invite_link"_L1).value_or(QJsonObject()), "invite_link"_L1)
        : QString();
    if (link.isEmpty()) {
        // Zero for the expiration date and the member limit means that the link neither expires
        // nor runs out.
        auto making = ContactsRequests::ask(client(),
                                            QJsonObject{{u"@type"_s, u"createChatInviteLink"_s},
                                                        {u"chat_id"_s, m_chatId},
                                                        {u"name"_s, QString()},
                                                        {u"expiration_date"_s, 0},
                                                        {u"member_limit"_s, 0},
                                                        {u"creates_join_request"_s, false}});
        const ContactsAnswer made = co_await std::move(making);
        if (!self || !made)
            co_return;
        link = TdText::strOr(*made.value, "invite_link"_L1);
    }
    if (link.isEmpty() || link == m_inviteLink)
        co_return;
    m_inviteLink = link;
    emit inviteLinkChanged();
}

// ---- type

void CreateChannelViewModel::setPublic(bool isPublic)
{
    if (m_busy)
        return;
    const bool changed = isPublic != m_isPublic;
    m_isPublic = isPublic;
    // Cleared even when the type stays the same. After a switch to public, usernameEdited sets the
    // state anew from the text in the field.
    setUsernameState(QString());
    if (changed)
        emit isPublicChanged();
    // A username already typed is checked again.
    if (isPublic && changed)
        usernameEdited();
}

void CreateChannelViewModel::setUsername(const QString &text)
{
    if (text == m_username)
        return;
    m_username = text;
    emit usernameChanged();
    usernameEdited();
}

void CreateChannelViewModel::usernameEdited()
{
    // Counted before any return, so an edit that needs no check still outdates a check that is
    // waiting.
    const quint64 edit = ++m_usernameEdits;
    const QString name = normalizedUsername(m_username);
    if (!m_isPublic)
        return;
    // The limits apply to the normalized name: "@abcd" has 4 characters and is invalid, while
    // "@abcde" has 5 and is checked.
    if (name.size() > kMaxUsername) {
        // TDLib takes no longer username: no request for it.
        setUsernameState(u"invalid"_s);
    } else if (name.size() >= kMinUsername) {
        setUsernameState(u"checking"_s);
        detachTask(checkAfterQuiet(edit, name));
    } else {
        setUsernameState(name.isEmpty() ? QString() : u"invalid"_s);
    }
}

QCoro::Task<> CreateChannelViewModel::checkAfterQuiet(quint64 edit, QString name)
{
    QPointer<CreateChannelViewModel> self(this);
    auto quiet = Clock::shared().sleep(kUsernameQuietTime);
    co_await std::move(quiet);
    // If "news1" is edit 1 and "news12" follows within 450 ms as edit 2, the first wait wakes,
    // finds the counter at 2 and sends nothing.
    if (!self || edit != m_usernameEdits || !m_chatId)
        co_return;
    auto checking = ContactsRequests::ask(
        client(), QJsonObject{{u"@type"_s, u"checkChatUsername"_s}, {u"chat_id"_s, m_chatId}, {u"username"_s, name}});
    const ContactsAnswer answer = co_await std::move(checking);
    // An answer for a text no longer in the field (or a channel no longer public) is dropped.
    if (!self || !m_isPublic || normalizedUsername(m_username) != name)
        co_return;
    // A failed request shows as "unavailable", which keeps finishTypeStep from going on with an
    // unchecked name.
    setUsernameState(answer ? stateForCheck(TdText::type(*answer.value)) : u"unavailable"_s);
}

void CreateChannelViewModel::finishTypeStep()
{
    if (m_busy || !m_chatId || m_step != 1)
        return;
    if (!m_isPublic) {
        setStep(2);
        return;
    }
    const QString name = normalizedUsername(m_username);
    // A check still running is refused like a taken name: only "available" passes.
    if (name.isEmpty() || m_usernameState != u"available") {
        toast(u"createChannelUsernameUnavailable"_s);
        return;
    }
    detachTask(finishTypeStepAsync(name));
}

QCoro::Task<> CreateChannelViewModel::finishTypeStepAsync(QString name)
{
    QPointer<CreateChannelViewModel> self(this);
    setBusy(true);
    if (m_supergroupId) {
        auto setting = ContactsRequests::ask(client(),
                                             QJsonObject{{u"@type"_s, u"setSupergroupUsername"_s},
                                                         {u"supergroup_id"_s, m_supergroupId},
                                                         {u"username"_s, name}});
        const ContactsAnswer set = co_await std::move(setting);
        if (!self)
            co_return;
        // TDLib can still refuse a name that was available when checked. The wizard then stays on
        // the type step, ready for another name.
        if (!set) {
            setBusy(false);
            toast(u"createChannelUsernameUnavailable"_s);
            co_return;
        }
    }
    setBusy(false);
    setStep(2);
}

// ---- subscribers and leaving

void CreateChannelViewModel::inviteMembers(const QVariantList &userIds)
{
    if (!m_chatId || m_busy)
        return;
    QList<qint64> ids;
    for (const QVariant &v : userIds)
        if (const qint64 id = v.toLongLong(); id != 0)
            ids << id;
    detachTask(inviteAsync(ids));
}

QCoro::Task<> CreateChannelViewModel::inviteAsync(QList<qint64> userIds)
{
    QPointer<CreateChannelViewModel> self(this);
    // With no ids left, no request is sent and the channel opens right away.
    if (!userIds.isEmpty()) {
        setBusy(true);
        auto adding = ContactsRequests::addChatMembers(client(), m_chatId, userIds);
        const int notAdded = co_await std::move(adding);
        if (!self)
            co_return;
        setBusy(false);
        // Members who could not be added cause a toast only; the channel opens either way.
        if (notAdded > 0)
            toast(u"addMembersInvitePermissionError"_s);
    }
    openChannel();
}

void CreateChannelViewModel::openChannel()
{
    if (m_chatId)
        emit openChatRequested(m_chatId, m_title);
}

void CreateChannelViewModel::copyInviteLink()
{
    // The link is empty until loadInviteLink succeeds, so an early press neither copies nor shows
    // a toast.
    if (m_inviteLink.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_inviteLink);
    toast(u"createChannelCopied"_s);
}
