/*
 * Builds the family lists of text and code styles from the stored font chain, the emoji families
 * and a fixed tail. textStyle takes the chain through effective, looks up its first entry as a web
 * font and makes the rest the fallback, while codeStyle starts from the monospace choice or a
 * custom name. The functions only compute on names: whether a family is installed is not asked
 * here.
 */
#include "font_chain.h"

#include "app_font_choice.h"

namespace {

const QStringList &fixedTail()
{
    static const QStringList tail{QStringLiteral("PingFang SC"), QStringLiteral("PingFang TC"),
                                  QStringLiteral("Hiragino Sans"), QStringLiteral("Helvetica Neue"),
                                  QStringLiteral("Arial")};
    return tail;
}

// Drops empty names and repeats, without trimming.
QStringList distinct(const QStringList &names)
{
    QStringList out;
    for (const QString &name : names) {
        if (!name.isEmpty() && !out.contains(name))
            out.append(name);
    }
    return out;
}

} // namespace

QStringList FontRequest::families() const { return distinct(QStringList{family} + fallback); }

namespace FontChain {

QStringList clean(const QStringList &chain)
{
    QStringList result;
    for (const QString &entry : chain) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty() && !result.contains(trimmed))
            result.append(trimmed);
    }
    return result;
}

QStringList effective(const QStringList &storedChain, const QStringList &emojiFamilies)
{
    const QStringList chain
        = storedChain.isEmpty() ? QStringList{AppFontChoice::fontFamily(AppFontChoice::System)} : storedChain;
    // The emoji families come second, so the first entry still decides ordinary text while emoji
    // are looked for before the remaining entries. A chain of A, B with emoji family E gives A, E,
    // B and then the tail.
    QStringList list{chain.first()};
    list += emojiFamilies;
    list += chain.mid(1);
    list += fixedTail();
    return clean(list);
}

std::optional<QString> webFamilyFor(const QString &text)
{
    if (auto web = decodeGoogleFontFamily(text))
        return web;
    for (int i = 0; i < AppFontChoice::kCount; ++i) {
        const auto choice = static_cast<AppFontChoice::Value>(i);
        const auto web = AppFontChoice::webFamily(choice);
        // A match on a choice without a web family returns nothing at once; later choices are not
        // tried.
        if ((web && *web == text) || AppFontChoice::fontFamily(choice) == text)
            return web;
    }
    // Relies on the values running from 0 without gaps and on Custom being the last: one placed
    // after it would not be searched.
    for (int i = 0; i <= AppMonospaceFontChoice::Custom; ++i) {
        const auto choice = static_cast<AppMonospaceFontChoice::Value>(i);
        const auto web = AppMonospaceFontChoice::webFamily(choice);
        if ((web && *web == text) || AppMonospaceFontChoice::fontFamily(choice) == text)
            return web;
    }
    return std::nullopt;
}

// No weight counts as 400 and gives 600; 350 falls in the same step and also gives 600. Anything
// above 600 ends at 900.
int boldWeight(std::optional<int> weight)
{
    const int w = weight.value_or(400);
    if (w <= 100)
        return 400;
    if (w <= 300)
        return 500;
    if (w <= 400)
        return 600;
    if (w <= 500)
        return 700;
    if (w <= 600)
        return 800;
    return 900;
}

FontRequest textStyle(const QStringList &storedChain, const QStringList &emojiFamilies, std::optional<int> weight,
                      bool bold, const QStringList &styleFallback)
{
    // Never empty, because the fixed tail is part of it, so first() below is valid even for an
    // empty stored chain.
    const QStringList chain = effective(storedChain, emojiFamilies);
    FontRequest request;
    request.weight = bold ? std::optional<int>(boldWeight(weight)) : weight;
    // Only the first entry is resolved as a web font; the rest stay as stored.
    request.webFamily = webFamilyFor(chain.first());
    request.family = request.webFamily.value_or(chain.first());
    // chain.mid(1) already holds the emoji families. Listing them first as well puts the style's
    // own fallback between them and the stored entries, and clean drops the later repeats.
    request.fallback = clean(emojiFamilies + styleFallback + chain.mid(1));
    return request;
}

FontRequest codeStyle(AppMonospaceFontChoice::Value choice, const QString &customFamily, std::optional<int> weight,
                      const QStringList &styleFallback)
{
    const QString custom = customFamily.trimmed();
    // Custom with a blank name is treated like a listed choice and takes that choice's own family.
    const bool useCustom = choice == AppMonospaceFontChoice::Custom && !custom.isEmpty();
    FontRequest request;
    request.weight = weight;
    if (useCustom) {
        request.webFamily = decodeGoogleFontFamily(custom);
        request.family = request.webFamily.value_or(custom);
    } else {
        request.webFamily = AppMonospaceFontChoice::webFamily(choice);
        request.family = request.webFamily.value_or(AppMonospaceFontChoice::fontFamily(choice));
    }
    QStringList fallback;
    if (useCustom)
        fallback.append(displayStoredFontFamily(custom));
    fallback += styleFallback;
    fallback.append(AppMonospaceFontChoice::fontFamily(choice));
    fallback += {QStringLiteral("SF Mono"), QStringLiteral("Menlo"), QStringLiteral("Monaco"),
                 QStringLiteral("Courier New")};
    fallback += fixedTail();
    request.fallback = distinct(fallback);
    return request;
}

QString chainLabel(const QStringList &chain, const QString &notSet)
{
    if (chain.isEmpty())
        return notSet;
    if (chain.size() == 1)
        return chain.first();
    QString label = chain[0] + QStringLiteral(" / ") + chain[1];
    // Four entries A, B, C, D read "A / B / +2".
    if (chain.size() >= 3)
        label += QStringLiteral(" / +") + QString::number(chain.size() - 2);
    return label;
}

} // namespace FontChain
