#pragma once

#include "telegram_rich_text.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

// One slice of a rich text as its view draws it.
struct RichTextSegmentItem {
    Q_GADGET
    // "text" or "quote".
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(int index MEMBER index CONSTANT)
    Q_PROPERTY(double gapAbove MEMBER gapAbove CONSTANT)
    Q_PROPERTY(double gapBelow MEMBER gapBelow CONSTANT)
public:
    QString kind;
    int index = 0;
    double gapAbove = 0;
    double gapBelow = 0;
};

// The content of a rich text view outside bubbles: a text with its entities (set from C++,
// or a plain text from QML), cut into slices; taps come back as signals.
class TelegramRichTextModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Plain text without entities; setContent() gives both.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY contentChanged)
    // Block quotes become boxes (the view was given a quote fill).
    Q_PROPERTY(bool quoteBoxes READ quoteBoxes WRITE setQuoteBoxes NOTIFY contentChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY contentChanged)
public:
    explicit TelegramRichTextModel(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setContent(const QString &text, const QList<MessageTextEntity> &entities);
    bool quoteBoxes() const { return m_quoteBoxes; }
    void setQuoteBoxes(bool on);
    QVariantList segments() const { return m_items; }
    const QList<TelegramRichText::Segment> &segmentList() const { return m_segments; }

    // The slice's rich text in the given colours and base size.
    Q_INVOKABLE QString segmentHtml(int index, const QColor &text, const QColor &link, const QColor &codeBackground,
                                    double fontSize) const;
    // A tap on a link address of the text.
    Q_INVOKABLE void activate(const QString &href);

signals:
    void contentChanged();
    // label: what a text link showed, when it was one.
    void openLinkRequested(const QString &link, const QString &label);
    void profileRequested(qint64 userId, const QString &name);
    // A bot command was tapped, to be sent.
    void commandRequested(const QString &command);
    void textCopied(const QString &text);

private:
    void rebuild();

    QString m_text;
    QList<MessageTextEntity> m_entities;
    bool m_quoteBoxes = false;
    BubbleLinkHosts m_hosts;
    QList<TelegramRichText::Segment> m_segments;
    QList<QList<BubbleTextSpan>> m_spans;
    QVariantList m_items;
};
