/*
 * Declares a flat, read-only list model whose roles expose a country whole or field by field, for
 * QML and for proxy models.
 */
#pragma once

#include "country.h"

#include <QAbstractListModel>
#include <QQmlEngine>

// Every country of the table, ordered by localised name as the model is made.
class CountryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        CountryRole = Qt::UserRole + 1,
        NameKeyRole,
        IsoCodeRole,
        DialCodeRole,
        FlagRole,
        NameRole,
    };
    Q_ENUM(Role)

    explicit CountryListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row must be from 0 to rowCount() - 1; QList checks it only by assertion.
    const Country &at(int row) const { return m_countries.at(row); }

private:
    QList<Country> m_countries;
    QStringList m_names;
};
