#pragma once

#include "rich_text_format.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One formatting range of the composer text, in UTF-16 units; type is a TDLib entity type.
struct ComposerTextEntity {
    int start = 0;
    int length = 0;
    QString type;
    // The address of a "textEntityTypeTextUrl" range; empty for every other type.
    QString url = {};

    bool operator==(const ComposerTextEntity &) const = default;
};

// The text of a composer field with its formatting ranges and custom emoji. A custom emoji
// is one private-use character of the text (a placeholder) that stands for its id and
// fallback emoji; ranges follow every edit. Offsets everywhere count UTF-16 units, one
// for each placeholder. The field itself is bound through ComposerTextDocument.
class EmojiTextEditingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its composer")
    // The text, placeholders included.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Selection bounds; -1 when there is none.
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY changed)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY changed)

public:
    static constexpr char16_t kFirstPlaceholder = 0xE000;
    static constexpr char16_t kLastPlaceholder = 0xF8FF;

    struct Placeholder {
        QString fallback;
        qint64 id = 0;
    };

    explicit EmojiTextEditingController(QObject *parent = nullptr) : QObject(parent) {}

    const QString &text() const { return m_text; }
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }

    // The value setter every edit goes through: ranges shift by the change from the
    // previous text, then the value is stored; notifies when anything changed.
    void setValue(const QString &text, int selectionStart, int selectionEnd);
    // Plain text without selection.
    Q_INVOKABLE void setText(const QString &text) { setValue(text, -1, -1); }
    // Text with a collapsed cursor at its end.
    Q_INVOKABLE void setTextWithCursorAtEnd(const QString &text) { setValue(text, int(text.size()), int(text.size())); }
    Q_INVOKABLE void setSelection(int start, int end) { setValue(m_text, start, end); }
    Q_INVOKABLE void clear() { setValue({}, 0, 0); }

    // Puts the id's placeholder at the selection (or the end); cursor after it. Past the
    // private-use area the fallback is inserted as plain text.
    Q_INVOKABLE void insertCustomEmoji(qint64 customEmojiId, const QString &fallback);
    // Replaces the selection (or inserts at the end); formatted when a type is given.
    Q_INVOKABLE void insertFormattedText(const QString &text, const QString &type = {});
    // Adds the format over the selection, or removes it when the selection has it fully.
    Q_INVOKABLE void toggleFormat(const QString &type);
    Q_INVOKABLE bool selectionHasFormat(const QString &type) const;
    // Makes [start, end) a link to the address, replacing links there; an empty address
    // removes them. Outside the text or empty: nothing.
    Q_INVOKABLE void setLink(int start, int end, const QString &url);
    // Inserts the text at the selection (or the end) as a link; cursor after it.
    Q_INVOKABLE void insertLink(const QString &text, const QString &url);
    // The address of the link that holds [start, end) (a cursor at its end counts); empty for none.
    Q_INVOKABLE QString linkAt(int start, int end) const;
    // Marks [start, end) bold.
    Q_INVOKABLE void formatRange(int start, int end);
    Q_INVOKABLE bool hasSelection() const { return m_selStart >= 0 && m_selEnd >= 0 && m_selStart != m_selEnd; }

    // The text with placeholders expanded and the TDLib entities: custom emoji first in
    // text order, then the formatting ranges.
    FormattedTextPayload toFormatted() const;

    const QList<ComposerTextEntity> &entities() const { return m_entities; }
    // Ranges inside the text, by start, the longer first at equal starts.
    QList<ComposerTextEntity> validEntities() const;
    std::optional<Placeholder> placeholder(char16_t code) const;
    std::optional<char16_t> placeholderOfId(qint64 id) const;

signals:
    void changed();

private:
    void shiftEntitiesForEdit(const QString &oldText, const QString &newText);
    void replaceEntityRange(int a, int b, int insertedLength);
    void mergeEntities(const QString &type);
    void removeFormat(const QString &type, int a, int b);
    bool rangeFullyCovered(const QString &type, int a, int b) const;
    // The current selection, or the empty range at the end.
    std::pair<int, int> insertionRange() const;
    void replaceInsertionRange(const QString &text);

    QString m_text;
    int m_selStart = -1;
    int m_selEnd = -1;
    QString m_lastText;
    int m_nextPlaceholder = kFirstPlaceholder;
    QHash<char16_t, Placeholder> m_placeholders;
    QHash<qint64, char16_t> m_placeholderOfId;
    QList<ComposerTextEntity> m_entities;
};
