/*
 * Creates a supergroup in up to three awaited steps: the chat itself, then its photo, then its
 * members. The setters fill m_name and m_members beforehand; create() starts createAsync(), which
 * copies those inputs and raises m_creating. That flag blocks a second start and name edits, and
 * is passed to the base class through locked(). It is lowered again only when the chat could not
 * be created; after a success it stays up for the rest of the object's life.
 */
#include "create_group_view_model.h"

#include "avatar_photo.h"
#include "chat/conversation/chat_request.h"
#include "chat/info/contact_picker_model.h"
#include "contacts_requests.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"

#include <QJsonArray>
#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

CreateGroupViewModel::CreateGroupViewModel(QObject *parent) : CreateGroupViewModel(nullptr, parent) {}

CreateGroupViewModel::CreateGroupViewModel(TdClient *client, QObject *parent)
    : ChatCreationModel(client, parent),
      m_members(new PersonRows(this))
{}

void CreateGroupViewModel::setName(const QString &name)
{
    if (name == m_name || m_creating)
        return;
    m_name = name;
    emit nameChanged();
}

void CreateGroupViewModel::setCreating(bool creating)
{
    if (creating == m_creating)
        return;
    m_creating = creating;
    emit creatingChanged();
}

void CreateGroupViewModel::setMembers(const QVariantList &members)
{
    QList<PersonRow> rows;
    for (const QVariant &v : members) {
        const QVariantMap m = v.toMap();
        // toLongLong() gives 0 for a missing or non-numeric userId, so 0 marks an entry without a
        // usable user and it is skipped.
        const qint64 id = m.value(u"userId"_s).toLongLong();
        if (id != 0)
            rows << PersonRow{id, m.value(u"name"_s).toString(), QString(), m.value(u"photoFileId"_s).toLongLong(),
                              false};
    }
    m_members->publish(std::move(rows));
}

void CreateGroupViewModel::takeMembers(ContactPickerModel *picker)
{
    if (!picker)
        return;
    QList<PersonRow> rows;
    // A contact without a photo gets file id 0, the same value setMembers() yields for a map
    // without photoFileId.
    for (const Contact &c : picker->picked())
        rows << PersonRow{c.userId, c.name, QString(), c.photo ? c.photo->id : 0, false};
    m_members->publish(std::move(rows));
}

QString CreateGroupViewModel::titleFor(const QString &name)
{
    const QString title = name.trimmed();
    return title.isEmpty() ? AppStrings::t(u"chatInfoGroupChat"_s) : title;
}

QString CreateGroupViewModel::partialNotice(bool photoFailed, int membersNotAdded)
{
    // Each failure adds its own sentence and a space joins them. With photoFailed true and
    // membersNotAdded 2 both sentences appear, the second with {value1} replaced by 2; with false
    // and 0 the list stays empty and so does the result.
    QStringList parts;
    if (photoFailed)
        parts << AppStrings::t(u"createGroupPhotoNotSet"_s);
    if (membersNotAdded > 0)
        parts
            << AppStrings::t(u"createGroupMembersNotAdded"_s).replace(u"{value1}"_s, QString::number(membersNotAdded));
    return parts.join(u' ');
}

void CreateGroupViewModel::create()
{
    if (!m_creating)
        detachTask(createAsync());
}

QCoro::Task<> CreateGroupViewModel::createAsync()
{
    // The page may be destroyed while a request is pending. The coroutine's own locals survive
    // that but members do not, so self is tested after each co_await before this object is used
    // again.
    QPointer<CreateGroupViewModel> self(this);
    const QString title = titleFor(m_name);
    const QString avatar = avatarPath();
    const QList<qint64> userIds = m_members->ids();
    // Raised before the first suspension, so a second create() is already refused while the
    // request is on its way. The title, photo path and ids were copied above, so later changes
    // cannot mix into this creation.
    setCreating(true);

    auto creation = ContactsRequests::ask(client(),
                                          QJsonObject{{u"@type"_s, u"createNewSupergroupChat"_s},
                                                      {u"title"_s, title},
                                                      {u"is_channel"_s, false},
                                                      {u"description"_s, QString()}});
    const ContactsAnswer made = co_await std::move(creation);
    if (!self)
        co_return;
    // A failed request and an answer without a chat id both end as nullopt and take the same
    // failure path, which unlocks the controls for another try.
    const std::optional<qint64> chatId = made ? ContactsRequests::createdChatId(*made.value) : std::nullopt;
    if (!chatId) {
        setCreating(false);
        toast(u"createGroupFailed"_s);
        co_return;
    }

    bool photoFailed = false;
    if (!avatar.isEmpty()) {
        auto setting = ContactsRequests::setChatPhoto(client(), *chatId, avatar);
        const bool set = co_await std::move(setting);
        if (!self)
            co_return;
        // A failed photo is only remembered: the chat exists by now, so the members are still
        // added and created() is still emitted.
        photoFailed = !set;
    }

    int notAdded = 0;
    if (!userIds.isEmpty()) {
        auto adding = ContactsRequests::addChatMembers(client(), *chatId, userIds);
        notAdded = co_await std::move(adding);
        if (!self)
            co_return;
    }

    emit created(*chatId, title);
    if (const QString notice = partialNotice(photoFailed, notAdded); !notice.isEmpty())
        toast(notice);
}
