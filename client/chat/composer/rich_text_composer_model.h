#pragma once

#include "emoji_text_controller.h"
#include "rich_table_draft.h"
#include "rich_text_format.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the rich text composer hands back: one formatted text and the picked media.
struct RichTextComposerResult {
    QString text;
    QJsonArray entities;
    QStringList media;
};

Q_DECLARE_METATYPE(RichTextComposerResult)

// One block of a composition: a text block with its controller, or a table.
class RichComposerBlock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the rich text composer")
    // "text" or "table".
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(EmojiTextEditingController *controller READ controller CONSTANT)
    Q_PROPERTY(RichTableDraft *table READ table CONSTANT)
    // 1-based position among the composition's tables; 0 for a text block.
    Q_PROPERTY(int tableNumber READ tableNumber NOTIFY tableNumberChanged)

public:
    RichComposerBlock(EmojiTextEditingController *controller, RichTableDraft *table, QObject *parent)
        : QObject(parent),
          m_controller(controller),
          m_table(table)
    {}
    QString kind() const { return m_table ? QStringLiteral("table") : QStringLiteral("text"); }
    EmojiTextEditingController *controller() const { return m_controller; }
    RichTableDraft *table() const { return m_table; }
    int tableNumber() const { return m_tableNumber; }
    void setTableNumber(int number);

signals:
    void tableNumberChanged();

private:
    EmojiTextEditingController *m_controller = nullptr;
    RichTableDraft *m_table = nullptr;
    int m_tableNumber = 0;
};

// The sheet that composes a longer formatted text as text blocks and tables, with an
// optional strip of photos and videos. It answers once: finished() with the result or
// cancelled().
class RichTextComposerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Localised header texts and the text blocks' hint.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString submitText READ submitText CONSTANT)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)
    Q_PROPERTY(bool allowMedia READ allowMedia CONSTANT)
    // The blocks, top to bottom (RichComposerBlock objects).
    Q_PROPERTY(QVariantList blocks READ blocksForView NOTIFY blocksChanged)
    // Index in blocks of the text block that the toolbar edits.
    Q_PROPERTY(int activeBlock READ activeBlock NOTIFY activeBlockChanged)
    // Some text block holds non-blank text (the hint shows while none does).
    Q_PROPERTY(bool hasAnyText READ hasAnyText NOTIFY contentChanged)
    // The entity kinds that fully cover the active block's non-empty selection.
    Q_PROPERTY(QStringList activeFormats READ activeFormats NOTIFY contentChanged)
    // Picked media paths, at most 9, and whether more may be added.
    Q_PROPERTY(QStringList media READ media NOTIFY mediaChanged)
    Q_PROPERTY(bool canAddMedia READ canAddMedia NOTIFY mediaChanged)

public:
    static constexpr int kMediaMax = 9;

    struct Options {
        QString titleKey = QStringLiteral("topicChatShare");
        QString submitKey = QStringLiteral("topicChatPublish");
        QString hintKey = QStringLiteral("richTextComposerContentPlaceholder");
        bool allowMedia = true;
    };

    explicit RichTextComposerModel(QObject *parent = nullptr);
    RichTextComposerModel(const QString &initialText, Options options, QObject *parent = nullptr);

    QString title() const;
    QString submitText() const;
    QString hintText() const;
    bool allowMedia() const { return m_options.allowMedia; }
    QVariantList blocksForView() const;
    const QList<RichComposerBlock *> &blocks() const { return m_blocks; }
    int activeBlock() const;
    bool hasAnyText() const;
    QStringList activeFormats() const;
    QStringList media() const { return m_media; }
    bool canAddMedia() const { return m_options.allowMedia && m_media.size() < kMediaMax; }
    // The controller of the active text block.
    EmojiTextEditingController *controller() const;

    // A text block's field gained focus.
    Q_INVOKABLE void activate(int blockIndex);
    // A chip: toggles the kind over the selection, or inserts the localised placeholder
    // with the kind, selected.
    Q_INVOKABLE void toggleFormat(const QString &kind, const QString &placeholderKey);
    Q_INVOKABLE void insertLink();
    Q_INVOKABLE void insertCodeBlock();
    Q_INVOKABLE void insertHeading();
    // "- ", "- [ ] " or "1. " (numbered) before each touched line.
    Q_INVOKABLE void insertList(const QString &prefix);
    // Splits the active block at the selection, dropping the selected text, and puts a new
    // 3 by 3 table between the halves.
    Q_INVOKABLE void insertTable();
    Q_INVOKABLE void removeTable(RichTableDraft *table);
    // Picked files (paths or file URLs), appended up to the limit.
    Q_INVOKABLE void addMedia(const QVariantList &files);
    Q_INVOKABLE void removeMedia(int index);
    // Height of a text block's field for the viewport height.
    Q_INVOKABLE double textBlockHeight(int blockIndex, double viewportHeight) const;
    Q_INVOKABLE static bool isVideoPath(const QString &path);

    // The composition as one text: blank blocks skipped, blocks joined by a blank line,
    // entity offsets moved to their block's place.
    RichTextComposerResult result() const;
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();

    static QJsonObject shiftTextEntity(const QJsonObject &entity, int base);

signals:
    void blocksChanged();
    void activeBlockChanged();
    void contentChanged();
    void mediaChanged();
    // The block's field should take the keyboard focus.
    void focusRequested(int blockIndex);
    void finished(const RichTextComposerResult &result);
    void cancelled();
    // After finished() or cancelled().
    void answered();

private:
    RichComposerBlock *createTextBlock(const QString &text);
    void setActive(RichComposerBlock *block);
    void renumberTables();
    void insertPlaceholder(const QString &text, const QString &kind);
    // The selection of the active controller, or the end of the text when it is invalid.
    std::pair<int, int> selectionOrEnd() const;

    Options m_options;
    QList<RichComposerBlock *> m_blocks;
    QPointer<RichComposerBlock> m_active;
    QStringList m_media;
    bool m_answered = false;
};
