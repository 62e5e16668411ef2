/*
 * Supplies the texts and colours of member role tags and prepares message previews for a single
 * line. The QML-facing methods convert their role enum with toRole and then use the static
 * functions.
 */
#include "ui_components.h"

#include "l10n/app_strings.h"

namespace {
// A value outside the enum also ends as a plain member.
MemberRole toRole(MemberRoleKind::Value role)
{
    switch (role) {
    case MemberRoleKind::Owner:
        return MemberRole::owner;
    case MemberRoleKind::Admin:
        return MemberRole::admin;
    case MemberRoleKind::Member:
        break;
    }
    return MemberRole::member;
}
} // namespace

// A preview may begin with one of these keys itself, not with its translation. No key is a prefix
// of another, so their order does not matter.
const QStringList &UiComponents::previewBadgeKeys()
{
    static const QStringList keys{QStringLiteral("commonUiNewFileBadge"),
                                  QStringLiteral("commonUiMentionedBySomeoneBadge"),
                                  QStringLiteral("commonUiDraftBadge"), QStringLiteral("commonUiMentionMeBadge")};
    return keys;
}

QString UiComponents::roleTagLabel(MemberRole role, const QString &customLabel)
{
    // A custom label wins over the role's own name, even for the owner.
    if (!customLabel.isEmpty())
        return customLabel;
    switch (role) {
    case MemberRole::owner:
        return AppStrings::t(QStringLiteral("commonUiGroupOwner"));
    case MemberRole::admin:
        return AppStrings::t(QStringLiteral("groupManagementLogAdmin"));
    case MemberRole::member:
        break;
    }
    return AppStrings::t(QStringLiteral("groupManagementMembers"));
}

QColor UiComponents::roleTagColor(MemberRole role)
{
    switch (role) {
    case MemberRole::owner:
        return QColor(0xFF, 0xB3, 0x00);
    case MemberRole::admin:
        return QColor(0x16, 0xB0, 0xA0);
    case MemberRole::member:
        break;
    }
    return QColor(0x9B, 0x7B, 0xE8);
}

QString UiComponents::previewMessage(const QString &text)
{
    QString body = text;
    // The pair goes first, so "a\r\nb" gets one space instead of two.
    body.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    body.replace(u'\n', u' ');
    body.replace(u'\r', u' ');
    for (const QString &key : previewBadgeKeys()) {
        // Only a key at the very start is translated; the rest of the text is kept.
        if (body.startsWith(key))
            return AppStrings::t(key) + body.mid(key.size());
    }
    return body;
}

// Expects the raw text: after previewMessage the key has been replaced by its translation.
bool UiComponents::previewStartsWithBadge(const QString &text)
{
    for (const QString &key : previewBadgeKeys()) {
        if (text.startsWith(key))
            return true;
    }
    return false;
}

QString UiComponents::roleLabel(MemberRoleKind::Value role, const QString &customLabel) const
{
    return roleTagLabel(toRole(role), customLabel);
}

QColor UiComponents::roleColor(MemberRoleKind::Value role) const { return roleTagColor(toRole(role)); }
