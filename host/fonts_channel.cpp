#include "fonts_channel.h"

#include "host_method_channel.h"

#include <QCollator>
#include <QFontDatabase>
#include <QLocale>
#include <algorithm>
#include <fontconfig/fontconfig.h>

namespace FontsChannel {

namespace {

QString familyByFontconfig(const char *object, const QString &name)
{
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return {};
    const QByteArray utf8 = name.toUtf8();
    FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    QString family;
    if (fonts && fonts->nfont > 0) {
        FcChar8 *value = nullptr;
        if (FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &value) == FcResultMatch && value)
            family = QString::fromUtf8(reinterpret_cast<const char *>(value));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return family;
}

} // namespace

QStringList sortedFamilies(QStringList families)
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(families.begin(), families.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return families;
}

QString familyOfFontName(const QString &name)
{
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    }
    if (name.isEmpty())
        return name;
    for (const char *object : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        const QString family = familyByFontconfig(object, name);
        if (!family.isEmpty())
            return family;
    }
    return name;
}

QVariantList normalizeFontFamilies(const QVariant &argument)
{
    if (argument.typeId() != QMetaType::QVariantList && argument.typeId() != QMetaType::QStringList)
        return {};
    QStringList names;
    for (const QVariant &element : argument.toList()) {
        if (element.typeId() != QMetaType::QString)
            return {};
        names.append(element.toString());
    }
    QVariantList out;
    out.reserve(names.size());
    for (const QString &name : names)
        out.append(familyOfFontName(name));
    return out;
}

MethodHandler handler()
{
    return syncMethodHandler(kName, [](const MethodCall &call) -> QVariant {
        if (call.method == u"listFonts")
            return sortedFamilies(QFontDatabase::families());
        if (call.method == u"normalizeFontFamilies")
            return normalizeFontFamilies(call.arguments);
        throw UnknownMethod{};
    });
}

} // namespace FontsChannel
