/*
 * Shows the theme's text-font chain as rows and passes edits on to the theme, keeping no copy of
 * the chain. The edit methods emit nothing themselves: the page updates when the theme emits its
 * own changed signal, which also requests web fonts newly in the chain. With no theme, the rows
 * are empty, the count is zero and edits do nothing.
 */
#include "font_chain_view_model.h"

#include "l10n/app_strings.h"
#include "theme/app_font_choice.h"
#include "theme/theme_controller.h"
#include "theme/web_font_catalog.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace {

const QStringList &titleFallback()
{
    static const QStringList fallback{QStringLiteral(".AppleSystemUIFont"), QStringLiteral("SF Pro"),
                                      QStringLiteral("Helvetica Neue"), QStringLiteral("Arial")};
    return fallback;
}

QCoro::Task<> loadWebFont(QString family)
{
    // The caller does not await this task, so a failure has to be caught and logged here; the row
    // then simply stays in its fallback font.
    try {
        co_await WebFontCatalog::shared().load(family);
    } catch (const std::exception &error) {
        qCInfo(lcSettings) << "web font" << family << "not loaded:" << error.what();
    }
}

} // namespace

FontChainViewModel::FontChainViewModel(QObject *parent) : QObject(parent) { setTheme(nullptr); }

void FontChainViewModel::setTheme(ThemeController *theme)
{
    // Without this a replaced theme would go on triggering requests and signals.
    disconnect(m_connection);
    m_theme = theme;
    if (ThemeController *t = this->theme())
        m_connection = connect(t, &ThemeController::changed, this, [this] {
            requestWebFonts();
            emit changed();
        });
    // The new theme's chain may already hold web fonts, and its signal fires only on later
    // changes.
    requestWebFonts();
    emit changed();
}

ThemeController *FontChainViewModel::theme() const { return m_theme ? m_theme.data() : ThemeController::current(); }

void FontChainViewModel::requestWebFonts()
{
    const ThemeController *t = theme();
    if (!t)
        return;
    for (const QString &entry : t->fontFallbackChain()) {
        const auto family = decodeGoogleFontFamily(entry);
        // Skips plain entries, which decode to no web family, and fonts already loaded or
        // requested. A family stays in m_requested even if its load failed, so this object asks
        // for it only once.
        if (!family || WebFontCatalog::shared().isLoaded(*family) || m_requested.contains(*family))
            continue;
        // Recorded before loading, so a theme change during the download does not start it again.
        m_requested.insert(*family);
        loadWebFont(*family);
    }
}

QStringList FontChainViewModel::titleFamilies(const QString &entry) const
{
    const ThemeController *t = theme();
    // The entry comes first and the fixed fallbacks after it, so the title has a font to be drawn
    // in when the entry's own is not available. Without a theme the list is returned unfiltered.
    const QStringList wanted = QStringList{entry.trimmed()} + titleFallback();
    return t ? t->installedFamilies(wanted) : wanted;
}

QVariantList FontChainViewModel::rows() const
{
    QVariantList out;
    const ThemeController *t = theme();
    if (!t)
        return out;
    const QStringList chain = t->fontFallbackChain();
    // The index is part of the key so that a family listed twice still gets distinct keys: "Arial"
    // at 0 and 2 gives "font-chain-Arial-0" and "font-chain-Arial-2".
    for (qsizetype i = 0; i < chain.size(); ++i) {
        out << QVariantMap{{QStringLiteral("entry"), chain[i]},
                           {QStringLiteral("title"), displayStoredFontFamily(chain[i])},
                           {QStringLiteral("families"), titleFamilies(chain[i])},
                           {QStringLiteral("key"), QStringLiteral("font-chain-%1-%2").arg(chain[i]).arg(i)}};
    }
    return out;
}

int FontChainViewModel::count() const { return theme() ? static_cast<int>(theme()->fontFallbackChain().size()) : 0; }

QString FontChainViewModel::chainLabel() const { return theme() ? theme()->effectiveFontChainLabel() : QString(); }

QString FontChainViewModel::monospaceLabel() const
{
    return theme() ? theme()->effectiveMonospaceFontLabel() : QString();
}

QString FontChainViewModel::emojiLabel() const
{
    // Unlike the other two labels, this one goes through AppStrings, since the theme supplies a
    // string key.
    return theme() ? AppStrings::t(theme()->emojiFontLabel()) : QString();
}

void FontChainViewModel::add(const QString &family)
{
    if (ThemeController *t = theme())
        t->addFontToFallbackChain(family);
}

void FontChainViewModel::remove(int index)
{
    if (ThemeController *t = theme())
        t->removeFontFromFallbackChainAt(index);
}

void FontChainViewModel::move(int from, int to)
{
    if (ThemeController *t = theme())
        t->moveFontInFallbackChain(from, to);
}

void FontChainViewModel::clear()
{
    if (ThemeController *t = theme())
        t->setFontFallbackChain({});
}
