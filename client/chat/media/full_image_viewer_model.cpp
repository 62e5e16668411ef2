/*
 * Holds the pages of a full-screen photo viewer as a flat list model and extends it with the
 * chat's other photos. open() builds pages from the images handed in and starts a search around
 * the current one; loadPhotos() merges each answer through mergeAround() and asks again while the
 * current page sits at an edge that may have more. m_generation ties an answer to the open() that
 * asked for it, and m_loading allows one search at a time. Moving, dragging and keys all depend on
 * m_zoomed, which follows the current page alone.
 */
#include "full_image_viewer_model.h"

#include "components/client_context.h"
#include "tdlib/chat_message.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcImageViewer, "vesk.media.viewer")

namespace {

constexpr std::chrono::seconds kSearchLimit{10};
// Handed to the view with pageRequested; the model runs no animation itself.
constexpr int kPageMoveMs = 220;

} // namespace

FullImageViewerModel::FullImageViewerModel(QObject *parent)
    : FullImageViewerModel(
        nullptr, FileDownloads::shared(), [](qint64 fileId) { return MediaSave::saveImageToDevice(fileId); }, parent)
{
    // Runs after the delegated constructor and makes client() look the client up from the context
    // on each call, instead of using the null pointer passed above.
    m_clientGiven = false;
}

void FullImageViewerModel::loadPage(int row)
{
    // A row out of range gives a null page and is ignored.
    if (ImageViewerPage *page = m_pages.value(row, nullptr))
        page->load(m_downloads);
}

FullImageViewerModel::FullImageViewerModel(TdClient *client, FileDownloads &downloads, ImageSaveAction::Saver saver,
                                           QObject *parent)
    : QAbstractListModel(parent),
      m_client(client),
      m_downloads(downloads),
      m_save(new ImageSaveAction(std::move(saver), this))
{
    connect(m_save, &ImageSaveAction::busyChanged, this, &FullImageViewerModel::savingChanged);
}

FullImageViewerModel::~FullImageViewerModel() = default;

TdClient *FullImageViewerModel::client() const { return m_clientGiven ? m_client : ClientContext::of(this); }

int FullImageViewerModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant FullImageViewerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    ImageViewerPage *page = m_pages.at(index.row());
    switch (role) {
    case PageRole:
        return QVariant::fromValue(page);
    case MessageIdRole:
        return page->messageId();
    case FileIdRole:
        return page->fileId();
    default:
        return {};
    }
}

QHash<int, QByteArray> FullImageViewerModel::roleNames() const
{
    return {{PageRole, "page"}, {MessageIdRole, "messageId"}, {FileIdRole, "fileId"}};
}

void FullImageViewerModel::setContext(QQuickItem *context)
{
    if (context == m_context)
        return;
    m_context = context;
    emit contextChanged();
}

ImageViewerPage *FullImageViewerModel::currentPage() const { return m_pages.value(m_index, nullptr); }

QString FullImageViewerModel::counterText() const
{
    if (!counterVisible())
        return {};
    // The index counts from 0 and the text from 1, so index 2 of 12 pages reads "3 / 12".
    return QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_pages.size());
}

double FullImageViewerModel::backgroundOpacity() const
{
    // The background never fades out fully: it goes from 1 to 0.15 at kFadeDistance and stays
    // there, in either drag direction. Half the distance gives 0.575.
    return 1 - 0.85 * std::min(std::abs(m_dragOffset) / kFadeDistance, 1.0);
}

double FullImageViewerModel::barOpacity() const { return 1 - std::min(std::abs(m_dragOffset) / kFadeDistance, 1.0); }

bool FullImageViewerModel::barInteractive() const
{
    // The bar stops taking input once its opacity drops below 0.15, before it is quite invisible.
    return std::min(std::abs(m_dragOffset) / kFadeDistance, 1.0) <= 0.85;
}

bool FullImageViewerModel::saving() const { return m_save->busy(); }

