#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// A table of plain-text cells inside a rich text composition; row 0 is the header row. It
// travels in the message text as a markdown pipe table, which needs at least two columns
// and one body row, so the limits keep it in that shape.
class RichTableDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the rich text composer")
    // The cells, a list of rows, each a list of texts.
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY shapeChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY shapeChanged)
    Q_PROPERTY(int columnCount READ columnCount NOTIFY shapeChanged)
    // Which of the card's buttons are enabled.
    Q_PROPERTY(bool canAddColumn READ canAddColumn NOTIFY shapeChanged)
    Q_PROPERTY(bool canRemoveRow READ canRemoveRow NOTIFY shapeChanged)
    Q_PROPERTY(bool canRemoveColumn READ canRemoveColumn NOTIFY shapeChanged)

public:
    static constexpr int kMinColumns = 2;
    static constexpr int kMaxColumns = 20;
    static constexpr int kMinRows = 2;

    // 3 by 3 with the headers "Column 1" to "Column 3".
    explicit RichTableDraft(QObject *parent = nullptr);

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_rows.isEmpty() ? 0 : int(m_rows.first().size()); }
    bool canAddColumn() const { return columnCount() < kMaxColumns; }
    bool canRemoveRow() const { return rowCount() > kMinRows; }
    bool canRemoveColumn() const { return columnCount() > kMinColumns; }
    QVariantList rowsForView() const;

    Q_INVOKABLE QString cell(int row, int column) const;
    // Stores a cell's text; outside the table nothing happens.
    Q_INVOKABLE void setCell(int row, int column, const QString &text);
    // Only the last row and the last column are added or removed.
    Q_INVOKABLE void addRow();
    Q_INVOKABLE void addColumn();
    Q_INVOKABLE void removeRow();
    Q_INVOKABLE void removeColumn();

    // The pipe table: header, dash row, body rows, columns at least 3 wide, no line feed
    // at the end. Never blank.
    Q_INVOKABLE QString toMarkdown() const;

    // A cell as it goes into a pipe table: line breaks become spaces, "|" becomes "\|",
    // trimmed.
    static QString escapeCell(const QString &text);

signals:
    void shapeChanged();
    void cellChanged(int row, int column);

private:
    static QString headerText(int column) { return QStringLiteral("Column ") + QString::number(column + 1); }
    static QString markdownRow(const QStringList &cells, const QList<int> &widths);

    QList<QStringList> m_rows;
};
