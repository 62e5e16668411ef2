/*
 * Runs the attachment side of the composer: its icons and tiles, file picking, pasting, the poll
 * and checklist page and the bot menu. Picked and pasted media meet in openLocalMedia(), which
 * opens the send sheet or adds to the open one; when the sheet ends, onSheetFinished() passes its
 * bundle to sendBundle(), which prepares the files and gives them to the current target. The
 * target belongs to the composer and may change or be null, so it is looked up again at the moment
 * of use. Coroutines such as sendBundle() hold a QPointer to this object and test it after a wait,
 * because the composer may be destroyed meanwhile.
 */
#include "composer_attachments.h"

#include "composer_temp_files.h"
#include "composer_view_model.h"
#include "l10n/app_strings.h"
#include "platform/method_channel.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcAttachments, "vesk.composer.attachments")

namespace {

const QString kClipboardChannel = QStringLiteral("vesk/clipboard");
// The public link host of the service: such menu addresses open as links, not mini apps.
const QString kPublicLinkHost = QStringLiteral("t.me/");

QString t(const QString &key, const QString &value = {})
{
    // An empty value means the plain string; otherwise the value fills the placeholder "value1".
    return value.isEmpty() ? AppStrings::t(key) : AppStrings::t(key, {{QStringLiteral("value1"), value}});
}

// A few names for a toast; the rest as "…".
QString someNames(const QStringList &paths)
{
    QStringList names;
    // A path without a file name part is shown whole, so the toast has no empty entry.
    for (const QString &path : paths.mid(0, 3))
        names.append(LocalMedia::fileNameOf(path).isEmpty() ? path : LocalMedia::fileNameOf(path));
    // Five paths give three names followed by ", …".
    return names.join(QStringLiteral(", ")) + (paths.size() > 3 ? QStringLiteral(", …") : QString());
}

QVariantMap entry(const QString &id, const QString &label, const QString &glyph, const QString &iconName)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("glyph"), glyph},
            {QStringLiteral("icon"), iconName}};
}

// Runs a file dialog without blocking and answers the chosen files.
QCoro::Task<QStringList> runDialog(QFileDialog::FileMode mode, QString title, QStringList filters)
{
    // The dialog has no parent, so this coroutine has to delete it.
    auto *dialog = new QFileDialog(nullptr, title);
    // The dialog must outlive its own closing, because selectedFiles() is read after finished().
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(mode);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    // open() returns at once; the coroutine sleeps here while the event loop goes on, so the
    // dialog may have been destroyed by the time it wakes. The guard tells.
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard)
        co_return {};
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    // Deleted later and not at once, since the coroutine may still be running inside the dialog's
    // finished() signal.
    dialog->deleteLater();
    co_return files;
}

} // namespace

QCoro::Task<QStringList> DialogComposerPickers::pickMedia(bool several)
{
    const QString images = QStringLiteral("*.png *.jpg *.jpeg *.webp *.heic *.heif *.bmp *.tif *.tiff *.gif");
    const QString videos = QStringLiteral("*.mp4 *.mov *.m4v *.webm *.mkv");
    // Several photos and videos, or one image.
    const QStringList filters{several ? QStringLiteral("(%1 %2)").arg(images, videos)
                                      : QStringLiteral("(%1)").arg(images)};
    const QFileDialog::FileMode mode = several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile;
    co_return co_await runDialog(mode, t(QStringLiteral("composerImage")), filters);
}

QCoro::Task<QStringList> DialogComposerPickers::pickFiles()
{
    co_return co_await runDialog(QFileDialog::ExistingFiles, t(QStringLiteral("topicPostContentFile")), QStringList());
}

QCoro::Task<QString> DialogComposerPickers::pickAudio(bool filtered)
{
    const QStringList filters
        = filtered ? QStringList{QStringLiteral("(*.mp3 *.m4a *.aac *.flac *.wav *.ogg *.opus *.amr)")} : QStringList();
    const QStringList files
        = co_await runDialog(QFileDialog::ExistingFile, t(QStringLiteral("composerAudio")), filters);
    // Gives an empty string when the dialog was cancelled, which pickLocalAudio() takes as nothing
    // chosen.
    co_return files.value(0);
}

void ComposerAttachments::followTarget()
{
    // The target's changed() signal does not say what changed, so the menu signal goes out only
    // when m_botMenuDiff reports a difference.
    if (m_botMenuDiff.moved(*this))
        emit botMenuChanged();
}

