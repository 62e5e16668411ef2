/*
 * Serves a list of media items in which one current row feeds the preview getters. Selecting,
 * removing, dropping and editing all end in currentMoved, which raises the generation counter and
 * signals that the preview and the edit button may have changed. Sending, closing and removing the
 * last item all go through finish, which lets only the first answer out. After that answer,
 * removals, drops and edited files are refused.
 */
#include "media_send_sheet.h"

#include "l10n/app_strings.h"
#include "local_image_provider.h"

#include <QFileInfo>

MediaSendSheetModel::MediaSendSheetModel(QList<MediaSendItem> items, QObject *parent)
    : QAbstractListModel(parent),
      m_items(std::move(items))
{}

// The list is flat: a valid parent is itself a row, and rows have no children.
int MediaSendSheetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant MediaSendSheetModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MediaSendItem &item = m_items.at(index.row());
    switch (role) {
    // This stays the path the item came with, since setEditedPath does not touch it. The source,
    // thumb and file name roles read sendPath(), which is why an edit announces just those three.
    case PathRole:
        return item.path;
    case SourceRole:
        return QUrl::fromLocalFile(item.sendPath());
    case ThumbRole:
        return LocalImageProvider::urlFor(item.sendPath());
    case KindRole:
        return kindName(item.kind);
    case FileNameRole:
        return LocalMedia::fileNameOf(item.sendPath());
    case CurrentRole:
        return index.row() == m_current;
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaSendSheetModel::roleNames() const
{
    return {{PathRole, "path"}, {SourceRole, "source"},     {ThumbRole, "thumb"},
            {KindRole, "kind"}, {FileNameRole, "fileName"}, {CurrentRole, "current"}};
}

QString MediaSendSheetModel::kindName(LocalMediaKind kind)
{
    // There is no default label, so a compiler that checks switches can point out a kind added
    // without a name. Documents and out-of-range values share the return below.
    switch (kind) {
    case LocalMediaKind::photo:
        return QStringLiteral("photo");
    case LocalMediaKind::video:
        return QStringLiteral("video");
    case LocalMediaKind::animation:
        return QStringLiteral("animation");
    case LocalMediaKind::document:
        break;
    }
    return QStringLiteral("document");
}

QString MediaSendSheetModel::title() const
{
    if (m_items.size() == 1)
        return AppStrings::t(QStringLiteral("composerSend"));
    return AppStrings::t(QStringLiteral("mediaSendSendCount"), {{QStringLiteral("value1"), QString::number(count())}});
}

QString MediaSendSheetModel::currentKind() const
{
    // m_current is 0 even for an empty list, so the emptiness check has to come before at(). The
    // other getters for the current item do the same.
    return m_items.isEmpty() ? QString() : kindName(m_items.at(m_current).kind);
}

QUrl MediaSendSheetModel::currentSource() const
{
    return m_items.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_items.at(m_current).sendPath());
}

QUrl MediaSendSheetModel::currentPreview() const
{
    return m_items.isEmpty() ? QUrl() : LocalImageProvider::urlFor(m_items.at(m_current).sendPath());
}

QString MediaSendSheetModel::currentFileName() const
{
    return m_items.isEmpty() ? QString() : LocalMedia::fileNameOf(m_items.at(m_current).sendPath());
}

QString MediaSendSheetModel::currentSizeText() const
{
    if (m_items.isEmpty())
        return {};
    // The size is read from disk on each call. A missing file or a folder gives an empty text
    // rather than a size of zero.
    const QFileInfo info(m_items.at(m_current).sendPath());
    return info.isFile() ? LocalMedia::formatByteSize(info.size()) : QString();
}

QString MediaSendSheetModel::qualityName() const
{
    return m_quality == MediaSendQuality::original ? QStringLiteral("original") : QStringLiteral("compressed");
}

bool MediaSendSheetModel::showsQuality() const
{
    return std::any_of(m_items.cbegin(), m_items.cend(), [](const MediaSendItem &item) {
        return item.kind == LocalMediaKind::photo || item.kind == LocalMediaKind::video;
    });
}

bool MediaSendSheetModel::canEditCurrent() const
{
    return !m_sendAsFile && !m_items.isEmpty() && m_items.at(m_current).kind == LocalMediaKind::photo;
}

void MediaSendSheetModel::setCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    emit captionChanged();
}

void MediaSendSheetModel::setDragging(bool on)
{
    if (m_dragging == on)
        return;
    m_dragging = on;
    emit draggingChanged();
}

void MediaSendSheetModel::currentMoved()
{
    // Raised before the signals, so a handler that reads previewGeneration already gets the new
    // value.
    ++m_generation;
    emit currentChanged();
    // canEditCurrent depends on the current item's kind but notifies through choiceChanged, so
    // moving from a photo to a video has to raise this signal too.
    emit choiceChanged();
}

void MediaSendSheetModel::select(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    const int old = m_current;
    m_current = index;
    // The parameter hides QAbstractListModel::index(), hence this->. Both rows are announced
    // because CurrentRole flips on each.
    emit dataChanged(this->index(old), this->index(old), {CurrentRole});
    emit dataChanged(this->index(index), this->index(index), {CurrentRole});
    currentMoved();
}

