#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

struct CustomEmojiPack;

// The reaction area of the message menu: the quick bar, and the expanded picker with the
// standard emoji and, for a premium user, one tab per custom-emoji set.
class ReactionPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the message menu")
    // The seven emoji of the quick bar.
    Q_PROPERTY(QStringList quickEmoji READ quickEmoji CONSTANT)
    // The expanded picker is shown instead of the menu.
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    // Tabs of the picker: {key, customEmojiId}; "standard" first. Empty without packs.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    // Key of the selected tab.
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE selectTab NOTIFY changed)
    // Cells of the grid: {emoji, customEmojiId}; customEmojiId 0 for a standard emoji.
    Q_PROPERTY(QVariantList content READ content NOTIFY changed)
public:
    struct Pack {
        qint64 id = 0;
        // Custom emoji ids of the set in order; 0 where a sticker has none.
        QList<qint64> emojiIds;
    };

    static const QStringList &quickReactionEmoji();
    static const QStringList &standardReactionEmoji();
    static inline const QString kStandardTab = QStringLiteral("standard");

    explicit ReactionPickerModel(QObject *parent = nullptr);

    QStringList quickEmoji() const { return quickReactionEmoji(); }
    bool expanded() const { return m_expanded; }
    QVariantList tabs() const;
    QString selectedTab() const { return m_selectedTab; }
    void selectTab(const QString &key);
    QVariantList content() const;

    // The packs shown after the next expansion; a user without premium gets none.
    void setSource(QList<Pack> packs, bool isPremium);
    static QList<Pack> packsFrom(const QList<CustomEmojiPack> &packs);

    // The menu opened: bar form, standard tab.
    void reset();
    // Widens the bar into the picker; starts loading the custom-emoji sets.
    Q_INVOKABLE void expand();
    void collapse();

signals:
    void changed();

private:
    const Pack *selectedPack() const;
    void readStore();

    QList<Pack> m_packs;
    bool m_isPremium = false;
    bool m_ownSource = false;
    bool m_expanded = false;
    QString m_selectedTab = kStandardTab;
};
