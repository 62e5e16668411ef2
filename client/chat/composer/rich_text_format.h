#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// One formatted text: plain text and its TDLib textEntity objects (UTF-16 offsets).
struct FormattedTextPayload {
    QString text;
    QJsonArray entities;

    // {"@type": "formattedText", "text", "entities"}; "entities" only when there are any.
    QJsonObject toTdJson() const;
};

// A TDLib textEntity object of the kind, with offset and length in UTF-16 units.
QJsonObject textEntityObject(int offset, int length, const QString &type);

// Light markdown (``` ~~ ** __ ` * _) to a formatted text in one left-to-right pass: one
// level, no escapes; an unclosed marker, or one around nothing or only whitespace, stays
// as typed. Never trims its input.
FormattedTextPayload parseTelegramMarkdown(const QString &source);

// Whitespace as TDLib texts treat it (also U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF).
bool isComposerWhitespace(QChar c);
bool isBlankText(QStringView text);
QString trimmedText(const QString &text);