void MediaSendSheetModel::removeAt(int index)
{
    if (m_finished || index < 0 || index >= count())
        return;
    // The last item is not taken out: the sheet closes instead, so m_current still points at a row
    // for bindings that read it afterwards.
    if (m_items.size() == 1) {
        finish(std::nullopt);
        return;
    }
    beginRemoveRows({}, index, index);
    m_items.removeAt(index);
    endRemoveRows();
    // The index stays where it was, so removing an earlier item shows the next one.
    m_current = std::min(m_current, count() - 1);
    // With three items and m_current at 2, removing any row leaves two, and the clamp makes
    // m_current 1. In other cases the number stays but may now mean another item, so the row is
    // announced again.
    emit dataChanged(this->index(m_current), this->index(m_current), {CurrentRole});
    emit itemsChanged();
    currentMoved();
}

void MediaSendSheetModel::selectCompressed()
{
    // Both fields are compared, because coming back from file mode must signal even when the
    // quality was already compressed.
    if (!m_sendAsFile && m_quality == MediaSendQuality::compressed)
        return;
    m_sendAsFile = false;
    m_quality = MediaSendQuality::compressed;
    emit choiceChanged();
}

void MediaSendSheetModel::selectOriginal()
{
    if (!m_sendAsFile && m_quality == MediaSendQuality::original)
        return;
    m_sendAsFile = false;
    m_quality = MediaSendQuality::original;
    emit choiceChanged();
}

void MediaSendSheetModel::selectSendAsFile()
{
    if (m_sendAsFile)
        return;
    // The quality is left as it was; the bundle carries both values.
    m_sendAsFile = true;
    emit choiceChanged();
}

int MediaSendSheetModel::appendDroppedUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return appendDroppedPaths(paths);
}

int MediaSendSheetModel::appendDroppedPaths(const QStringList &paths)
{
    if (m_finished)
        return 0;
    QStringList fresh;
    for (const QString &path : paths) {
        // Compared with the original path, not sendPath(), so a file that was edited here still
        // counts as known when it is dropped again.
        const bool known = std::any_of(m_items.cbegin(), m_items.cend(),
                                       [&](const MediaSendItem &item) { return item.path == path.trimmed(); });
        if (!known && !fresh.contains(path.trimmed()))
            fresh.append(path);
    }
    // Dropped paths go through the same checks as any other: no folders, nothing missing.
    const LocalMedia::Collected collected = LocalMedia::collect(fresh, false);
    if (!collected.skipped.isEmpty())
        emit dropSkipped(collected.skipped);
    // The drop ends the drag even when no file was accepted, so this comes before the early
    // return.
    setDragging(false);
    if (collected.items.isEmpty())
        return 0;
    const int first = count();
    // The range is inclusive: three files added to two items announce rows 2 to 4. An empty batch
    // would put the last row before the first, hence the return above.
    beginInsertRows({}, first, first + int(collected.items.size()) - 1);
    m_items.append(collected.items);
    endInsertRows();
    emit itemsChanged();
    const int old = m_current;
    // The preview jumps to the last added file. The old row number still holds because rows were
    // only appended.
    m_current = count() - 1;
    emit dataChanged(index(old), index(old), {CurrentRole});
    emit dataChanged(index(m_current), index(m_current), {CurrentRole});
    currentMoved();
    return int(collected.items.size());
}

void MediaSendSheetModel::setEditedPath(const QString &path)
{
    // The path goes to whichever item is current now, so the selection must not move between
    // editRequested and this call. canEditCurrent also turns it away on an empty list or in file
    // mode.
    if (m_finished || path.isEmpty() || !canEditCurrent())
        return;
    m_items[m_current].editedPath = path;
    emit dataChanged(index(m_current), index(m_current), {SourceRole, ThumbRole, FileNameRole});
    // The row is the same but the file behind it is not, so the preview has to reload as if the
    // selection had moved.
    currentMoved();
}

void MediaSendSheetModel::editCurrent()
{
    if (canEditCurrent())
        emit editRequested(m_items.at(m_current).sendPath());
}

void MediaSendSheetModel::send()
{
    if (m_items.isEmpty())
        return;
    finish(MediaSendBundle{m_items, m_caption.trimmed(), m_sendAsFile, m_quality});
}

void MediaSendSheetModel::close() { finish(std::nullopt); }

bool MediaSendSheetModel::handleCaptionKey(int key, int modifiers)
{
    // Enter on the number pad arrives with KeypadModifier set, which would fail the exact
    // comparison below. Other additions, such as Shift, do fail it, and the key is left to the
    // field.
    const auto mods = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        send();
        return true;
    }
    return false;
}

void MediaSendSheetModel::finish(std::optional<MediaSendBundle> bundle)
{
    if (m_finished)
        return;
    // Set before the signal, so a handler that calls close() or send() in turn returns at once
    // instead of answering twice.
    m_finished = true;
    ++m_generation;
    emit finished(bundle);
}
