/*
 * Holds the pack list of the active account for the sticker panel and keeps it in step with the
 * session's sticker-set store. The first use starts one load, which reads the recent stickers,
 * then the installed sets, publishes the list and fetches the first pack if it has no stickers
 * yet. Each coroutine notes generation, account and slot before it suspends and drops its result
 * when one of them has changed. Signals of the set store later update the list in place.
 */
#include "sticker_store.h"

#include "platform/account_switch.h"

#include "l10n/app_strings.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QPointer>

using namespace Qt::StringLiterals;

StickerStore &StickerStore::shared()
{
    // The instance is not deleted at exit, so the account callback can hold a bare pointer to it.
    static StickerStore *instance = [] {
        auto *store = new StickerStore;
        AccountSwitch::onActiveAccountChanged([store] { store->reset(); });
        return store;
    }();
    return *instance;
}

TdClient *StickerStore::client() const { return m_client && m_client->isStarted() ? m_client.data() : nullptr; }

// The pointer leads into m_packs, so it holds only until the list is next replaced or emptied.
const StickerStore::Pack *StickerStore::pack(qint64 id) const
{
    for (const Pack &p : m_packs) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

void StickerStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit changed();
}

void StickerStore::setPacks(QList<Pack> packs)
{
    m_packs = std::move(packs);
    m_isLoading = false;
    m_hasLoaded = true;
    // Packs handed in from outside count as a load too, so loadIfNeeded() will not fetch over
    // them.
    m_loadRequested = true;
    emit changed();
}

void StickerStore::reset()
{
    // A load suspended for the previous account compares this number when it resumes and gives up
    // without touching the flags cleared here.
    ++m_generation;
    m_packs.clear();
    m_isLoading = false;
    m_hasLoaded = false;
    m_loadRequested = false;
    emit changed();
}

void StickerStore::loadIfNeeded()
{
    // Without a running client there is nothing to load yet; a later call loads.
    if (m_loadRequested || !client())
        return;
    // Set before load(), which runs at once up to its first wait and emits changed(); a listener
    // calling back here must not start a second load.
    m_loadRequested = true;
    load();
}

std::optional<StickerStore::Item> StickerStore::coverItem(const TdStickerSetInfo &set)
{
    if (!set.covers.isEmpty())
        return set.covers.first();
    if (!set.thumbnail)
        return std::nullopt;
    Item item;
    item.fileId = set.thumbnail->id;
    item.width = 100;
    item.height = 100;
    item.isTgs = set.thumbnailIsTgs;
    item.isWebm = set.thumbnailIsWebm;
    item.thumbnail = set.thumbnail;
    return item;
}

AccountSession *StickerStore::session()
{
    TdClient *td = client();
    if (!td)
        return nullptr;
    AccountSession &current = AccountSession::of(*td);
    // Connecting only when the session differs from the last one keeps repeated calls from running
    // the slots twice per change.
    if (m_session != &current) {
        m_session = &current;
        StickerSetStore &sets = current.stickerSets();
        connect(&sets, &StickerSetStore::installedSetsChanged, this, &StickerStore::onInstalledChanged);
        connect(&sets, &StickerSetStore::setChanged, this, &StickerStore::onSetChanged);
    }
    return m_session;
}

namespace {

// The installed sets as packs, keeping the stickers of the packs already loaded.
QList<StickerStore::Pack> installedPacks(const QList<TdStickerSetInfo> &sets, const QList<StickerStore::Pack> &old)
{
    QList<StickerStore::Pack> packs;
    for (const TdStickerSetInfo &set : sets) {
        StickerStore::Pack pack{set.id, set.title, StickerStore::coverItem(set), {}, false};
        for (const StickerStore::Pack &known : old) {
            if (known.id == set.id) {
                // Without this carry-over, a change of the installed list would empty packs that
                // were already loaded.
                pack.stickers = known.stickers;
                pack.isLoaded = known.isLoaded;
            }
        }
        packs.append(std::move(pack));
    }
    return packs;
}

} // namespace

