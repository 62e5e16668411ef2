/*
 * Reads one sticker set by id and adds or removes it on request. load() runs once the component is
 * complete and fills the title, sticker maps and installed flag; toggle() then starts change(),
 * which flips the flag only after the request succeeded. Both coroutines hold a QPointer to this
 * object and stop after their await if it was destroyed meanwhile.
 */
#include "sticker_set_detail_state.h"

#include "components/client_context.h"
#include "components/toast.h"
#include "l10n/app_strings.h"
#include "tdlib/account_session.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcStickerSet, "vesk.chat.stickers.set")

StickerSetDetailState::StickerSetDetailState(QObject *parent) : QObject(parent) {}

StickerSetDetailState::StickerSetDetailState(StickerSetStore &sets, QObject *parent) : QObject(parent)
{
    m_sets = &sets;
}

void StickerSetDetailState::setSetIdText(const QString &text) { setSetId(StickerSetRequests::parseSetId(text)); }

void StickerSetDetailState::setSetId(qint64 id)
{
    if (id == m_setId)
        return;
    m_setId = id;
    emit setIdChanged();
}

void StickerSetDetailState::setContext(QQuickItem *item)
{
    if (item == m_context)
        return;
    m_context = item;
    emit contextChanged();
}

void StickerSetDetailState::componentComplete()
{
    // A store given to the constructor is kept. With neither store nor session, load() skips the
    // fetch and ends as failed.
    if (!m_sets) {
        if (AccountSession *session = ClientContext::sessionOf(this))
            m_sets = &session->stickerSets();
    }
    [[maybe_unused]] QCoro::Task<> running = load();
}

QString StickerSetDetailState::countText() const
{
    return AppStrings::t(u"stickerSetDetailStickerCount"_s, {{u"value1"_s, QString::number(m_stickers.size())}});
}

QCoro::Task<> StickerSetDetailState::load()
{
    QPointer<StickerSetDetailState> self(this);
    m_loading = true;
    m_loadFailed = false;
    emit changed();
    std::optional<TdStickerSet> set;
    if (m_setId != 0 && m_sets)
        set = co_await m_sets->set(m_setId);
    if (!self)
        co_return;
    if (set) {
        QVariantList stickers;
        for (const TdSticker &item : set->stickers) {
            // Ids go out as doubles, which hold whole numbers exactly up to 2^53.
            stickers << QVariantMap{{u"fileId"_s, double(item.fileId)},
                                    {u"thumbnailId"_s, double(item.previewFileId())},
                                    {u"isTgs"_s, item.isTgs},
                                    {u"isWebm"_s, item.isWebm},
                                    {u"emoji"_s, item.emoji}};
        }
        m_title = set->title;
        m_stickers = stickers;
        m_installed = set->isInstalled;
    } else {
        qCDebug(lcStickerSet) << "sticker set not read:" << m_setId;
        // The title and stickers of an earlier load stay in place.
        m_loadFailed = true;
    }
    m_loading = false;
    emit changed();
}

void StickerSetDetailState::toggle()
{
    // m_installed is known only after a successful load; flipping it earlier could send the wrong
    // request.
    if (m_busy || m_loading || m_loadFailed || m_setId == 0 || !m_sets)
        return;
    [[maybe_unused]] QCoro::Task<> running = change(!m_installed);
}

QCoro::Task<> StickerSetDetailState::change(bool installed)
{
    QPointer<StickerSetDetailState> self(this);
    // Set before the await, so a second toggle returns early.
    m_busy = true;
    emit changed();
    bool ok = true;
    try {
        co_await m_sets->changeInstalled(m_setId, installed);
    } catch (const std::exception &) {
        // Only noted here, because the object must be found alive before its members are touched.
        ok = false;
    }
    if (!self)
        co_return;
    if (ok) {
        m_installed = installed;
        toast(installed ? u"stickerSetDetailAddSuccess"_s : u"stickerSetDetailRemoved"_s);
    } else {
        toast(u"stickerSetDetailActionFailed"_s);
    }
    m_busy = false;
    emit changed();
}

void StickerSetDetailState::toast(const QString &key)
{
    emit toastShown(key);
    // The signal goes out even without a context item; only the visible toast needs one.
    if (m_context)
        showToast(m_context, key);
}