void FullImageViewerModel::adoptPage(ImageViewerPage *page)
{
    // Each new page has to pass through here, or its zoom would not reach the model. Signals from
    // pages other than the current one are ignored, and the connection ends when the page is
    // deleted.
    connect(page, &ImageViewerPage::zoomedChanged, this, [this, page](bool zoomed) {
        if (page == currentPage())
            setZoomed(zoomed);
    });
}

// The images have to come oldest first, as mergeAround() finds places by binary search over the
// message ids.
void FullImageViewerModel::open(qint64 chatId, const QList<Image> &images, int index)
{
    beginResetModel();
    qDeleteAll(m_pages);
    m_pages.clear();
    for (const Image &image : images) {
        auto *page = new ImageViewerPage(image.messageId, image.fileId, image.miniThumbnail, this);
        adoptPage(page);
        m_pages << page;
    }
    // An index out of range goes to the nearest page; an empty list gets 0.
    m_index = m_pages.isEmpty() ? 0 : std::clamp(index, 0, int(m_pages.size()) - 1);
    m_zoomed = false;
    m_dragOffset = 0;
    m_closed = false;
    endResetModel();
    // The new number makes the answer to any search from an earlier open() be dropped.
    const quint64 generation = ++m_generation;
    emit countChanged();
    emit currentIndexChanged();
    emit counterChanged();
    emit zoomedChanged();
    emit dragChanged();
    m_loading = false;
    m_chatId = chatId;
    // Both edges count as finished until the first search answers. They stay so when no search
    // starts, as for a chat or message id of 0, and the viewer then shows just the images handed
    // in.
    m_olderDone = m_newerDone = true;
    if (chatId != 0 && !m_pages.isEmpty() && currentPage()->messageId() != 0 && client()) {
        // Set before the call because the coroutine runs at once up to its first suspension. The
        // range covers m_window newer photos, the current one and m_window older: with a window of
        // 20, offset -20 and limit 41.
        m_loading = true;
        [[maybe_unused]] QCoro::Task<> running
            = loadPhotos(currentPage()->messageId(), -m_window, 2 * m_window + 1, Reach::Around, generation);
    }
}

void FullImageViewerModel::loadMoreAtTheEdge()
{
    if (m_loading || m_closed || m_pages.isEmpty() || !client())
        return;
    // A single page is at both edges. The older side is asked first, and the newer one follows
    // when loadPhotos() calls this method again at its end.
    if (m_index == 0 && !m_olderDone) {
        m_loading = true;
        // The limit has one extra place because the answer includes the edge photo itself, which
        // is already a page.
        [[maybe_unused]] QCoro::Task<> running
            = loadPhotos(m_pages.first()->messageId(), 0, m_window + 1, Reach::Older, m_generation);
    } else if (m_index == int(m_pages.size()) - 1 && !m_newerDone) {
        m_loading = true;
        [[maybe_unused]] QCoro::Task<> running
            = loadPhotos(m_pages.last()->messageId(), -m_window, m_window + 1, Reach::Newer, m_generation);
    }
}

void FullImageViewerModel::open(qint64 chatId, const QVariantList &messageIds, int index, const QVariantList &images)
{
    QList<Image> list;
    // The message ids set the length. An entry missing from images gives file id 0 and an empty
    // thumbnail, and mergeAround() can fill in the file later.
    for (qsizetype i = 0; i < messageIds.size(); ++i) {
        const QVariantMap image = images.value(i).toMap();
        list << Image{messageIds.at(i).toLongLong(), image.value(QStringLiteral("fileId")).toLongLong(),
                      image.value(QStringLiteral("miniThumbnail")).toByteArray()};
    }
    open(chatId, list, index);
}

