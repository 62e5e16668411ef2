#include "country_search_model.h"

namespace {

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

} // namespace

CountrySearchModel::CountrySearchModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(new CountryListModel(this));
}

void CountrySearchModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    invalidateFilter();
    emit queryChanged();
}

bool CountrySearchModel::accepts(const Country &country, const QString &name, const QString &query)
{
    const QString text = query.trimmed();
    if (text.isEmpty())
        return true;
    if (name.contains(text))
        return true;
    if (country.isoCode.toLower().contains(text.toLower()))
        return true;
    const QString digits = digitsOf(text);
    return !digits.isEmpty() && country.dialCode.contains(digits);
}

bool CountrySearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const auto country = index.data(CountryListModel::CountryRole).value<Country>();
    return accepts(country, index.data(CountryListModel::NameRole).toString(), m_query);
}