// The composer is also the QObject parent, so m_composer stays valid for the life of this object.
ComposerAttachments::ComposerAttachments(ComposerViewModel *composer) : QObject(composer), m_composer(composer)
{
    connect(composer, &ComposerViewModel::panelChanged, this, &ComposerAttachments::iconsChanged);
    connect(composer, &ComposerViewModel::targetChanged, this, [this] {
        // Earlier targets are not disconnected. The unique connection keeps a target that comes
        // back from being followed twice.
        if (ComposerTarget *target = m_composer->target())
            connect(target, &ComposerTarget::changed, this, &ComposerAttachments::followTarget, Qt::UniqueConnection);
        emit botMenuChanged();
        // The result is not needed, as the signal has just been sent. The call brings
        // m_botMenuDiff up to the new target, so that followTarget() compares with the right
        // state.
        m_botMenuDiff.moved(*this);
    });
    // exchange() gives the old value, so the first composer of the process sweeps the temporary
    // files and later ones don't.
    static bool swept = false;
    if (!std::exchange(swept, true))
        ComposerTempFiles::sweep();
}

// The sheet is a child and is deleted by the QObject base destructor, when the members of this
// class are already gone. Disconnecting first keeps its signals from arriving then.
ComposerAttachments::~ComposerAttachments()
{
    if (m_sheet)
        m_sheet->disconnect(this);
}

// Pickers that were set from outside take precedence over the file dialogs.
ComposerPickers &ComposerAttachments::pickers() { return m_pickers ? *m_pickers : m_dialogPickers; }

bool ComposerAttachments::barShown() const { return m_composer->target() != nullptr; }

void ComposerAttachments::toast(const QString &key, const QString &value) { m_composer->showToast(t(key, value)); }

// The ids are the ones pressTile() compares with. A new tile needs a branch there too, since an
// unknown id does nothing but close the panel.
QVariantList ComposerAttachments::tiles() const
{
    return {
        entry(QStringLiteral("voiceCall"), t(QStringLiteral("composerVoiceCall")), QStringLiteral("📞"),
              QStringLiteral("phone")),
        entry(QStringLiteral("videoCall"), t(QStringLiteral("composerVideoCall")), QStringLiteral("📹"),
              QStringLiteral("video")),
        entry(QStringLiteral("location"), t(QStringLiteral("composerLocation")), QStringLiteral("📍"),
              QStringLiteral("pin")),
        entry(QStringLiteral("file"), t(QStringLiteral("topicPostContentFile")), QStringLiteral("📄"),
              QStringLiteral("file")),
        entry(QStringLiteral("poll"), t(QStringLiteral("composerPoll")), QStringLiteral("📊"), QStringLiteral("poll")),
        entry(QStringLiteral("audio"), t(QStringLiteral("composerAudio")), QStringLiteral("🎵"),
              QStringLiteral("music")),
        entry(QStringLiteral("richText"), t(QStringLiteral("composerRichText")), QStringLiteral("📝"),
              QStringLiteral("pencil")),
        entry(QStringLiteral("checklist"), t(QStringLiteral("composerChecklist")), QStringLiteral("☑"),
              QStringLiteral("boxChecked"))};
}

QVariantList ComposerAttachments::icons() const
{
    const QString panel = m_composer->panel();
    auto icon = [](const QString &id, const QString &tooltip, const QString &glyph, const QString &iconName, bool on) {
        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("tooltip"), tooltip},
                           {QStringLiteral("glyph"), glyph},
                           {QStringLiteral("icon"), iconName},
                           {QStringLiteral("highlighted"), on}};
    };
    // While a panel is open the last icon is a cross, but it is highlighted for the function panel
    // alone. With the emoji panel open, the emoji icon is highlighted and the last one is a plain
    // cross.
    const bool anyOpen = panel != u"none";
    return {icon(QStringLiteral("voice"), t(QStringLiteral("composerHoldToTalk")), QStringLiteral("🎤"),
                 QStringLiteral("mic"), panel == u"voice"),
            icon(QStringLiteral("photos"), t(QStringLiteral("composerImage")), QStringLiteral("🖼"),
                 QStringLiteral("image"), false),
            icon(QStringLiteral("camera"), t(QStringLiteral("composerCamera")), QStringLiteral("📷"),
                 QStringLiteral("camera"), false),
            icon(QStringLiteral("sticker"), t(QStringLiteral("composerStickers")), QStringLiteral("🗂"),
                 QStringLiteral("sticker"), panel == u"sticker"),
            icon(QStringLiteral("emoji"), t(QStringLiteral("composerEmoji")), QStringLiteral("🙂"),
                 QStringLiteral("smile"), panel == u"emoji"),
            icon(QStringLiteral("more"),
                 t(anyOpen ? QStringLiteral("composerClosePanel") : QStringLiteral("composerMore")),
                 anyOpen ? QStringLiteral("✕") : QStringLiteral("+"),
                 anyOpen ? QStringLiteral("close") : QStringLiteral("plus"), panel == u"function")};
}

