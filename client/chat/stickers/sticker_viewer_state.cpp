/*
 * Backs the set bar with a single read of a sticker set. The id must be in place when QML
 * completes the component, because load() runs then and a later id change only emits its signal.
 * Title and installed flag are published together.
 */
#include "sticker_viewer_state.h"

#include "components/client_context.h"
#include "l10n/telegram_text.h"
#include "tdlib/account_session.h"

#include <QPointer>

using namespace Qt::StringLiterals;

StickerViewerState::StickerViewerState(QObject *parent)
    : QObject(parent),
      m_title(telegramText(u"messageActionSticker"_s))
{}

StickerViewerState::StickerViewerState(StickerSetStore &sets, QObject *parent) : StickerViewerState(parent)
{
    m_sets = &sets;
}

void StickerViewerState::setSetIdText(const QString &text) { setSetId(StickerSetRequests::parseSetId(text)); }

void StickerViewerState::setSetId(qint64 id)
{
    if (id == m_setId)
        return;
    m_setId = id;
    emit setIdChanged();
}

void StickerViewerState::componentComplete()
{
    // A store given to the constructor takes precedence over the one found through the QML
    // context.
    if (!m_sets) {
        if (AccountSession *session = ClientContext::sessionOf(this))
            m_sets = &session->stickerSets();
    }
    [[maybe_unused]] QCoro::Task<> running = load();
}

QCoro::Task<> StickerViewerState::load()
{
    if (m_setId == 0 || !m_sets)
        co_return;
    QPointer<StickerViewerState> self(this);
    const std::optional<TdStickerSet> set = co_await m_sets->set(m_setId);
    // Without the set the default title stays.
    if (!self || !set)
        co_return;
    const QString title = set->title.trimmed();
    // A blank title keeps the default, while the installed flag below is still taken.
    if (!title.isEmpty())
        m_title = title;
    m_installed = set->isInstalled;
    emit changed();
}
