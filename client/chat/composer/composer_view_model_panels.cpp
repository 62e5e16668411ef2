// The composer's voice panel, rich text sheet and location picker.
#include "composer_view_model.h"

#include "composer_attachments.h"

#include "l10n/app_strings.h"

#include <QGeoPositionInfoSource>
#include <QTimer>

void ComposerViewModel::connectPanels()
{
    // A finished voice message closes the panel through setPanel(), so the change takes the same
    // route as any other panel switch.
    connect(m_voicePanel, &VoiceRecorderPanel::sent, this, [this] { setPanel(QStringLiteral("none")); });
    connect(m_voicePanel, &VoiceRecorderPanel::toastRequested, this,
            [this](const QString &key) { prompts().toast(key); });
    // The function panel's location and rich text tiles open their pages here.
    connect(m_attachments, &ComposerAttachments::featureRequested, this, [this](const QString &id) {
        if (id == u"location") {
            m_attachments->closeFeature();
            openLocationAtDevicePosition();
        } else if (id == u"richText") {
            m_attachments->closeFeature();
            openRichTextComposer();
        }
    });
}

// The tap is ignored while a picker is open or a position request is still running, which a
// non-null m_positionSource marks.
void ComposerViewModel::openLocationAtDevicePosition()
{
    if (!m_target || m_locationPicker || m_positionSource)
        return;
    QGeoPositionInfoSource *source
        = m_positionFactory ? m_positionFactory(this) : QGeoPositionInfoSource::createDefaultSource(this);
    if (!source) {
        openLocationPicker(kDefaultLatitude, kDefaultLongitude);
        return;
    }
    m_positionSource = source;
    // Position, error and timer all end here, and the first to arrive wins. It clears
    // m_positionSource, so a later call finds that it differs from source and returns before a
    // second picker could open.
    auto finish = [this, source](std::optional<QGeoCoordinate> at) {
        if (m_positionSource != source)
            return;
        m_positionSource.clear();
        source->disconnect(this);
        source->stopUpdates();
        // Only a source parented to this object is deleted; one the factory gave another parent
        // stays with that owner. Deletion is deferred because this may run inside a signal of the
        // source itself.
        if (source->parent() == this)
            source->deleteLater();
        if (at)
            openLocationPicker(at->latitude(), at->longitude());
        else
            openLocationPicker(kDefaultLatitude, kDefaultLongitude);
    };
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, [finish](const QGeoPositionInfo &info) {
        // An update without a valid fix or coordinate counts as a failure and leads to the default
        // point.
        finish(info.isValid() && info.coordinate().isValid() ? std::optional(info.coordinate()) : std::nullopt);
    });
    connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [finish](QGeoPositionInfoSource::Error) { finish(std::nullopt); });
    // A source that never answers still lets the picker open.
    QTimer::singleShot(kPositionTimeoutMs + 1000, source, [finish] { finish(std::nullopt); });
    // Asked last, so an answer given during the call already finds its handlers connected. The
    // request's limit of 15000 ms ends before the 16000 ms timer, which leaves the source time to
    // report its own timeout.
    source->requestUpdate(kPositionTimeoutMs);
}

void ComposerViewModel::openRichTextComposer()
{
    if (!m_target || m_richTextComposer)
        return;
    // The edit target is taken when the sheet opens and travels with the result, so the text goes
    // to that message even if the target's edit state changes meanwhile.
    const ChatMessagePtr edit = m_target->editTarget();
    RichTextComposerModel::Options options;
    options.allowMedia = false;
    options.titleKey = edit ? QStringLiteral("chatEditMessageTitle") : QStringLiteral("composerRichTextMessageTitle");
    options.submitKey = edit ? QStringLiteral("messageActionEdit") : QStringLiteral("composerSend");
    // Custom emoji of the field go in as their fallback emoji, not as placeholder codes.
    auto *sheet = new RichTextComposerModel(m_controller->toFormatted().text, options, this);
    m_richTextComposer = sheet;
    connect(sheet, &RichTextComposerModel::finished, this,
            [this, edit](const RichTextComposerResult &result) { handleRichText(result, edit); });
    connect(sheet, &RichTextComposerModel::answered, this, [this, sheet] {
        // Clears the pointer only if it still names this sheet; the sheet is deleted either way,
        // after the running signal has returned.
        if (m_richTextComposer == sheet) {
            m_richTextComposer.clear();
            emit richTextComposerChanged();
        }
        sheet->deleteLater();
    });
    emit richTextComposerChanged();
}

// Both parameters are taken by value because the coroutine can suspend at the paid prompt, when
// references to the signal's arguments would no longer hold.
QCoro::Task<> ComposerViewModel::handleRichText(RichTextComposerResult result, ChatMessagePtr edit)
{
    if (!m_target)
        co_return;
    // Blank text passes only for an edit whose message supports caption editing; a blank new
    // message is dropped.
    if (isBlankText(result.text) && !(edit && edit->supportsCaptionEdit()))
        co_return;
    QPointer<ComposerViewModel> self(this);
    const FormattedTextPayload payload{result.text, result.entities};
    if (!edit) {
        if (m_target->paidMessageStarCount() > 0) {
            const bool yes = co_await confirmPaid(QStringLiteral("composerSend"));
            // The composer or its target may have gone while the prompt was open. self is tested
            // first, since m_target can't be read once the composer is destroyed.
            if (!self || !yes || !m_target)
                co_return;
        }
        m_target->sendFormatted(payload);
    } else {
        m_target->editMessageText(edit->id, payload);
    }
    // Reached only after the text was handed to the target, so declining the paid prompt leaves
    // the field as it was.
    clearField();
}

void ComposerViewModel::openLocationPicker(double latitude, double longitude)
{
    if (!m_target || m_locationPicker)
        return;
    auto *picker = new LocationPickerModel(this);
    picker->setTarget(m_target);
    m_locationPicker = picker;
    connect(picker, &LocationPickerModel::finished, this, [this, picker] {
        if (m_locationPicker == picker) {
            m_locationPicker.clear();
            emit locationPickerChanged();
        }
        picker->deleteLater();
    });
    // Started before the signal, so bindings that read locationPicker on the change get a picker
    // already set to its point.
    picker->start(latitude, longitude);
    emit locationPickerChanged();
}
