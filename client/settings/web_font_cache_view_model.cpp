/*
 * Offers the font folder's listing to QML and runs refreshing, cleaning and single deletions. Each
 * of these ends in a new listing that replaces the whole snapshot, followed by the one signal all
 * properties share. The operation state keeps refresh and cleaning from overlapping, and a
 * finished one shows its result for a while before the state returns to None. The coroutines are
 * started without being awaited, so they check that the object still exists after a wait before
 * they touch its members.
 */
#include "web_font_cache_view_model.h"

#include "l10n/app_strings.h"
#include "theme/theme_controller.h"
#include "theme/web_font_catalog.h"

#include <QTimer>

WebFontCacheViewModel::WebFontCacheViewModel(QObject *parent) : QObject(parent) {}

QString WebFontCacheViewModel::directory() const
{
    return m_directory.isEmpty() ? WebFontCatalog::shared().options().directory : m_directory;
}

QVariantList WebFontCacheViewModel::entries() const
{
    QVariantList out;
    if (!m_snapshot)
        return out;
    for (const WebFontCache::Entry &e : m_snapshot->entries) {
        out << QVariantMap{
            {QStringLiteral("name"), e.name},
            {QStringLiteral("detail"), WebFontCache::formatBytes(e.bytes) + QStringLiteral(" · ") + e.modifiedLabel()},
            {QStringLiteral("active"), e.active}};
    }
    return out;
}

namespace {
QString count(int n) { return AppStrings::t(QStringLiteral("appearanceFileCount"), {{"value1", QString::number(n)}}); }
} // namespace

QString WebFontCacheViewModel::fileCountText() const
{
    return count(m_snapshot ? static_cast<int>(m_snapshot->entries.size()) : 0);
}
QString WebFontCacheViewModel::totalSizeText() const
{
    return WebFontCache::formatBytes(m_snapshot ? m_snapshot->totalBytes() : 0);
}
QString WebFontCacheViewModel::inUseText() const { return count(m_snapshot ? m_snapshot->activeCount() : 0); }
QString WebFontCacheViewModel::cleanableText() const { return count(unusedCount()); }

QCoro::Task<WebFontCache::Snapshot> WebFontCacheViewModel::loadSnapshot()
{
    QPointer<WebFontCacheViewModel> self(this);
    const QStringList catalog = co_await WebFontCatalog::shared().families();
    if (!self)
        co_return {};
    // Looked up after the wait, so the fonts in use are those of the theme at listing time.
    ThemeController *theme = m_theme ? m_theme.data() : ThemeController::current();
    const QSet<QString> names(catalog.cbegin(), catalog.cend());
    const QSet<QString> active = theme ? WebFontCache::activeFamilies(*theme, names) : QSet<QString>();
    const QString dir = directory();
    // The folder holds a few files a family: listed at once.
    co_return WebFontCache::load(dir, active);
}

void WebFontCacheViewModel::start()
{
    if (m_started)
        return;
    m_started = true;
    // No operation is passed: the first listing shows as loading and leaves the operation state
    // alone.
    runLoad(std::nullopt);
}

void WebFontCacheViewModel::refresh()
{
    // Refreshed and Cleaned block as well, so a new refresh is accepted only once the result text
    // is gone.
    if (m_operation != Operation::None)
        return;
    setOperation(Operation::Refreshing);
    runLoad(Operation::Refreshed);
}

QCoro::Task<> WebFontCacheViewModel::runLoad(std::optional<Operation> done)
{
    QPointer<WebFontCacheViewModel> self(this);
    WebFontCache::Snapshot snapshot = co_await loadSnapshot();
    if (!self)
        co_return;
    // Stored before the operation changes, because setOperation emits changed and its listeners
    // read the new snapshot.
    m_snapshot = std::move(snapshot);
    if (done) {
        setOperation(*done);
        clearSoon(*done);
    }
    // Needed even without an operation, since start would otherwise never announce its listing.
    emit changed();
}

void WebFontCacheViewModel::cleanUnused()
{
    if (m_operation != Operation::None || !m_snapshot || unusedCount() == 0)
        return;
    setOperation(Operation::Cleaning);
    runClean();
}

QCoro::Task<> WebFontCacheViewModel::runClean()
{
    QPointer<WebFontCacheViewModel> self(this);
    QList<WebFontCache::Entry> unused;
    for (const WebFontCache::Entry &e : m_snapshot->entries) {
        if (!e.active)
            unused << e;
    }
    const QString dir = directory();
    for (const WebFontCache::Entry &e : unused)
        WebFontCache::deleteFiles(dir, e);
    // The folder is listed again instead of dropping the entries from the snapshot, so files that
    // deleteFiles passed over show up again.
    co_await runLoad(Operation::Cleaned);
}

void WebFontCacheViewModel::deleteEntry(int index)
{
    if (!m_snapshot || index < 0 || index >= m_snapshot->entries.size() || m_snapshot->entries[index].active)
        return;
    // The entry is passed by value, as the coroutine outlives this call and replaces the snapshot
    // it came from.
    runDelete(m_snapshot->entries[index]);
}

QCoro::Task<> WebFontCacheViewModel::runDelete(WebFontCache::Entry entry)
{
    QPointer<WebFontCacheViewModel> self(this);
    const QString dir = directory();
    WebFontCache::deleteFiles(dir, entry);
    WebFontCache::Snapshot snapshot = co_await loadSnapshot();
    if (!self)
        co_return;
    m_snapshot = std::move(snapshot);
    emit changed();
}

void WebFontCacheViewModel::setOperation(Operation op)
{
    if (op == m_operation)
        return;
    m_operation = op;
    emit changed();
}

void WebFontCacheViewModel::clearSoon(Operation op)
{
    // Bound to this object, so the timer doesn't fire after its destruction. The comparison leaves
    // a different operation shown by then untouched.
    QTimer::singleShot(m_resultMs, this, [this, op] {
        if (m_operation == op)
            setOperation(Operation::None);
    });
}
