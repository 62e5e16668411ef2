#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QQmlEngine>
#include <QString>

// One row of the contacts tab, find people and the creation pages: a person (user id) or a
// chat (chat id), with what the row shows.
struct PersonRow {
    qint64 id = 0;
    QString name;
    // Second line; a string key (such as the bots' label) shows its text. Empty for none.
    QString subtitle;
    qint64 photoFileId = 0;
    bool online = false;
    bool operator==(const PersonRow &) const = default;
};

// A list of rows keyed by id. A new list is applied as the smallest change that turns the
// shown rows into it: removals, moves, inserts and dataChanged of the roles that changed.
class PersonRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows come from a view model")
    // Rows shown.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, SubtitleRole, PhotoFileIdRole, OnlineRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<PersonRow> &rows() const { return m_rows; }
    // Rows with the same id more than once keep the first.
    void publish(QList<PersonRow> rows);
    QList<qint64> ids() const;
    // The row's place, or -1 when it is not shown.
    int rowOf(qint64 id) const { return m_rowOf.value(id, -1); }
    // Moves the row at from (0 <= from < count) to the place to (0 <= to < count, counted
    // after it left) and gives it row's contents, which keep its id: one move and one
    // dataChanged of the roles that changed, at most.
    void place(int from, int to, const PersonRow &row);

signals:
    void countChanged();

private:
    void reindex(int from, int to);
    // Applies want to the row at i and emits dataChanged of the roles that changed.
    void update(int i, const PersonRow &want);

    QList<PersonRow> m_rows;
    QHash<qint64, int> m_rowOf;
};
