/*
 * Runs one image save at a time and turns its outcome into a toast and a finished signal. save()
 * ignores calls while m_busy is set, run() awaits the injected saver, and toastFor() maps the
 * result: no value means saved, kCancelled gives no text, and other text goes into the failure
 * message.
 */
#include "image_save_action.h"

#include "components/toast.h"
#include "l10n/app_strings.h"

ImageSaveAction::ImageSaveAction(QObject *parent)
    : ImageSaveAction([](qint64 fileId) { return MediaSave::saveImageToDevice(fileId); }, parent)
{}

ImageSaveAction::ImageSaveAction(Saver saver, QObject *parent) : QObject(parent), m_saver(std::move(saver)) {}

QString ImageSaveAction::toastFor(const std::optional<QString> &result)
{
    if (!result)
        return AppStrings::t(QStringLiteral("chatImageSaved"));
    if (*result == MediaSave::kCancelled)
        return {};
    return AppStrings::t(QStringLiteral("chatImageSaveFailed"), {{QStringLiteral("value1"), *result}});
}

void ImageSaveAction::save(QQuickItem *context, qint64 fileId)
{
    // One save at a time: a second tap while the dialog is open does nothing.
    if (m_busy)
        return;
    [[maybe_unused]] QCoro::Task<> running = run(context, fileId);
}

QCoro::Task<> ImageSaveAction::run(QPointer<QQuickItem> context, qint64 fileId)
{
    // This object may be destroyed while the saver is awaited, so self is checked before a member
    // is touched again.
    QPointer<ImageSaveAction> self(this);
    m_busy = true;
    emit busyChanged();
    std::optional<QString> result;
    try {
        result = co_await m_saver(fileId);
    } catch (const std::exception &error) {
        // An exception becomes a failure result, so m_busy is still cleared and finished is still
        // emitted.
        result = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    m_busy = false;
    emit busyChanged();
    const QString text = toastFor(result);
    if (!text.isEmpty() && context && context->window())
        showToast(context, text);
    emit finished(result.value_or(QString()), text);
}
