#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// A mention the user inserted into the draft by tapping a sender: "@" and the name.
struct DraftMention {
    QString text;
    qint64 userId = 0;
    bool operator==(const DraftMention &) const = default;
};

// TDLib textEntity lists of drafts and outgoing texts. Offsets and lengths count UTF-16
// code units, as QString and TDLib do.
namespace TextEntities {

// The entities kept for the text: each clipped to the text, empty or malformed ones
// dropped; custom emoji ids stay decimal texts.
QJsonArray sanitizedEntities(const QString &text, const QJsonArray &entities);
// {"@type": "formattedText", text, entities}; entities left out when none.
QJsonObject formattedText(const QString &text, const QJsonArray &entities = {});
// textEntityTypeMentionName entities for the draft mentions: each at its first
// occurrence that no given entity covers.
QJsonArray mentionEntities(const QString &text, const QJsonArray &entities, const QList<DraftMention> &mentions);
// textEntityTypeMention entities for public-username mentions ("@name", 4 to 32 Latin
// letters, digits or underscores, not after a word character or "@") that overlap none.
QJsonArray missingUsernameMentions(const QString &text, const QJsonArray &entities);
// Appends the entities of extra that overlap none in base (nor each other).
QJsonArray mergeFree(QJsonArray base, const QJsonArray &extra);

} // namespace TextEntities
