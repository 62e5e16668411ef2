#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

// One reaction chip.
struct BubbleReactionItem {
    Q_GADGET
    Q_PROPERTY(QString emoji MEMBER emoji CONSTANT)
    Q_PROPERTY(QString customEmojiId READ customEmojiIdText CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(bool chosen MEMBER chosen CONSTANT)
public:
    QString emoji;
    qint64 customEmojiId = 0;
    int count = 0;
    bool chosen = false;
    QString customEmojiIdText() const { return customEmojiId ? QString::number(customEmojiId) : QString(); }
    bool operator==(const BubbleReactionItem &) const = default;
};

// The reaction chips of one bubble as rows: a changed count or choice changes its row's
// roles only, so that the chip stays and only its text is drawn again.
class BubbleReactionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a bubble's reaction chips")
public:
    // ItemRole: the whole BubbleReactionItem.
    enum Role { EmojiRole = Qt::UserRole + 1, CustomEmojiIdRole, CountRole, ChosenRole, ItemRole };
    Q_ENUM(Role)

    explicit BubbleReactionListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The same reactions in the same order change their rows in place; other lists replace
    // the rows.
    void setItems(const QList<BubbleReactionItem> &items);
    const QList<BubbleReactionItem> &items() const { return m_items; }

private:
    QList<BubbleReactionItem> m_items;
};
