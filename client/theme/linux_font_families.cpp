#include "linux_font_families.h"

#include <QFontDatabase>
#include <QHash>
#include <fontconfig/fontconfig.h>

namespace LinuxFontFamilies {

std::optional<QString> standInFor(const QString &family)
{
    static const QHash<QString, QString> table{
        {QStringLiteral(".AppleSystemUIFont"), QStringLiteral("sans-serif")},
        {QStringLiteral("Apple Color Emoji"), QStringLiteral("emoji")},
        {QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("PingFang TC"), QStringLiteral("Noto Sans CJK TC")},
        {QStringLiteral("PingFang HK"), QStringLiteral("Noto Sans CJK HK")},
        {QStringLiteral("Hiragino Sans"), QStringLiteral("Noto Sans CJK JP")},
        {QStringLiteral("LINE Seed Sans JP"), QStringLiteral("Noto Sans CJK JP")},
        {QStringLiteral("Helvetica Neue"), QStringLiteral("sans-serif")},
        {QStringLiteral("Helvetica"), QStringLiteral("sans-serif")},
        {QStringLiteral("Arial"), QStringLiteral("sans-serif")},
        {QStringLiteral("Avenir Next"), QStringLiteral("sans-serif")},
        {QStringLiteral("Avenir"), QStringLiteral("sans-serif")},
        {QStringLiteral("Futura"), QStringLiteral("sans-serif")},
        {QStringLiteral("Optima"), QStringLiteral("sans-serif")},
        {QStringLiteral("Verdana"), QStringLiteral("sans-serif")},
        {QStringLiteral("Trebuchet MS"), QStringLiteral("sans-serif")},
        {QStringLiteral("Gill Sans"), QStringLiteral("sans-serif")},
        {QStringLiteral("Noteworthy"), QStringLiteral("sans-serif")},
        {QStringLiteral("Marker Felt"), QStringLiteral("sans-serif")},
        {QStringLiteral("Palatino"), QStringLiteral("serif")},
        {QStringLiteral("Georgia"), QStringLiteral("serif")},
        {QStringLiteral("Times New Roman"), QStringLiteral("serif")},
        {QStringLiteral("Didot"), QStringLiteral("serif")},
        {QStringLiteral("American Typewriter"), QStringLiteral("serif")},
        {QStringLiteral("Menlo"), QStringLiteral("monospace")},
        {QStringLiteral("SF Mono"), QStringLiteral("monospace")},
        {QStringLiteral("Monaco"), QStringLiteral("monospace")},
        {QStringLiteral("Courier New"), QStringLiteral("monospace")},
    };
    const auto it = table.constFind(family);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

QString fontconfigMatch(const QString &family)
{
    static QHash<QString, QString> cache;
    const auto cached = cache.constFind(family);
    if (cached != cache.constEnd())
        return *cached;
    QString matched;
    if (FcPattern *pattern = FcPatternCreate()) {
        const QByteArray utf8 = family.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.constData()));
        // The configuration's rules and then the defaults must be filled in before FcFontMatch;
        // without them the match would not follow the user's fontconfig setup.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8 *value = nullptr;
            // The string belongs to the match pattern, so it is copied into a QString before that
            // pattern is destroyed.
            if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch && value)
                matched = QString::fromUtf8(reinterpret_cast<const char *>(value));
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // An empty answer is kept too, so a name without a match is not asked for again.
    cache.insert(family, matched);
    return matched;
}

QString resolve(const QString &family)
{
    if (family.isEmpty() || QFontDatabase::hasFamily(family))
        return family;
    // When Menlo is not installed, this asks for "monospace" and returns the family fontconfig
    // picks. Without a match the name itself comes back, so the result is empty only for an empty
    // name.
    const QString matched = fontconfigMatch(standInFor(family).value_or(family));
    return matched.isEmpty() ? family : matched;
}

QStringList resolveAll(const QStringList &families,
                       const std::function<std::optional<QStringList>(const QString &)> &runtimeFamilies)
{
    QStringList out;
    const auto add = [&out](const QString &name) {
        if (!name.isEmpty() && !out.contains(name))
            out.append(name);
    };
    for (const QString &family : families) {
        if (runtimeFamilies) {
            // An absent answer sends the name on to resolve, while an empty list ends its handling
            // and adds nothing.
            if (const auto registered = runtimeFamilies(family)) {
                for (const QString &name : *registered)
                    add(name);
                continue;
            }
        }
        add(resolve(family));
    }
    return out;
}

} // namespace LinuxFontFamilies