void ComposerAttachments::pressIcon(const QString &id)
{
    if (id == u"voice" || id == u"sticker" || id == u"emoji") {
        m_composer->togglePanel(id);
    } else if (id == u"photos") {
        pickPhotos();
    } else if (id == u"camera") {
        takePhoto();
    } else if (id == u"more") {
        // The cross closes whatever panel is open; the plus opens the function panel.
        m_composer->setPanel(m_composer->panel() == u"none" ? QStringLiteral("function") : QStringLiteral("none"));
    }
}

void ComposerAttachments::pressTile(const QString &id)
{
    m_composer->setPanel(QStringLiteral("none"));
    if (id == u"file") {
        pickFile();
    } else if (id == u"poll") {
        openListComposer(ListComposerModel::Kind::poll);
    } else if (id == u"checklist") {
        openListComposer(ListComposerModel::Kind::checklist);
    } else if (id == u"audio") {
        // The audio search page opens over the conversation; it offers the local pick.
        emit audioSearchRequested();
    } else if (id == u"voiceCall" || id == u"videoCall") {
        // The target gets the first chance to start a call; the feature page opens when there is
        // no target or it declines.
        if (!m_composer->target() || !m_composer->target()->startCall(id == u"videoCall"))
            openFeature(id);
    } else if (id == u"location" || id == u"richText") {
        openFeature(id);
    }
}

// The panel signal marks a change of state, while the request is sent on every press, so pressing
// the tile of the current feature asks for it again.
void ComposerAttachments::openFeature(const QString &id)
{
    if (m_featurePanel != id) {
        m_featurePanel = id;
        emit featurePanelChanged();
    }
    emit featureRequested(id);
}

void ComposerAttachments::closeFeature()
{
    // The voice panel belongs to the composer and not to m_featurePanel, so it is closed
    // separately and before the early return.
    if (m_composer->panel() == u"voice")
        m_composer->setPanel(QStringLiteral("none"));
    if (m_featurePanel.isEmpty())
        return;
    m_featurePanel.clear();
    emit featurePanelChanged();
}

// The label is a string key as well: it is translated first and then put into the message.
void ComposerAttachments::pickFailed(const QString &labelKey)
{
    m_composer->setPanel(QStringLiteral("none"));
    toast(QStringLiteral("composerOpenAttachmentFailed"), t(labelKey));
}

// Callers such as pressIcon() don't wait for the task, so a failure has to be handled here: it is
// logged and, if this object still exists, shown to the user.
QCoro::Task<> ComposerAttachments::pickPhotos()
{
    QPointer<ComposerAttachments> self(this);
    try {
        const QStringList paths = co_await pickers().pickMedia(true);
        // The dialog may have been open for long. self is tested first because barShown() reads
        // members.
        if (self && barShown() && !paths.isEmpty())
            co_await openLocalMedia(paths, true);
    } catch (const std::exception &e) {
        qCWarning(lcAttachments) << "photo picker:" << e.what();
        if (self)
            pickFailed(QStringLiteral("composerImage"));
    }
}

QCoro::Task<> ComposerAttachments::takePhoto()
{
    QPointer<ComposerAttachments> self(this);
    try {
        const QStringList paths = co_await pickers().pickMedia(false);
        // One image at most, even if other pickers answer with more.
        if (self && barShown() && !paths.isEmpty())
            co_await openLocalMedia(paths.mid(0, 1), false);
    } catch (const std::exception &e) {
        qCWarning(lcAttachments) << "image picker:" << e.what();
        if (self)
            pickFailed(QStringLiteral("composerImage"));
    }
}

QCoro::Task<> ComposerAttachments::pickFile()
{
    QPointer<ComposerAttachments> self(this);
    try {
        const QStringList paths = co_await pickers().pickFiles();
        if (self && barShown() && !paths.isEmpty())
            co_await openLocalMedia(paths, false);
    } catch (const std::exception &e) {
        qCWarning(lcAttachments) << "file picker:" << e.what();
        if (self)
            pickFailed(QStringLiteral("topicPostContentFile"));
    }
}

