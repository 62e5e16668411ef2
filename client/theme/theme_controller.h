#pragma once

#include "app_text_style.h"
#include "appearance_options.h"
#include "emoji_font_choice.h"
#include "emoji_font_manifest_entry.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

class EmojiFontCatalog;
class Preferences;

// The appearance and font settings of the app, each one entry of the preferences store:
// read once at creation, written on each change. Each property has its own change signal;
// changed() follows every change, for what is rebuilt from the whole theme (colours, text
// styles). The display settings of lists and conversations are in DisplaySettings.
class ThemeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Stored appearance mode.
    Q_PROPERTY(AppearanceMode::Value mode READ mode WRITE setMode NOTIFY modeChanged)
    // Whether the dark palette is in use (the mode, or the system's look for "system").
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    // Brand (accent) colour.
    Q_PROPERTY(QColor brandColor READ brandColor WRITE setBrandColor NOTIFY brandColorChanged)
    // Font of code spans and blocks.
    Q_PROPERTY(AppMonospaceFontChoice::Value monospaceFontChoice READ monospaceFontChoice WRITE setMonospaceFontChoice
                   NOTIFY monospaceFontChoiceChanged)
    // Family used while the code font is the custom one.
    Q_PROPERTY(QString customMonospaceFontFamily READ customMonospaceFontFamily WRITE setCustomMonospaceFontFamily
                   NOTIFY customMonospaceFontFamilyChanged)
    // Key of the emoji font.
    Q_PROPERTY(QString emojiFontChoice READ emojiFontChoice NOTIFY emojiFontChanged)
    // Label of the emoji font.
    Q_PROPERTY(QString emojiFontLabel READ emojiFontLabel NOTIFY emojiFontChanged)
    // Licence text of the emoji font; empty when none.
    Q_PROPERTY(QString emojiFontLicense READ emojiFontLicense NOTIFY emojiFontChanged)
    // Text fonts in order of preference.
    Q_PROPERTY(
        QStringList fontFallbackChain READ fontFallbackChain WRITE setFontFallbackChain NOTIFY fontFallbackChainChanged)
    // The installed families that interface text is drawn with, in order.
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies NOTIFY fontFamiliesChanged)
    // The installed families of code text, in order.
    Q_PROPERTY(QStringList codeFontFamilies READ codeFontFamilies NOTIFY codeFontChanged)
    // Counts the changes of the code font: a cheap dependency for text that embeds it.
    Q_PROPERTY(int codeFontRevision READ codeFontRevision NOTIFY codeFontChanged)
    // Short label of the text-font chain.
    Q_PROPERTY(QString effectiveFontChainLabel READ effectiveFontChainLabel NOTIFY fontFallbackChainChanged)
    // Label of the code font in use.
    Q_PROPERTY(QString effectiveMonospaceFontLabel READ effectiveMonospaceFontLabel NOTIFY codeFontChanged)
    // Text size factor, 0.8 to 1.4.
    Q_PROPERTY(double fontScale READ fontScale WRITE setFontScale NOTIFY fontScaleChanged)
    // Interface zoom, 0.66 to 1.5.
    Q_PROPERTY(double interfaceScale READ interfaceScale WRITE setInterfaceScale NOTIFY interfaceScaleChanged)
    // Id of the chat wallpaper.
    Q_PROPERTY(QString chatWallpaperId READ chatWallpaperId WRITE setChatWallpaperId NOTIFY chatWallpaperIdChanged)
    // Opaque surfaces without blur.
    Q_PROPERTY(
        bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)

