/*
 * Keeps the selection of an accent colour picker and lists its swatches. An index is a position in
 * the fixed colour table, and -1 stands for no colour. The initial index also sets the selection
 * until the first accepted select; after that the choice stays.
 */
#include "accent_colour_picker_state.h"

#include <QVariantMap>

namespace {
// Values are 0xAARRGGBB, all opaque. The order defines the indexes, so moving an entry changes
// what an existing index means.
constexpr QRgb kColours[] = {0xFFCC5049, 0xFFD67722, 0xFF955CDB, 0xFF40A920, 0xFF309EBA, 0xFF368AD1, 0xFFC7508B};
}

AccentColourPickerState::AccentColourPickerState(QObject *parent) : QObject(parent) {}

QColor AccentColourPickerState::colour(int id)
{
    if (id < 0 || id >= int(std::size(kColours)))
        return {};
    return QColor::fromRgba(kColours[id]);
}

void AccentColourPickerState::setInitialIndex(int index)
{
    if (index == m_initial)
        return;
    m_initial = index;
    if (!m_touched)
        m_selected = index;
    emit changed();
}

void AccentColourPickerState::setAllowNone(bool allow)
{
    if (allow == m_allowNone)
        return;
    m_allowNone = allow;
    emit changed();
}

void AccentColourPickerState::select(int index)
{
    // With seven colours 0 to 6 are accepted and 7 is refused; -1 passes only while none is
    // allowed.
    const bool offered = (index >= 0 && index < int(std::size(kColours))) || (index == -1 && m_allowNone);
    if (!offered)
        return;
    // Set before the comparison, so choosing the colour already selected also protects it from a
    // later setInitialIndex.
    m_touched = true;
    if (index == m_selected)
        return;
    m_selected = index;
    emit changed();
}

QVariantList AccentColourPickerState::swatches() const
{
    QVariantList out;
    if (m_allowNone)
        out << QVariantMap{{QStringLiteral("index"), -1}, {QStringLiteral("colour"), QString()}};
    for (int i = 0; i < int(std::size(kColours)); ++i)
        out << QVariantMap{{QStringLiteral("index"), i}, {QStringLiteral("colour"), colour(i).name()}};
    return out;
}
