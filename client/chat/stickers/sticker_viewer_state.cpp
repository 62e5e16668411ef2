#include "sticker_viewer_state.h"

#include "l10n/telegram_text.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_json_safe.h"

#include <QPointer>

using namespace Qt::StringLiterals;

StickerViewerState::StickerViewerState(QObject *parent) : StickerViewerState(StickerSetRequests::sharedQuery(), parent)
{}

StickerViewerState::StickerViewerState(StickerSetQuery query, QObject *parent)
    : QObject(parent),
      m_query(std::move(query)),
      m_title(telegramText(u"messageActionSticker"_s))
{}

void StickerViewerState::setSetIdText(const QString &text) { setSetId(StickerSetRequests::parseSetId(text)); }

void StickerViewerState::setSetId(qint64 id)
{
    if (id == m_setId)
        return;
    m_setId = id;
    emit setIdChanged();
}

void StickerViewerState::componentComplete() { [[maybe_unused]] QCoro::Task<> running = load(); }

QCoro::Task<> StickerViewerState::load()
{
    if (m_setId == 0)
        co_return;
    QPointer<StickerViewerState> self(this);
    QJsonObject answer;
    try {
        answer = co_await m_query(StickerSetRequests::getSet(m_setId));
    } catch (const std::exception &) {
        co_return; // the default title stays
    }
    if (!self)
        co_return;
    const QString title = TdText::nameOr(answer, "title"_L1).trimmed();
    if (!title.isEmpty())
        m_title = title;
    m_installed = TdJson::boolean(answer, "is_installed"_L1).value_or(false);
    emit changed();
}
