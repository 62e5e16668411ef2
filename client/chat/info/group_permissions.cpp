/*
 * Holds a chat's default permissions as a JSON object and shows them as a flat list model with one
 * switch per row. The table in rows() drives everything: its order is the order of the model, and
 * its keys decide what read() collects and which changes setValues() announces. Permissions
 * without a row travel along in the same object, so a set read from TDLib can go back through
 * payload() with nothing lost that this code knows of.
 */
#include "group_permissions.h"

#include "tdlib/json_helpers.h"

using namespace Qt::StringLiterals;

namespace {

// Keys of TDLib's chatPermissions without a row of their own; carried through unchanged.
constexpr const char *kOtherKeys[] = {"can_react_to_messages", "can_edit_tag"};

} // namespace

// Each entry holds the TDLib key, the value used when the chat doesn't give one, and the string
// key of the label. data() and setValues() use the position as the row number.
const QList<GroupPermissions::Row> &GroupPermissions::rows()
{
    static const QList<Row> list{
        {"can_send_basic_messages", true, "groupManagementPermissionSendMessages"},
        {"can_send_photos", true, "groupManagementPermissionSendPhotos"},
        {"can_send_videos", true, "groupManagementPermissionSendVideos"},
        {"can_send_documents", true, "groupManagementPermissionSendFiles"},
        {"can_send_voice_notes", true, "groupManagementPermissionSendVoice"},
        {"can_send_video_notes", true, "groupManagementPermissionSendVideoMessages"},
        {"can_send_audios", true, "groupManagementPermissionSendMusic"},
        {"can_send_polls", true, "groupManagementPermissionSendPolls"},
        {"can_send_other_messages", true, "groupManagementPermissionSendStickersAndGifs"},
        {"can_add_link_previews", true, "groupManagementPermissionLinkPreviews"},
        {"can_invite_users", true, "addMembersInviteMembersTitle"},
        {"can_pin_messages", false, "groupManagementPermissionPinMessages"},
        {"can_change_info", false, "groupManagementPermissionEditGroupInfo"},
        {"can_create_topics", true, "groupManagementPermissionCreateTopics"},
    };
    return list;
}

bool GroupPermissions::hasRow(const QString &key)
{
    for (const Row &row : rows())
        if (key == QLatin1StringView(row.key))
            return true;
    return false;
}

// A flat list: a valid parent is itself a row and has no children.
int GroupPermissions::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows().size()); }

QVariant GroupPermissions::data(const QModelIndex &index, int role) const
{
    // Rejects indexes outside the table, which the at() below relies on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = rows().at(index.row());
    switch (role) {
    case KeyRole:
        return QString::fromLatin1(row.key);
    case LabelRole:
    case Qt::DisplayRole:
        return QString::fromLatin1(row.label);
    case ValueRole:
        // A key that isn't in the set reads as false.
        return m_values.value(QLatin1StringView(row.key)).toBool();
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupPermissions::roleNames() const
{
    return {{KeyRole, "key"}, {LabelRole, "label"}, {ValueRole, "value"}};
}

QJsonObject GroupPermissions::read(const QJsonObject &permissions)
{
    // Accepts booleans and numbers, so 1 gives true and 0 false. Anything else, a missing key
    // included, takes the fallback: without its key, can_send_photos is true and can_pin_messages
    // false.
    const auto readOne = [&permissions](const char *key, bool fallback) {
        const QJsonValue v = permissions.value(QLatin1StringView(key));
        if (v.isBool())
            return v.toBool();
        if (v.isDouble())
            return v.toDouble() != 0;
        return fallback;
    };
    QJsonObject values;
    for (const Row &row : rows())
        values.insert(QString::fromLatin1(row.key), readOne(row.key, row.fallback));
    // Reactions are allowed unless the chat says otherwise, as TDLib's own default.
    for (const char *key : kOtherKeys)
        values.insert(QString::fromLatin1(key), readOne(key, key == std::string_view("can_react_to_messages")));
    return values;
}

void GroupPermissions::setValues(const QJsonObject &values)
{
    // The new set is stored before any signal goes out, because views call data() from within
    // dataChanged and must get the new value.
    const QJsonObject old = std::exchange(m_values, values);
    for (int i = 0; i < rows().size(); ++i) {
        const QLatin1StringView key(rows().at(i).key);
        // Only rows that really changed are announced. Keys without a row change silently.
        if (old.value(key) != values.value(key))
            emit dataChanged(index(i), index(i), {ValueRole});
    }
}

QJsonObject GroupPermissions::payload(const QJsonObject &values)
{
    // Works on a copy, so "@type" never gets into the stored set, where it would upset comparisons
    // with sets that lack it.
    QJsonObject p = values;
    p.insert(u"@type"_s, u"chatPermissions"_s);
    return p;
}