// Asks first with the audio filter and, if nothing was chosen, a second time with all files shown,
// for audio with an unlisted extension.
QCoro::Task<> ComposerAttachments::pickLocalAudio()
{
    QPointer<ComposerAttachments> self(this);
    try {
        QString path = co_await pickers().pickAudio(true);
        if (!self)
            co_return;
        if (path.isEmpty())
            path = co_await pickers().pickAudio(false);
        if (!self || path.isEmpty() || !barShown())
            co_return;
        const QFileInfo info(path);
        // A missing or empty file is named in a toast and not sent.
        if (!info.isFile() || info.size() == 0) {
            toast(QStringLiteral("mediaSendFilesSkipped"), someNames({path}));
            co_return;
        }
        // barShown() was checked above with no wait in between, so the target is not null here.
        m_composer->target()->sendAudio(path);
    } catch (const std::exception &e) {
        qCWarning(lcAttachments) << "audio picker:" << e.what();
        if (self)
            pickFailed(QStringLiteral("composerAudio"));
    }
}

// Starts the task and returns without waiting. The coroutine has its own copy of the list, so the
// caller's may go away.
void ComposerAttachments::sendLocalMediaPaths(const QStringList &paths, bool treatUnknownAsPhoto)
{
    openLocalMedia(paths, treatUnknownAsPhoto);
}

// There is no wait inside, so the body runs to its end in one go and needs no guard of its own.
QCoro::Task<> ComposerAttachments::openLocalMedia(QStringList paths, bool treatUnknownAsPhoto)
{
    const LocalMedia::Collected collected = LocalMedia::collect(paths, treatUnknownAsPhoto);
    // Skipped files are reported before the checks below, so the user hears of them even when no
    // sheet opens.
    if (!collected.skipped.isEmpty())
        toast(QStringLiteral("mediaSendFilesSkipped"), someNames(collected.skipped));
    if (collected.items.isEmpty() || !barShown() || !m_composer->mayWrite())
        co_return;
    // There is one sheet at a time. With one already open the paths are added as if dropped on it,
    // and treatUnknownAsPhoto plays no part.
    if (m_sheet) {
        QStringList more;
        for (const MediaSendItem &item : collected.items)
            more.append(item.path);
        m_sheet->appendDroppedPaths(more);
        co_return;
    }
    m_sheet = new MediaSendSheetModel(collected.items, this);
    connect(m_sheet, &MediaSendSheetModel::finished, this, &ComposerAttachments::onSheetFinished);
    connect(m_sheet, &MediaSendSheetModel::dropSkipped, this,
            [this](const QStringList &skipped) { toast(QStringLiteral("mediaSendFilesSkipped"), someNames(skipped)); });
    emit mediaSheetChanged();
    co_return;
}

void ComposerAttachments::onSheetFinished(const std::optional<MediaSendBundle> &bundle)
{
    MediaSendSheetModel *sheet = m_sheet;
    // Cleared before the signal, so that whoever reacts to it already sees the sheet as closed and
    // could open a new one.
    m_sheet = nullptr;
    emit mediaSheetChanged();
    // The sheet is still emitting finished() at this point, so it must not be deleted directly.
    if (sheet)
        sheet->deleteLater();
    if (bundle) {
        sendBundle(*bundle);
        return;
    }
    // Nothing was sent: pasted files are not needed any more.
    if (sheet) {
        // An edited item can have two files, the original and the edited one, and both are let go.
        for (const MediaSendItem &item : sheet->items()) {
            ComposerTempFiles::release(item.path);
            ComposerTempFiles::release(item.editedPath);
        }
    }
}

