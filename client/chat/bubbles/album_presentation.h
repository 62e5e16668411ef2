#pragma once

#include "message_bubble_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

// What an album row shows besides its cells: the file-group or gallery form, the one
// caption, the message the album's menu acts on, and the first and last messages that
// give the avatar, reply quote and meta pill.
class AlbumPresentation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // MessageBubbleModel objects, in album order.
    Q_PROPERTY(QVariantList bubbles READ bubbles WRITE setBubbles NOTIFY changed)
    // Every message is a file or a song: one row a message instead of a mosaic.
    Q_PROPERTY(bool fileGroup READ fileGroup NOTIFY changed)
    Q_PROPERTY(MessageBubbleModel *firstBubble READ firstBubble NOTIFY changed)
    Q_PROPERTY(MessageBubbleModel *lastBubble READ lastBubble NOTIFY changed)
    // The first real caption's message (null for none) and that caption, trimmed.
    Q_PROPERTY(MessageBubbleModel *captionBubble READ captionBubble NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(MessageBubbleModel *menuBubble READ menuBubble NOTIFY changed)
    // Messages past the ten that are laid out.
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY changed)
public:
    static constexpr int kShownCells = 10;

    explicit AlbumPresentation(QObject *parent = nullptr);

    QVariantList bubbles() const;
    void setBubbles(const QVariantList &bubbles);
    bool fileGroup() const { return m_fileGroup; }
    MessageBubbleModel *firstBubble() const { return at(0); }
    MessageBubbleModel *lastBubble() const { return at(int(m_bubbles.size()) - 1); }
    MessageBubbleModel *captionBubble() const { return at(m_captionIndex); }
    QString caption() const { return m_caption; }
    MessageBubbleModel *menuBubble() const { return at(m_menuIndex); }
    int hiddenCount() const { return std::max(0, int(m_bubbles.size()) - kShownCells); }

    // The widest a gallery or file group may be in a transcript row of that width.
    Q_INVOKABLE double mediaMaxWidth(double layoutWidth) const;
    // A song row's second line: performer and duration, joined with " · ".
    Q_INVOKABLE QString songSubtitle(int index) const;

    // The text is no real caption of the album: blank, a parser placeholder, a bracketed
    // label or a file name of one of its documents.
    static bool isPlaceholderCaption(const QString &text, const QList<const ChatMessage *> &messages);
    // The message the album's menu acts on: the editable captioned one, else the
    // captioned one, else the editable one, else the first (-1 for none).
    static int menuIndex(const QList<const ChatMessage *> &messages);

signals:
    void changed();

private:
    MessageBubbleModel *at(int index) const;

    QList<QPointer<MessageBubbleModel>> m_bubbles;
    bool m_fileGroup = false;
    int m_captionIndex = -1;
    int m_menuIndex = -1;
    QString m_caption;
};
