/*
 * Filters and orders the country list by a typed query. setQuery stores the text and its digits,
 * then invalidates the proxy, which calls filterAcceptsRow and lessThan again; a row is kept if
 * its name, region code or calling code contains the query.
 */
#include "country_search_model.h"

namespace {

// Keeps ASCII digits only: "+44 20" becomes "4420".
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// Rank of a country for a calling-code search: the exact code first, then codes that
// start with the digits, then the rest.
int dialRank(const QString &dialCode, const QString &digits)
{
    if (digits.isEmpty())
        return 2;
    // For "85", code 852 ranks 1 and 385, which only contains the digits, ranks 2; for "852" the
    // first ranks 0.
    if (dialCode == digits)
        return 0;
    return dialCode.startsWith(digits) ? 1 : 2;
}

} // namespace

QString CountrySearchModel::folded(const QString &text)
{
    // Decompose, drop the combining marks, fold the case: "Côte" and "cote" meet.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    return out.toCaseFolded();
}

CountrySearchModel::CountrySearchModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSourceModel(new CountryListModel(this));
    // Turns sorting on; without it the proxy would keep the source order and not use lessThan.
    sort(0);
}

void CountrySearchModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Set before invalidate(), because lessThan reads m_digits during the new sort.
    m_digits = digitsOf(query.trimmed());
    invalidate();
    emit queryChanged();
}

bool CountrySearchModel::accepts(const Country &country, const QString &name, const QString &query)
{
    const QString text = query.trimmed();
    if (text.isEmpty())
        return true;
    if (folded(name).contains(folded(text)))
        return true;
    if (country.isoCode.toLower().contains(text.toLower()))
        return true;
    const QString digits = digitsOf(text);
    // The empty test matters: every string contains the empty one, so a query of letters would
    // accept each country.
    return !digits.isEmpty() && country.dialCode.contains(digits);
}

bool CountrySearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const auto country = index.data(CountryListModel::CountryRole).value<Country>();
    return accepts(country, index.data(CountryListModel::NameRole).toString(), m_query);
}

bool CountrySearchModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int a = dialRank(left.data(CountryListModel::DialCodeRole).toString(), m_digits);
    const int b = dialRank(right.data(CountryListModel::DialCodeRole).toString(), m_digits);
    // Both indexes belong to the source model, so their rows give the order by name.
    if (a != b)
        return a < b;
    // Otherwise the table's name order.
    return left.row() < right.row();
}