// Takes the bundle by value because the coroutine goes on after the signal that brought it has
// returned.
QCoro::Task<> ComposerAttachments::sendBundle(MediaSendBundle bundle)
{
    QPointer<ComposerAttachments> self(this);
    // A counter and not a flag: a second sheet can be opened and sent while the first bundle is
    // still being prepared.
    ++m_preparing;
    emit preparingChanged();
    QStringList missing;
    QList<MediaSendItem> ready;
    // Works on a copy of the item, one after the other, so the ready items keep the order of the
    // sheet.
    for (MediaSendItem item : bundle.items) {
        // A file may have gone or been emptied while the sheet was open.
        const QFileInfo info(item.sendPath());
        if (!info.isFile() || info.size() == 0) {
            missing.append(item.sendPath());
            continue;
        }
        const QString prepared
            = co_await LocalMedia::prepareLocalMediaPath(item.sendPath(), item.kind, bundle.quality, bundle.asFiles);
        // The counter is left as it is because the object that held it is gone.
        if (!self)
            co_return;
        if (prepared != item.sendPath()) {
            // A pasted original is not needed once its compressed copy goes instead.
            ComposerTempFiles::release(item.sendPath());
            item.editedPath = prepared;
        }
        ready.append(item);
    }
    --m_preparing;
    emit preparingChanged();
    if (!missing.isEmpty())
        toast(QStringLiteral("mediaSendFilesMissing"), someNames(missing));
    // Preparing takes time, so the target and the right to write are checked again. Files that are
    // missing don't hold back the others; with none left nothing is sent.
    if (ready.isEmpty() || !m_composer->target() || !m_composer->mayWrite())
        co_return;
    bundle.items = ready;
    m_composer->target()->sendMediaBundle(bundle);
}

// The sheet works with paths, so the bytes go to a temporary file first. The answer says whether
// the paste was dealt with: false, when the file could not be written, lets pastePressed() try
// text instead.
QCoro::Task<bool> ComposerAttachments::sendImageBytes(QByteArray bytes, QString mimeType)
{
    const bool gif = LocalMedia::isGifMime(mimeType);
    const std::optional<QString> path
        = ComposerTempFiles::write(gif ? QStringLiteral("vesk-animation-") : QStringLiteral("vesk-paste-"),
                                   LocalMedia::extensionForImageMime(mimeType), bytes);
    if (!path)
        co_return false;
    // With no target nobody will use the file, so it is released at once. The answer is still
    // true, which keeps text from being pasted in its place.
    if (!barShown()) {
        ComposerTempFiles::release(*path);
        co_return true;
    }
    const QStringList paths{*path};
    co_await openLocalMedia(paths, !gif);
    co_return true;
}

// Tries files first and then image data. True means the clipboard was dealt with, and
// pastePressed() then leaves its text alone.
QCoro::Task<bool> ComposerAttachments::pasteMedia()
{
    QPointer<ComposerAttachments> self(this);
    const MethodChannel channel(kClipboardChannel);
    QStringList files;
    try {
        const QVariant answer = co_await channel.invokeMethod(QStringLiteral("readFiles"));
        for (const QVariant &v : answer.toList()) {
            // Entries of the answer that are not strings, or are empty, are passed over.
            if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
                files.append(v.toString());
        }
    } catch (const std::exception &e) {
        // Not an error for the user: the list stays empty and the image is tried next.
        qCDebug(lcAttachments) << "no files on the clipboard:" << e.what();
    }
    if (!self)
        co_return false;
    if (!files.isEmpty()) {
        // Counts as handled even if openLocalMedia() skips all the files.
        co_await openLocalMedia(files, false);
        co_return true;
    }
    try {
        const QVariant answer = co_await channel.invokeMethod(QStringLiteral("readImage"));
        // sendImageBytes() uses members right away, so this object must be known to exist before
        // going on.
        if (!self)
            co_return false;
        const QVariantMap map = answer.toMap();
        const QVariant data = map.value(QStringLiteral("data"));
        if (data.typeId() != QMetaType::QByteArray || data.toByteArray().isEmpty())
            co_return false;
        QString mime = map.value(QStringLiteral("mimeType")).toString();
        // Without a type the data is taken as PNG, so that a file extension can be chosen.
        if (mime.isEmpty())
            mime = QStringLiteral("image/png");
        co_return co_await sendImageBytes(data.toByteArray(), mime);
    } catch (const std::exception &e) {
        qCDebug(lcAttachments) << "no image on the clipboard:" << e.what();
    }
    co_return false;
}

// Starts the paste and drops the task, for callers that can't wait for a coroutine.
void ComposerAttachments::pasteShortcut() { pastePressed(); }

QCoro::Task<> ComposerAttachments::pastePressed()
{
    QPointer<ComposerAttachments> self(this);
    const bool handled = co_await pasteMedia();
    if (!self)
        co_return;
    if (!handled) {
        // Reached when there were neither files nor an image; the text goes in through the
        // controller like other input.
        const QString text = QGuiApplication::clipboard()->text();
        if (!text.isEmpty())
            m_composer->controller()->insertFormattedText(text);
    }
    // Sent whether media, text or nothing was pasted, so that typing can go on.
    emit m_composer->focusRequested();
}

