#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The emoji panel's content as rows of `columns` cells (8 or more), built lazily by the view: for the
// standard tab a title row and the emoji rows of each category, for a custom-emoji set its
// emoji rows. Tabs: "standard" and each installed set's id in decimal.
class EmojiPanelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the composer")
    // The selected tab; a set that is gone shows the standard catalogue.
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    // The tab strip after the standard tab: {id, title, glyph, customEmojiId ("" for none),
    // coverFileId (0 for none)}.
    Q_PROPERTY(QVariantList packTabs READ packTabs NOTIFY packTabsChanged)
    // Cells a row holds: the view's width in cells, never fewer than kColumns.
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, EmojisRole, CustomEmojiIdsRole };
    Q_ENUM(Role)
    static constexpr int kColumns = 8;

    explicit EmojiPanelModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    QVariantList packTabs() const;
    int columns() const { return m_columns; }
    void setColumns(int columns);

    // The panel was opened: loads the custom-emoji sets once.
    void open();

signals:
    void tabChanged();
    void packTabsChanged();
    void columnsChanged();

private:
    struct Row {
        // "title", "emoji" or "custom".
        QString kind;
        QString title;
        QStringList emojis;
        QStringList customEmojiIds;
    };
    void rebuild();
    QList<Row> buildRows() const;

    QString m_tab = QStringLiteral("standard");
    QString m_shownTab;
    int m_columns = kColumns;
    QList<Row> m_rows;
};
