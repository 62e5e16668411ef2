#pragma once

#include "country.h"
#include "country_list_model.h"

#include <QQmlEngine>
#include <QSortFilterProxyModel>

// The countries of the picker that a search text keeps, in the table's name order, over a
// table of its own made with it.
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
    // the trimmed text (case kept), or the lower-case code holds its lower-case form, or
    // the calling code holds its digits.
    static bool accepts(const Country &country, const QString &name, const QString &query);

signals:
    void queryChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_query;
};
