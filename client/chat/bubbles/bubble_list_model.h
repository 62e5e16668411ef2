#pragma once

#include "media_album_layout.h"
#include "message_bubble_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QRectF>
#include <QVariantList>
#include <memory>
#include <vector>

// An album's mosaic for a row width.
struct BubbleAlbumLayout {
    Q_GADGET
    Q_PROPERTY(double width MEMBER width CONSTANT)
    Q_PROPERTY(double height MEMBER height CONSTANT)
    Q_PROPERTY(QVariantList cells READ cellList CONSTANT)
public:
    double width = 0;
    double height = 0;
    QList<QRectF> cells;
    QVariantList cellList() const;
};

// Bubble rows keyed by message id: one bubble a row, or the bubbles of one album.
class BubbleListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("filled from messages")

public:
    enum Role { KeyRole = Qt::UserRole + 1, BubbleRole, AlbumRole, IsAlbumRole };

    explicit BubbleListModel(QObject *parent = nullptr);
    ~BubbleListModel() override;

    // Appends one bubble row, or one album row of several messages.
    void append(ChatMessagePtr message, const BubbleContext &context);
    void appendAlbum(const QList<ChatMessagePtr> &messages, const BubbleContext &context);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    MessageBubbleModel *bubbleAt(int row) const;
    // The album's mosaic in a transcript row of that width.
    Q_INVOKABLE BubbleAlbumLayout albumLayout(int row, double layoutWidth) const;

private:
    struct Row {
        QString key;
        std::vector<std::unique_ptr<MessageBubbleModel>> bubbles;
        bool album = false;
    };
    std::vector<Row> m_rows;
};

// The mosaic of the conversation's image groups for a row width.
MediaAlbumLayout conversationAlbumLayout(const QList<MediaAlbumItem> &items, double layoutWidth);
