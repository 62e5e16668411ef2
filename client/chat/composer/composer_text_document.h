#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSet>
#include <QTextObjectInterface>
#include <QtQml/qqmlregistration.h>

#include "emoji_text_controller.h"

class QTextDocument;
class ComposerHighlighter;

// Binds a QML TextEdit to an EmojiTextEditingController. The editing choice: a QML TextEdit
// over its own QTextDocument, with a custom object handler for custom emoji. Each
// placeholder of the controller's text is one U+FFFC object character in the document
// (same length, so positions are shared), drawn as the emoji's image; formatting ranges
// are drawn as highlighter formats, outside the document's content and its undo stack.
// Document edits (typing, paste, undo, input method commits) reach the controller through
// its value setter; edits made by the controller are written back as a minimal diff.
class ComposerTextDocument : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
    QML_ELEMENT
    // The controller whose text the field edits.
    Q_PROPERTY(EmojiTextEditingController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // The TextEdit's textDocument.
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    // The field's text colour: tint of custom emoji and base of the spoiler style.
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    // The colour links are drawn in.
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY linkColorChanged)

public:
    static constexpr int kObjectType = QTextFormat::UserObject + 17;
    static constexpr int kCodeProperty = QTextFormat::UserProperty + 17;
    static constexpr int kEmojiSize = 22;

    explicit ComposerTextDocument(QObject *parent = nullptr);
    ~ComposerTextDocument() override;

    EmojiTextEditingController *controller() const { return m_controller; }
    void setController(EmojiTextEditingController *controller);
    QQuickTextDocument *document() const { return m_quickDocument; }
    void setDocument(QQuickTextDocument *document);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);

    // Binds a plain document (tests, or a widget field).
    void setTextDocument(QTextDocument *document);
    QTextDocument *textDocument() const { return m_document; }

    // The field's selection moved (cursor moves included).
    Q_INVOKABLE void syncSelection(int start, int end);

    // The document's text with each emoji object turned back into its placeholder.
    QString documentText() const;
    // The custom emoji is drawn as its image (not its fallback text).
    bool hasEmojiImage(qint64 customEmojiId) const { return m_images.contains(customEmojiId); }

    // QTextObjectInterface
    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

signals:
    void controllerChanged();
    void documentChanged();
    void textColorChanged();
    void linkColorChanged();
    // The field should show this selection (after a change made by the controller).
    void selectionRequested(int start, int end);
    // A custom emoji's image arrived and is drawn from now on.
    void emojiImageReady(qint64 customEmojiId);

private:
    void onContentsChange(int position, int charsRemoved, int charsAdded);
    void onControllerChanged();
    void writeToDocument(const QString &text);
    void convertTypedPlaceholders();
    // The emoji's still image once decoded; starts loading it the first time.
    QImage emojiImage(qint64 id);
    QCoro::Task<> loadEmojiImage(qint64 id);

    QPointer<EmojiTextEditingController> m_controller;
    QPointer<QQuickTextDocument> m_quickDocument;
    QPointer<QTextDocument> m_document;
    ComposerHighlighter *m_highlighter = nullptr;
    QColor m_textColor = Qt::black;
    QColor m_linkColor = QColor(0x00, 0x7A, 0xFF);
    bool m_writing = false;
    bool m_conversionQueued = false;
    QSet<qint64> m_loading;
    QHash<qint64, QImage> m_images;
};
