#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

// The installed font families, as the host's font service ("vesk/fonts") lists them.
// Neither call fails toward its caller.
namespace SystemFontCatalog {

// Trimmed, non-empty, distinct names sorted without regard to case; empty on any error.
QCoro::Task<QStringList> loadFonts();
// Each name replaced by the family the host finds for it; the input on any error or an
// answer of another length.
QCoro::Task<QStringList> normalizeFamilies(QStringList names);

} // namespace SystemFontCatalog