public:
    explicit ThemeController(std::shared_ptr<Preferences> prefs, QObject *parent = nullptr);
    ~ThemeController() override;

    // The controller the views read: the latest one created that is still alive.
    static ThemeController *current();
    // QML's instance: the current controller, or one over the shared preferences.
    static ThemeController *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    AppearanceMode::Value mode() const { return m_mode; }
    void setMode(AppearanceMode::Value mode);
    bool isDark() const;

    QColor brandColor() const { return m_brandColor; }
    void setBrandColor(const QColor &color);

    AppMonospaceFontChoice::Value monospaceFontChoice() const { return m_monospace; }
    void setMonospaceFontChoice(AppMonospaceFontChoice::Value choice);
    QString customMonospaceFontFamily() const { return m_customMonospace; }
    void setCustomMonospaceFontFamily(const QString &family);

    QString emojiFontChoice() const { return m_emojiKey; }
    QString emojiFontLabel() const { return m_emojiLabel; }
    QString emojiFontLicense() const { return m_emojiLicense; }
    // The chosen emoji font with the family under which its file is registered.
    EmojiFontChoice emojiFont() const;
    Q_INVOKABLE void useSystemEmojiFont();
    // Makes a font the catalogue has installed the choice and stores it; the system font's
    // choice is useSystemEmojiFont().
    void applyEmojiFont(const EmojiFontChoice &choice);
    // Has the catalogue install the font, then applies it; on failure the error reaches the
    // caller and nothing changes.
    QCoro::Task<> setEmojiFont(EmojiFontManifestEntry entry);
    // Registers the chosen font's file when it is already on disk (no download).
    QCoro::Task<> loadSelectedEmojiFontIfAvailable();
    // The catalogue that fetches and registers emoji fonts; the shared one unless set.
    void setEmojiFontCatalog(EmojiFontCatalog *catalog);
    EmojiFontCatalog &emojiFontCatalog() const;
    static QString normalizeEmojiFontKey(const QString &stored);

    QStringList fontFallbackChain() const { return m_chain; }
    void setFontFallbackChain(const QStringList &chain);
    Q_INVOKABLE void addFontToFallbackChain(const QString &family);
    Q_INVOKABLE void moveFontInFallbackChain(int from, int to);
    Q_INVOKABLE void removeFontFromFallbackChainAt(int index);
    static QStringList cleanFontChain(const QStringList &chain);

    // The families of all interface text, as stored (first entry, emoji fonts, the rest,
    // the fixed tail).
    QStringList effectiveFontFamilyChain() const;
    QString effectiveFontChainLabel() const;
    QString effectiveMonospaceFontLabel() const;
    // The style's font with the chain applied, one weight step up when bold.
    QFont applyAppTextStyle(const AppTextStyleValue &style, bool bold = false) const;
    // The style's font for inline code and code blocks.
    QFont codeTextStyle(const AppTextStyleValue &style) const;
    // The families handed to the text engine: the stored names mapped to installed ones.
    QStringList fontFamilies() const;
    // Makes the effective chain the application font's families, so that every text without a
    // family of its own (QML items, text documents) takes emoji from the chosen emoji font.
    void applyApplicationFont() const;
    QStringList codeFontFamilies() const;
    int codeFontRevision() const { return m_codeFontRevision; }
    // Maps stored family names to installed ones; registered emoji fonts by their names
    // in the text engine.
    QStringList installedFamilies(const QStringList &families) const;

    double fontScale() const { return m_fontScale; }
    void setFontScale(double scale);
    double interfaceScale() const { return m_interfaceScale; }
    void setInterfaceScale(double scale);
    // Text sizes are multiplied by this: the app view is scaled by the interface scale,
    // so text ends at the font scale times its nominal size.
    double textScale() const { return m_fontScale / m_interfaceScale; }

    QString chatWallpaperId() const { return m_wallpaperId; }
    void setChatWallpaperId(const QString &id);
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool on);

signals:
    void modeChanged();
    void darkChanged();
    void brandColorChanged();
    void monospaceFontChoiceChanged();
    void customMonospaceFontFamilyChanged();
    // The code font's families or label.
    void codeFontChanged();
    // The emoji font's key, label, licence or runtime family.
    void emojiFontChanged();
    void fontFallbackChainChanged();
    void fontFamiliesChanged();
    void fontScaleChanged();
    void interfaceScaleChanged();
    void chatWallpaperIdChanged();
    void reduceTransparencyChanged();
    // Any of the settings above changed.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Emits the given property signals, then changed().
    void notify(std::initializer_list<void (ThemeController::*)()> signalList);
    // Replaces stored names of installed fonts by their family names (background).
    QCoro::Task<> normalizeStoredFamilies();
    static bool systemPrefersDark();
    // Registers the web fonts the settings name that are already downloaded.
    void loadCachedWebFonts();

    std::shared_ptr<Preferences> m_prefs;
    AppearanceMode::Value m_mode = AppearanceMode::System;
    QColor m_brandColor;
    AppMonospaceFontChoice::Value m_monospace = AppMonospaceFontChoice::Menlo;
    int m_codeFontRevision = 0;
    QString m_customMonospace;
    QString m_emojiKey;
    QString m_emojiLabel;
    QString m_emojiLicense;
    std::optional<QString> m_emojiRuntimeFamily;
    EmojiFontCatalog *m_emojiCatalog = nullptr;
    QStringList m_chain;
    // Stored family names mapped to installed ones, until the fonts change.
    mutable QHash<QString, QString> m_resolvedFamilies;
    double m_fontScale = 1.0;
    double m_interfaceScale = 1.0;
    QString m_wallpaperId;
    bool m_reduceTransparency = false;
    bool m_systemDark = false;
};
