/*
 * Serves the sorted countries to a view, one row each, with roles for the fields and the computed
 * flag. The list and its names are taken once in the constructor, so the order and the NameRole
 * text stay as they were then.
 */
#include "country_list_model.h"

CountryListModel::CountryListModel(QObject *parent) : QAbstractListModel(parent), m_countries(Country::sorted())
{
    // Runs parallel to m_countries: row n of one belongs to row n of the other, so both must
    // change together.
    m_names.reserve(m_countries.size());
    for (const Country &country : m_countries)
        m_names.append(country.name());
}

int CountryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_countries.size());
}

QVariant CountryListModel::data(const QModelIndex &index, int role) const
{
    // Refuses an invalid index, one of another model, or a row out of range before at() is
    // reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Country &country = m_countries.at(index.row());
    switch (role) {
    case CountryRole:
        return QVariant::fromValue(country);
    case NameKeyRole:
        return country.nameKey;
    case IsoCodeRole:
        return country.isoCode;
    case DialCodeRole:
        return country.dialCode;
    case FlagRole:
        return country.flag();
    case Qt::DisplayRole:
    case NameRole:
        return m_names.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> CountryListModel::roleNames() const
{
    return {
        {CountryRole, "country"},   {NameKeyRole, "nameKey"}, {IsoCodeRole, "isoCode"},
        {DialCodeRole, "dialCode"}, {FlagRole, "flag"},       {NameRole, "name"},
    };
}
