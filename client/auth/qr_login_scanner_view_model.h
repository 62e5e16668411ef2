#pragma once

#include "barcode_decoder.h"
#include "barcode_scanner.h"
#include "components/screen_prompts.h"

#include "tdlib/td_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The login QR scanner: a scanned login link of another device is shown to the user and,
// once confirmed, approved on the active account. One link at a time.
class QrLoginScannerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page whose window shows the dialogs and toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The camera scanner; made with the screen and released with it.
    Q_PROPERTY(BarcodeScanner *scanner READ scanner CONSTANT)
    // A scanned link is being confirmed.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit QrLoginScannerViewModel(QObject *parent = nullptr);

    // Test seams: the client (the shared one unless set) and the prompts. Not owned.
    void setClient(TdClient *client) { m_client = client; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    BarcodeScanner *scanner() const { return m_scanner; }
    bool busy() const { return m_busy; }
    bool isClosed() const { return m_closed; }

    // One detection of the camera or an image file.
    void handleCapture(const BarcodeDetection &barcodes);
    // The text a detection stands for: the first non-blank raw (else display) value.
    static std::optional<QString> scannedText(const BarcodeDetection &barcodes);

    // Starts the camera.
    Q_INVOKABLE void start();
    Q_INVOKABLE void switchCamera();
    Q_INVOKABLE void toggleTorch();
    Q_INVOKABLE void scanImageFile(const QUrl &file);
    // The close control: closes with false.
    Q_INVOKABLE void closeByUser();

signals:
    void pageChanged();
    void busyChanged();
    // The screen asks to close with the result (true after an approval, false by the
    // close control).
    void closeRequested(const QVariant &result);

private:
    TdClient &client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    void setBusy(bool value);
    void close(const QVariant &result);
    QCoro::Task<> confirmLink(QString link);

    QPointer<TdClient> m_client;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    BarcodeScanner *m_scanner;
    bool m_busy = false;
    bool m_closed = false;
    // The link the user just declined; its further detections are not asked about again.
    std::optional<QString> m_declined;
};
