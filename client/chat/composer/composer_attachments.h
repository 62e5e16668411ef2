#pragma once

#include "list_composer_model.h"
#include "local_media.h"
#include "media_send_sheet.h"
#include "platform/notify_diff.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ComposerViewModel;

// The system's pickers. Each answers the picked paths, empty when cancelled, and throws
// when the picker cannot be shown. Tests answer them.
class ComposerPickers {
public:
    virtual ~ComposerPickers() = default;
    // Photos and videos: several, or one image.
    virtual QCoro::Task<QStringList> pickMedia(bool several) = 0;
    virtual QCoro::Task<QStringList> pickFiles() = 0;
    // One audio file, filtered to audio extensions or not.
    virtual QCoro::Task<QString> pickAudio(bool filtered) = 0;
};

// File dialogs of the desktop (the portal's where the platform theme uses one).
class DialogComposerPickers : public ComposerPickers {
public:
    QCoro::Task<QStringList> pickMedia(bool several) override;
    QCoro::Task<QStringList> pickFiles() override;
    QCoro::Task<QString> pickAudio(bool filtered) override;
};

// Everything of the composer that brings content in from outside the field: the icon strip
// and the function panel's tiles, the pickers behind them, pasting files and images from the
// clipboard, files dropped on the conversation, the media send sheet, the poll and checklist
// pages and a bot chat's menu. Panels of other parts of the composer (voice, location, rich
// text, calls, audio search) open as feature requests: featurePanel names the one asked for.
class ComposerAttachments : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the composer")
    // The open media send sheet, or null.
    Q_PROPERTY(MediaSendSheetModel *mediaSheet READ mediaSheet NOTIFY mediaSheetChanged)
    // The open poll or checklist page, or null.
    Q_PROPERTY(ListComposerModel *listComposer READ listComposer NOTIFY listComposerChanged)
    // The function panel's tiles: {id, label, glyph, icon}; icon names a glyph of the app's icon set.
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
    // The icon strip: {id, tooltip, glyph, icon, highlighted}; follows the open panel.
    Q_PROPERTY(QVariantList icons READ icons NOTIFY iconsChanged)
    // The feature asked for last that nothing else has opened yet ("" when none).
    Q_PROPERTY(QString featurePanel READ featurePanel NOTIFY featurePanelChanged)
    // The bot menu button shows (a bot chat with commands or a web app).
    Q_PROPERTY(bool hasBotMenu READ hasBotMenu NOTIFY botMenuChanged)
    // The bot menu sheet: rows {kind ("webApp" or "command"), title, subtitle}; empty when shut.
    Q_PROPERTY(QVariantList botMenuRows READ botMenuRows NOTIFY botMenuChanged)
    // Photos are being prepared for sending.
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)

public:
    explicit ComposerAttachments(ComposerViewModel *composer);
    ~ComposerAttachments() override;

    MediaSendSheetModel *mediaSheet() const { return m_sheet; }
    ListComposerModel *listComposer() const { return m_list; }
    QVariantList tiles() const;
    QVariantList icons() const;
    QString featurePanel() const { return m_featurePanel; }
    bool hasBotMenu() const;
    QVariantList botMenuRows() const { return m_botMenuRows; }
    bool preparing() const { return m_preparing > 0; }

    // Tests answer the pickers; the default shows the desktop's file dialogs.
    void setPickers(ComposerPickers *pickers) { m_pickers = pickers; }

    // Local paths into the send sheet (appended to it when one is open). Empty, missing,
    // folder and empty-file paths are left out with a toast.
    Q_INVOKABLE void sendLocalMediaPaths(const QStringList &paths, bool treatUnknownAsPhoto = false);
    // An icon of the strip / a tile of the function panel, by id.
    Q_INVOKABLE void pressIcon(const QString &id);
    Q_INVOKABLE void pressTile(const QString &id);
    Q_INVOKABLE void closeFeature();
    // Ctrl+V in the field: media from the clipboard, else its text at the selection.
    Q_INVOKABLE void pasteShortcut();
    // Content inserted by an input method: an image with its bytes goes to the sheet.
    Q_INVOKABLE void insertContent(const QString &mimeType, const QByteArray &bytes);
    Q_INVOKABLE void showBotMenu();
    Q_INVOKABLE void chooseBotMenuRow(int index);
    Q_INVOKABLE void closeBotMenu();

    // Coroutines behind the invokables, for tests to await.
    QCoro::Task<> openLocalMedia(QStringList paths, bool treatUnknownAsPhoto);
    QCoro::Task<bool> pasteMedia();
    QCoro::Task<> pastePressed();
    QCoro::Task<> pickPhotos();
    QCoro::Task<> takePhoto();
    QCoro::Task<> pickFile();
    QCoro::Task<> pickLocalAudio();
    QCoro::Task<> sendBundle(MediaSendBundle bundle);

signals:
    void mediaSheetChanged();
    void listComposerChanged();
    void iconsChanged();
    void featurePanelChanged();
    void botMenuChanged();
    void preparingChanged();
    // A panel or page that another part of the app opens: "voice", "location", "richText",
    // "audioSearch", "voiceCall", "videoCall". featurePanel holds it until it is handled.
    void featureRequested(const QString &id);
    // The audio tile: the conversation opens the audio search, whose local file button comes
    // back to pickLocalAudio.
    void audioSearchRequested();

private:
    bool barShown() const;
    // The target's changes, passed on when the bot menu moved.
    void followTarget();
    void openFeature(const QString &id);
    void pickFailed(const QString &labelKey);
    void toast(const QString &key, const QString &value = {});
    void openListComposer(ListComposerModel::Kind kind);
    void onSheetFinished(const std::optional<MediaSendBundle> &bundle);
    void openBotWebApp();
    QCoro::Task<bool> sendImageBytes(QByteArray bytes, QString mimeType);
    ComposerPickers &pickers();

    ComposerViewModel *m_composer;
    NotifyDiff m_botMenuDiff{staticMetaObject, QMetaMethod::fromSignal(&ComposerAttachments::botMenuChanged)};
    QPointer<MediaSendSheetModel> m_sheet;
    QPointer<ListComposerModel> m_list;
    ComposerPickers *m_pickers = nullptr;
    DialogComposerPickers m_dialogPickers;
    QString m_featurePanel;
    QVariantList m_botMenuRows;
    int m_preparing = 0;
};
