/*
 * Asks the host for font families over one channel and tidies its answers. When a call throws, the
 * error is logged and a usable fallback returned, so callers can await either function without a
 * try block.
 */
#include "system_font_catalog.h"

#include "platform/method_channel.h"

#include <QLoggingCategory>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcTheme)

namespace SystemFontCatalog {

namespace {

MethodChannel channel() { return MethodChannel(QStringLiteral("vesk/fonts")); }

} // namespace

QCoro::Task<QStringList> loadFonts()
{
    QVariant answer;
    try {
        answer = co_await channel().invokeMethod(QStringLiteral("listFonts"));
    } catch (const std::exception &error) {
        qCWarning(lcTheme) << "listing the installed fonts failed:" << error.what();
        co_return QStringList();
    }
    QStringList names;
    for (const QVariant &value : answer.toList()) {
        const QString name = value.toString().trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    // Names that differ only in case are distinct entries here; the stable sort leaves them in the
    // host's order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    co_return names;
}

QCoro::Task<QStringList> normalizeFamilies(QStringList names)
{
    QVariant answer;
    try {
        answer = co_await channel().invokeMethod(QStringLiteral("normalizeFontFamilies"), names);
    } catch (const std::exception &error) {
        qCWarning(lcTheme) << "normalising font names failed:" << error.what();
        co_return names;
    }
    const QVariantList list = answer.toList();
    // Answers belong to names by position, so a list of another length cannot be paired up.
    if (!answer.isValid() || list.size() != names.size())
        co_return names;
    QStringList out;
    out.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString family = list[i].toString();
        // An empty answer means no family for that name, which then stays as it was.
        out.append(family.isEmpty() ? names[i] : family);
    }
    co_return out;
}

} // namespace SystemFontCatalog