void ComposerAttachments::insertContent(const QString &mimeType, const QByteArray &bytes)
{
    // The type is compared in lower case, so "IMAGE/PNG" passes as well.
    if (!mimeType.toLower().startsWith(u"image/"))
        return;
    // An image type without bytes means the picture could not be read; the user is told while the
    // bar is shown.
    if (bytes.isEmpty()) {
        if (barShown())
            toast(QStringLiteral("composerPastedImageReadFailed"));
        return;
    }
    sendImageBytes(bytes, mimeType);
}

void ComposerAttachments::openListComposer(ListComposerModel::Kind kind)
{
    // A second request is ignored while a page is open, so the page in progress and its entries
    // are kept.
    if (m_list)
        return;
    m_list = new ListComposerModel(kind, this);
    connect(m_list, &ListComposerModel::finished, this,
            [this, kind](bool ok, const QString &title, const QStringList &entries) {
                // Same order as in onSheetFinished(): forget the page, announce it, and delete it
                // later because it is still emitting.
                ListComposerModel *page = m_list;
                m_list = nullptr;
                emit listComposerChanged();
                if (page)
                    page->deleteLater();
                // Looked up when the page finishes, since the target may have changed since it
                // opened.
                ComposerTarget *target = m_composer->target();
                if (!ok || !target || title.isEmpty())
                    return;
                // A poll needs at least two entries and a checklist one: a title with a single
                // entry is sent as a checklist but not as a poll.
                if (kind == ListComposerModel::Kind::poll && entries.size() > 1)
                    target->sendPoll(title, entries);
                else if (kind == ListComposerModel::Kind::checklist && !entries.isEmpty())
                    target->sendChecklist(title, entries);
            });
    emit listComposerChanged();
}

bool ComposerAttachments::hasBotMenu() const
{
    return m_composer->target() && !m_composer->target()->botMenu().isEmpty();
}

void ComposerAttachments::showBotMenu()
{
    ComposerTarget *target = m_composer->target();
    if (!target)
        return;
    const ComposerBotMenu &menu = target->botMenu();
    // With a web app and no commands there is nothing to choose from, so the app opens without a
    // list.
    if (menu.isWebApp && menu.commands.isEmpty()) {
        openBotWebApp();
        return;
    }
    QVariantList rows;
    if (menu.isWebApp)
        rows.append(QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("webApp")},
            {QStringLiteral("title"), menu.text.isEmpty() ? t(QStringLiteral("composerOpenMenu")) : menu.text},
            {QStringLiteral("subtitle"), menu.url}});
    // The slash belongs to the title because chooseBotMenuRow() sends the title as the command:
    // "start" is shown and sent as "/start".
    for (const auto &[command, description] : menu.commands)
        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("command")},
                                {QStringLiteral("title"), QString(u'/' + command)},
                                {QStringLiteral("subtitle"), description.trimmed()}});
    m_botMenuRows = rows;
    emit botMenuChanged();
}

void ComposerAttachments::closeBotMenu()
{
    // No signal when the menu is already closed.
    if (m_botMenuRows.isEmpty())
        return;
    m_botMenuRows.clear();
    emit botMenuChanged();
}

void ComposerAttachments::chooseBotMenuRow(int index)
{
    if (index < 0 || index >= m_botMenuRows.size())
        return;
    // The row is copied before closeBotMenu() empties the list it comes from.
    const QVariantMap row = m_botMenuRows.at(index).toMap();
    closeBotMenu();
    if (row.value(QStringLiteral("kind")).toString() == u"webApp")
        openBotWebApp();
    else if (m_composer->target())
        m_composer->target()->sendCommand(row.value(QStringLiteral("title")).toString());
}

void ComposerAttachments::openBotWebApp()
{
    ComposerTarget *target = m_composer->target();
    if (!target)
        return;
    const ComposerBotMenu &menu = target->botMenu();
    const QString url = menu.url.trimmed();
    if (url.isEmpty()) {
        toast(QStringLiteral("miniAppOpenFailed"));
        return;
    }
    // The lower-case form is for comparing alone; the link is opened as written, because the case
    // of its path or parameters can matter.
    const QString lower = url.toLower();
    if (lower.contains(kPublicLinkHost) || lower.startsWith(u"tg:")) {
        target->openLink(url);
        return;
    }
    // A mini app is opened for a user id of at least 1. Without one, or when the target declines,
    // the user gets the same message as for an empty address.
    if (target->peerUserId() < 1 || !target->openMiniApp(target->peerUserId(), menu.text, url))
        toast(QStringLiteral("miniAppOpenFailed"));
}
