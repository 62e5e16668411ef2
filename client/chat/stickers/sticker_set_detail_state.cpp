#include "sticker_set_detail_state.h"

#include "custom_emoji_center.h"

#include "components/toast.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_json_safe.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcStickerSet, "vesk.chat.stickers.set")

StickerSetDetailState::StickerSetDetailState(QObject *parent)
    : StickerSetDetailState(StickerSetRequests::sharedQuery(), parent)
{}

StickerSetDetailState::StickerSetDetailState(StickerSetQuery query, QObject *parent)
    : QObject(parent),
      m_query(std::move(query))
{}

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

void StickerSetDetailState::componentComplete() { [[maybe_unused]] QCoro::Task<> running = load(); }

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
    try {
        if (m_setId == 0)
            throw std::invalid_argument("no sticker set id");
        const QJsonObject answer = co_await m_query(StickerSetRequests::getSet(m_setId));
        if (!self)
            co_return;
        QVariantList stickers;
        for (const StickerItem &item : parseStickers(TdJson::objects(answer, "stickers"_L1))) {
            stickers << QVariantMap{{u"fileId"_s, double(item.fileId)},
                                    {u"thumbnailId"_s, double(item.thumbnail ? item.thumbnail->id : 0)},
                                    {u"isTgs"_s, item.isTgs},
                                    {u"isWebm"_s, item.isWebm},
                                    {u"emoji"_s, item.emoji}};
        }
        m_title = TdText::nameOr(answer, "title"_L1);
        m_stickers = stickers;
        m_installed = TdJson::boolean(answer, "is_installed"_L1).value_or(false);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        qCDebug(lcStickerSet) << "sticker set load failed:" << error.what();
        m_loadFailed = true;
    }
    m_loading = false;
    emit changed();
}

void StickerSetDetailState::toggle()
{
    if (m_busy || m_loading || m_loadFailed || m_setId == 0)
        return;
    [[maybe_unused]] QCoro::Task<> running = change(!m_installed);
}

QCoro::Task<> StickerSetDetailState::change(bool installed)
{
    QPointer<StickerSetDetailState> self(this);
    m_busy = true;
    emit changed();
    bool ok = true;
    try {
        co_await m_query(StickerSetRequests::changeSet(m_setId, installed));
    } catch (const std::exception &) {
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
    if (m_context)
        showToast(m_context, key);
}
