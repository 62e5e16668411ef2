/*
 * Resolves the entry function of the signed-in views' library and turns the Latin-1 text it
 * returns into the URL of their root view.
 */
#include "signed_in_views.h"

#include "platform/library_plugin.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSignedInViews, "vesk.app.shell")

QUrl SignedInViews::load()
{
    using Entry = const char *(*)();
    const auto entry = resolvePluginFunction<Entry>(kSignedInViewsLibrary, kSignedInViewSymbol);
    if (!entry) {
        qCCritical(lcSignedInViews) << "the signed-in views cannot be shown: their library did not load";
        return {};
    }
    return QUrl(QString::fromLatin1(entry()));
}