QCoro::Task<> FullImageViewerModel::loadPhotos(qint64 fromId, int offset, int limit, Reach reach, quint64 generation)
{
    // The model may be destroyed while the search is suspended, so this has to be checked before
    // any member is touched after the co_await.
    QPointer<FullImageViewerModel> self(this);
    TdClient *td = client();
    // Remembered so that an answer arriving after a change of the active client is not merged into
    // the pages.
    const int clientId = td->activeClientId();
    // A negative offset brings newer photos before the one asked from, then older ones.
    const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("searchChatMessages")},
                              {QStringLiteral("chat_id"), m_chatId},
                              {QStringLiteral("query"), QString()},
                              {QStringLiteral("sender_id"), QJsonValue::Null},
                              {QStringLiteral("from_message_id"), fromId},
                              {QStringLiteral("offset"), offset},
                              {QStringLiteral("limit"), limit},
                              {QStringLiteral("filter"),
                               QJsonObject{{QStringLiteral("@type"), QStringLiteral("searchMessagesFilterPhoto")}}}};
    QList<Image> found;
    bool answered = false;
    try {
        // A failure or timeout arrives as an exception and is caught below, leaving answered
        // false.
        const QJsonObject answer = co_await td->queryToWithin(request, clientId, kSearchLimit);
        answered = true;
        for (const QJsonObject &m :
             TdJson::objects(answer, QLatin1StringView("messages")).value_or(QList<QJsonObject>())) {
            // Messages that do not parse or carry no image are skipped, so found can be shorter
            // than the answer.
            const ChatMessagePtr message = TDParse::message(m);
            if (message && message->isPhoto() && message->image)
                found << Image{message->id, message->image->id, message->image->miniThumb.value_or(QByteArray())};
        }
    } catch (const std::exception &error) {
        qCInfo(lcImageViewer) << "the chat's photos did not load:" << error.what();
    }
    // After close() or another open() the answer is dropped without touching m_loading, which may
    // by now belong to a newer search. The order matters: m_generation can be read only while the
    // model exists.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // The stored client pointer is used only after it proves to be the current one. Both edges are
    // then closed, whichever was asked, so paging stays off until the next open().
    if (!answered || self->client() != td || td->activeClientId() != clientId) {
        // A failed load is not tried again at that edge.
        m_olderDone = m_newerDone = true;
        emit photosLoaded();
        co_return;
    }
    // The return value counts new pages only, not photos that were already there.
    const int added = mergeAround(found);
    const auto count = [&](bool older) {
        return std::count_if(found.cbegin(), found.cend(), [&](const Image &image) {
            return older ? image.messageId < fromId : image.messageId > fromId;
        });
    };
    // The first search counts what was found on each side, since some of it may already be pages.
    // With a window of 20, an answer of 20 older and 5 newer photos leaves the older side open and
    // finishes the newer. A search at an edge can go by the added pages, as nothing lay beyond
    // that edge before.
    switch (reach) {
    case Reach::Around:
        m_olderDone = count(true) < m_window;
        m_newerDone = count(false) < m_window;
        break;
    case Reach::Older:
        m_olderDone = added < m_window;
        break;
    case Reach::Newer:
        m_newerDone = added < m_window;
        break;
    }
    emit photosLoaded();
    // Goes on if the current page is still at an unfinished edge. This comes to an end because
    // each round either adds pages beyond that edge or marks it finished.
    loadMoreAtTheEdge();
}