void StickerStore::onInstalledChanged(TdStickerKind kind)
{
    // Until the first load ends, load() itself brings the list. The sender check drops signals
    // from the store of an earlier session.
    if (kind != TdStickerKind::Regular || !m_hasLoaded || !m_session || sender() != &m_session->stickerSets())
        return;
    const QList<TdStickerSetInfo> *sets = m_session->stickerSets().installed(kind);
    if (!sets) {
        // The list is read again; what is shown stays until then.
        [[maybe_unused]] auto reading = m_session->stickerSets().installedSets(kind);
        return;
    }
    QList<Pack> packs;
    // Recent is no installed set, so it is carried over by hand. With packs -1, 5, 7 and new sets
    // 7, 9 the result is -1, 7, 9, where 7 keeps its stickers and 9 starts unloaded.
    if (!m_packs.isEmpty() && m_packs.first().id == kRecentPackId)
        packs.append(m_packs.first());
    packs.append(installedPacks(*sets, m_packs));
    m_packs = std::move(packs);
    emit changed();
}

void StickerStore::onSetChanged(qint64 setId)
{
    if (!m_session || sender() != &m_session->stickerSets())
        return;
    const TdStickerSet *set = m_session->stickerSets().find(setId);
    for (Pack &p : m_packs) {
        if (p.id != setId || !p.isLoaded || !set)
            continue;
        p.stickers = set->stickers;
        emit changed();
    }
}

QCoro::Task<> StickerStore::load()
{
    QPointer<StickerStore> self(this);
    const int generation = m_generation;
    // Needs a running client; loadIfNeeded() has checked that just before.
    TdClient &td = *client();
    QPointer<AccountSession> account = session();
    const int slot = td.activeSlot();
    auto stale = [&] { return !self || !account || self->m_generation != generation || td.activeSlot() != slot; };
    setLoading(true);
    QList<Pack> packs;
    try {
        const QJsonObject request{{"@type", "getRecentStickers"}, {"is_attached", false}};
        const QJsonObject answer = co_await td.query(request);
        if (stale())
            co_return;
        const QList<Item> items = TdSticker::listFrom(TdJson::objects(answer, "stickers"_L1));
        if (!items.isEmpty())
            packs.append(
                {kRecentPackId, AppStrings::t(QStringLiteral("stickerStoreRecent")), items.first(), items, true});
    } catch (const std::exception &) {
        // A failed request costs only the Recent pack; the installed sets are still read.
        if (stale())
            co_return;
    }
    const std::optional<QList<TdStickerSetInfo>> sets
        = co_await account->stickerSets().installedSets(TdStickerKind::Regular);
    if (stale())
        co_return;
    // A failed read counts as an empty list, so setPacks() still runs and ends the loading state.
    packs.append(installedPacks(sets.value_or(QList<TdStickerSetInfo>{}), {}));
    setPacks(packs);
    // Recent arrives with its stickers, so this fetches only when an installed pack comes first.
    if (!m_packs.isEmpty() && !m_packs.first().isLoaded)
        co_await loadPack(m_packs.first().id);
}

QCoro::Task<> StickerStore::loadPack(qint64 setId)
{
    QPointer<StickerStore> self(this);
    const int generation = m_generation;
    // Not to be used after the wait below, as the list may be replaced meanwhile; the pack is
    // looked up again by id.
    const Pack *existing = pack(setId);
    if (!existing || existing->isLoaded || !client())
        co_return;
    TdClient &td = *client();
    QPointer<AccountSession> account = session();
    const int slot = td.activeSlot();
    const std::optional<TdStickerSet> set = co_await account->stickerSets().set(setId);
    // A failed read leaves the pack unloaded; a later call tries again.
    if (!self || !account || !set || m_generation != generation || td.activeSlot() != slot)
        co_return;
    for (Pack &p : m_packs) {
        if (p.id != setId)
            continue;
        // Another call for the same pack may have finished during the wait.
        if (p.isLoaded)
            co_return;
        p.stickers = set->stickers;
        p.isLoaded = true;
        emit changed();
        co_return;
    }
}
