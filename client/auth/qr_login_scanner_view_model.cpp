/*
 * Carries a scanned link from the camera or an image file through a confirmation dialog to the
 * account client. A detection goes to handleCapture, which picks one text and starts confirmLink;
 * that coroutine stops the camera, asks, approves, and then either closes the screen or resumes
 * scanning. The busy flag holds off new detections and camera commands meanwhile. The closed flag
 * is final, and the coroutine checks it after each wait.
 */
#include "qr_login_scanner_view_model.h"

#include "components/client_context.h"
#include "platform/app_errors.h"
#include "tdlib/td_client.h"

#include <QPointer>

QrLoginScannerViewModel::QrLoginScannerViewModel(QObject *parent) : QObject(parent), m_scanner(new BarcodeScanner(this))
{
    connect(m_scanner, &BarcodeScanner::detected, this, &QrLoginScannerViewModel::handleCapture);
    connect(m_scanner, &BarcodeScanner::imageUnreadable, this, [this] {
        // Kept quiet while a link is being handled or after closing, so the toast does not cut
        // into the dialog or follow the screen out.
        if (!m_closed && !m_busy)
            prompts().toast(QStringLiteral("privacyLoginQrInvalid"));
    });
}

TdClient &QrLoginScannerViewModel::client() const
{
    // Given by the creator, else the client of the engine that made it.
    TdClient *own = m_client;
    return TdClient::given(own ? own : ClientContext::of(this));
}

void QrLoginScannerViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void QrLoginScannerViewModel::setBusy(bool value)
{
    if (value == m_busy)
        return;
    m_busy = value;
    emit busyChanged();
}

void QrLoginScannerViewModel::close(const QVariant &result)
{
    // The flag is never cleared, so closeRequested goes out at most once, with the first result
    // given.
    if (m_closed)
        return;
    m_closed = true;
    m_scanner->stop();
    emit closeRequested(result);
}

void QrLoginScannerViewModel::start()
{
    // While a link is being confirmed the camera has to stay stopped; confirmLink restarts it
    // itself once the link is dealt with.
    if (!m_closed && !m_busy)
        m_scanner->start();
}

void QrLoginScannerViewModel::switchCamera()
{
    if (!m_busy)
        m_scanner->switchCamera();
}

void QrLoginScannerViewModel::toggleTorch()
{
    if (!m_busy)
        m_scanner->toggleTorch();
}

void QrLoginScannerViewModel::scanImageFile(const QUrl &file)
{
    if (!m_busy && !m_closed) {
        // A file is the user's own choice: it may be asked about again.
        m_declined.reset();
        m_scanner->scanImageFile(file);
    }
}

void QrLoginScannerViewModel::closeByUser() { close(false); }

std::optional<QString> QrLoginScannerViewModel::scannedText(const BarcodeDetection &barcodes)
{
    for (const ScannedBarcode &barcode : barcodes) {
        // The display value stands in only for an absent raw value. A blank raw value moves on to
        // the next barcode, so a detection of a blank and then " abc " yields "abc".
        const std::optional<QString> value = barcode.rawValue ? barcode.rawValue : barcode.displayValue;
        if (!value)
            continue;
        const QString trimmed = value->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

void QrLoginScannerViewModel::handleCapture(const BarcodeDetection &barcodes)
{
    if (m_busy || m_closed)
        return;
    const std::optional<QString> link = scannedText(barcodes);
    // With nothing declined the comparison is false, so a link found then goes through.
    if (!link || link == m_declined)
        return;
    // The task runs at once up to its first wait, so busy is already set when this returns and a
    // second detection is turned away.
    confirmLink(*link);
}

// The link is taken by value because the caller's copy is gone once the coroutine first suspends.
QCoro::Task<> QrLoginScannerViewModel::confirmLink(QString link)
{
    QPointer<QrLoginScannerViewModel> self(this);
    setBusy(true);
    m_scanner->stop();
    // Approving signs another device in to this account: the user says yes first.
    ConfirmDialogOptions options;
    options.message = QStringLiteral("linkHandlerQrLoginWarning");
    options.confirmText = QStringLiteral("confirmOk");
    const bool confirmed = co_await prompts().confirm(QStringLiteral("loginQrCodeTitle"), options);
    // The screen may be destroyed or closed while the dialog is open. The pointer is tested first,
    // since reading m_closed needs a living object.
    if (!self || m_closed)
        co_return;
    if (!confirmed) {
        // Remembered before the camera restarts; otherwise the same code, still in view, would
        // bring the dialog straight back.
        m_declined = link;
        setBusy(false);
        m_scanner->start();
        co_return;
    }
    m_declined.reset();
    QString failureKey;
    try {
        co_await client().acceptLoginQrLink(link);
    } catch (const FormatError &) {
        // The handlers only note a message key: members may be used again only after the check
        // below.
        failureKey = QStringLiteral("privacyLoginQrInvalid");
    } catch (const std::exception &) {
        failureKey = QStringLiteral("privacyLoginQrAcceptFailed");
    }
    if (!self || m_closed)
        co_return;
    if (failureKey.isEmpty()) {
        prompts().toast(QStringLiteral("privacyLoginQrAccepted"));
        close(true);
        co_return;
    }
    prompts().toast(failureKey);
    // Nothing is marked as declined after a failure, so scanning the same link again asks again
    // and allows another try.
    setBusy(false);
    m_scanner->start();
}
