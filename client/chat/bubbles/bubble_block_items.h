#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

// One cell of a table block; key -1: an empty cell.
struct BubbleTableCellItem {
    Q_GADGET
    Q_PROPERTY(int key MEMBER key CONSTANT)
    Q_PROPERTY(bool headerFill MEMBER headerFill CONSTANT)
    Q_PROPERTY(bool headerText MEMBER headerText CONSTANT)
public:
    int key = -1;
    bool headerFill = false;
    bool headerText = false;
    bool operator==(const BubbleTableCellItem &) const = default;
};

// A table, a formula, or a block that draws nothing.
struct BubbleRichBlockItem {
    Q_GADGET
    // "table", "math" or "none".
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(double gapBefore MEMBER gapBefore CONSTANT)
    Q_PROPERTY(QString tex MEMBER tex CONSTANT)
    // Rich text key of the caption; -1 without one.
    Q_PROPERTY(int captionKey MEMBER captionKey CONSTANT)
    Q_PROPERTY(int columns MEMBER columns CONSTANT)
    // Rows of BubbleTableCellItem.
    Q_PROPERTY(QVariantList rows MEMBER rows CONSTANT)
public:
    QString kind;
    double gapBefore = 0;
    QString tex;
    int captionKey = -1;
    int columns = 0;
    QVariantList rows;
    bool operator==(const BubbleRichBlockItem &) const = default;
};

// The link preview card's texts and picture.
struct BubbleLinkPreviewItem {
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QString siteName MEMBER siteName CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    // Rich text key of the description; -1 when it is empty.
    Q_PROPERTY(int descriptionKey MEMBER descriptionKey CONSTANT)
    Q_PROPERTY(QString displayUrl MEMBER displayUrl CONSTANT)
    Q_PROPERTY(QString imageFileId MEMBER imageFileId CONSTANT)
    Q_PROPERTY(QByteArray imageMiniThumbnail MEMBER imageMiniThumbnail CONSTANT)
    Q_PROPERTY(bool hasVideo MEMBER hasVideo CONSTANT)
    Q_PROPERTY(bool mediaFirst MEMBER mediaFirst CONSTANT)
    Q_PROPERTY(bool aboveText MEMBER aboveText CONSTANT)
public:
    QString url;
    QString siteName;
    QString title;
    int descriptionKey = -1;
    QString displayUrl;
    QString imageFileId;
    QByteArray imageMiniThumbnail;
    bool hasVideo = false;
    bool mediaFirst = false;
    bool aboveText = false;
    bool operator==(const BubbleLinkPreviewItem &) const = default;
};

// One button of an inline keyboard.
struct BubbleButtonItem {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool linkLike MEMBER linkLike CONSTANT)
    Q_PROPERTY(int row MEMBER row CONSTANT)
    Q_PROPERTY(int column MEMBER column CONSTANT)
public:
    QString text;
    bool linkLike = false;
    int row = 0;
    int column = 0;
    bool operator==(const BubbleButtonItem &) const = default;
};

// One task of a checklist card.
struct BubbleChecklistTaskItem {
    Q_GADGET
    Q_PROPERTY(int index MEMBER index CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool done MEMBER done CONSTANT)
public:
    int index = 0;
    QString text;
    bool done = false;
    bool operator==(const BubbleChecklistTaskItem &) const = default;
};