int FullImageViewerModel::mergeAround(const QList<Image> &found)
{
    // Pages come in message order, oldest first; the pages already there stay, each new
    // photo is inserted where its message belongs.
    QList<Image> sorted = found;
    std::sort(sorted.begin(), sorted.end(), [](const Image &a, const Image &b) { return a.messageId < b.messageId; });
    const int before = int(m_pages.size());
    for (const Image &image : std::as_const(sorted)) {
        // Gives the first page whose id is not smaller: either the same message or the place to
        // insert. For pages 10 and 30, the id 20 gives row 1.
        const auto at = std::lower_bound(m_pages.cbegin(), m_pages.cend(), image.messageId,
                                         [](const ImageViewerPage *page, qint64 id) { return page->messageId() < id; });
        const int row = int(at - m_pages.cbegin());
        if (at != m_pages.cend() && (*at)->messageId() == image.messageId) {
            // A page handed in without its file takes the one found.
            if ((*at)->fileId() == 0 && image.fileId != 0) {
                ImageViewerPage *old = m_pages.at(row);
                auto *page = new ImageViewerPage(image.messageId, image.fileId, image.miniThumbnail, this);
                adoptPage(page);
                m_pages[row] = page;
                // Deleted later rather than at once, because the view may still hold the old page
                // until it has handled the change.
                old->deleteLater();
                emit dataChanged(index(row), index(row), {PageRole, FileIdRole});
                // The index is the same, but currentPage() now returns another object, so users of
                // the current page have to read it again.
                if (row == m_index)
                    emit currentIndexChanged();
            }
            continue;
        }
        beginInsertRows({}, row, row);
        auto *page = new ImageViewerPage(image.messageId, image.fileId, image.miniThumbnail, this);
        adoptPage(page);
        m_pages.insert(row, page);
        endInsertRows();
        // Keeps the same photo current when one is inserted before it: with pages 10 and 30 and
        // index 0, inserting 5 moves the index to 1, while inserting 20 leaves it at 0.
        if (row <= m_index && before > 0)
            ++m_index;
    }
    // Replaced pages do not change the count, so an answer that only filled in files returns 0.
    const int added = int(m_pages.size()) - before;
    if (added == 0)
        return 0;
    emit countChanged();
    emit currentIndexChanged();
    emit counterChanged();
    return added;
}

void FullImageViewerModel::setCurrentIndex(int index)
{
    if (index < 0 || index >= int(m_pages.size()) || index == m_index)
        return;
    // Reset while the page is still current, so that its zoom signal passes the filter in
    // adoptPage().
    if (ImageViewerPage *previous = currentPage())
        previous->resetZoom();
    m_index = index;
    emit currentIndexChanged();
    emit counterChanged();
    // Takes over the new page's own state, as its earlier signals were ignored while it was not
    // current.
    setZoomed(currentPage()->zoomed());
    loadMoreAtTheEdge();
}

void FullImageViewerModel::goTo(int index)
{
    if (index < 0 || index >= int(m_pages.size()) || index == m_index)
        return;
    // Only asks the view to move; m_index changes when setCurrentIndex() is called.
    emit pageRequested(index, kPageMoveMs);
}

bool FullImageViewerModel::handleKey(int key)
{
    // Escape closes even a zoomed picture, so it comes before the zoom check.
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    // While zoomed, the arrows are reported as not handled and the caller may use them otherwise.
    if (m_zoomed)
        return false;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // At the first or last page goTo() ignores the step, yet the key still counts as handled.
        goTo(m_index + (key == Qt::Key_Left ? -1 : 1));
        return true;
    }
    return false;
}

void FullImageViewerModel::dragBy(double dy)
{
    // A NaN or infinite step would stay in the sum and spoil every later offset.
    if (m_zoomed || !std::isfinite(dy) || dy == 0)
        return;
    m_dragOffset += dy;
    emit dragChanged();
}

void FullImageViewerModel::endDrag()
{
    // The offset is kept when the drag closes the viewer, so the picture does not jump back; the
    // next open() resets it.
    if (std::abs(m_dragOffset) > kDismissDistance) {
        close();
        return;
    }
    if (m_dragOffset == 0)
        return;
    m_dragOffset = 0;
    emit dragChanged();
}

void FullImageViewerModel::close()
{
    // closed() is sent once per open(), even if Escape and a drag both end the viewer.
    if (m_closed)
        return;
    m_closed = true;
    // Makes a search still running drop its answer; the pages themselves stay until the next
    // open() or the model's end.
    ++m_generation;
    emit closed();
}

void FullImageViewerModel::saveCurrent()
{
    if (m_pages.isEmpty())
        return;
    const int i = std::clamp(m_index, 0, int(m_pages.size()) - 1);
    m_save->save(m_context, m_pages.at(i)->fileId());
}

void FullImageViewerModel::setZoomed(bool zoomed)
{
    // Signals on a real change only, so both the page's signal and setCurrentIndex() may call this
    // with the same value.
    if (zoomed == m_zoomed)
        return;
    m_zoomed = zoomed;
    emit zoomedChanged();
}
