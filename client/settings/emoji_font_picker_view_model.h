#pragma once

#include "theme/emoji_font_manifest_entry.h"
#include "theme/theme_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The emoji-font page: the system font and the fonts of the emoji-font catalogue, each with
// its preview; a catalogue font is downloaded and becomes the emoji font of the whole app,
// one download at a time.
class EmojiFontPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // True until the catalogue answers.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The catalogue could not be read at all.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // It failed because no catalogue address is set: trying again cannot help.
    Q_PROPERTY(bool catalogUnset READ catalogUnset NOTIFY changed)
    // The system row, then one per font: {key, title, subtitle, preview, selected,
    // downloading, failed}; the system row alone when the catalogue failed.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit EmojiFontPickerViewModel(QObject *parent = nullptr);

    void setTheme(ThemeController *theme);

    bool loading() const { return !m_entries && !m_failed; }
    bool failed() const { return m_failed; }
    bool catalogUnset() const { return m_failed && m_unset; }
    QVariantList rows() const;

    // The licence and "Emoji " with the version, joined by " · ".
    static QString subtitle(const EmojiFontManifestEntry &entry);
    // The preview picture of a font key.
    static QString previewFor(const QString &key);

    Q_INVOKABLE void start();
    // Reads the catalogue again after it failed.
    Q_INVOKABLE void retry();
    // Row 0 is the system font.
    Q_INVOKABLE void choose(int row);

signals:
    void changed();

private:
    ThemeController *theme() const;
    QCoro::Task<> loadManifest();
    QCoro::Task<> install(EmojiFontManifestEntry entry);

    QPointer<ThemeController> m_theme;
    QMetaObject::Connection m_connection;
    std::optional<QList<EmojiFontManifestEntry>> m_entries;
    bool m_failed = false;
    bool m_unset = false;
    bool m_started = false;
    QString m_downloadingKey;
    QString m_failedKey;
};
