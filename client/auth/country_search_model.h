#pragma once

#include "country.h"
#include "country_list_model.h"

#include <QQmlEngine>
#include <QSortFilterProxyModel>

// The countries of the picker that a search text keeps, over a table of its own made with
// it: in the table's name order, except that for a calling code the exact code comes
// first, then the codes that start with it.
class CountrySearchModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT

    // The search text as typed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    explicit CountrySearchModel(QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);

    // Whether a country with that localised name passes the search text: the name holds
    // the trimmed text with case and accents set aside, or the code holds it in any case,
    // or the calling code holds its digits.
    static bool accepts(const Country &country, const QString &name, const QString &query);
    // A text with its accents dropped and its case folded, for matching.
    static QString folded(const QString &text);

signals:
    void queryChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString m_query;
    QString m_digits;
};
