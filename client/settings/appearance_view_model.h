#pragma once

#include "app_icon_controller.h"
#include "components/screen_prompts.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The appearance page: mode, app icon and font rows, the brand colour swatches, the text
// and interface size sliders and the theme pack's export and import. It keeps no settings
// of its own: every control reads and writes the theme or the app icon, and the page follows
// both as they change.
class AppearanceViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The modes in order: {mode, labelKey, icon, selected}.
    Q_PROPERTY(QVariantList modes READ modes NOTIFY changed)
    // The brand colour swatches in order: {color, marked}.
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY changed)
    // Index of the swatch of the brand colour; -1 when it is none of them.
    Q_PROPERTY(int markedSwatch READ markedSwatch NOTIFY changed)
    // The two scales and their whole percentages ("100%").
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
    Q_PROPERTY(double interfaceScale READ interfaceScale NOTIFY changed)
    Q_PROPERTY(QString fontScaleText READ fontScaleText NOTIFY changed)
    Q_PROPERTY(QString interfaceScaleText READ interfaceScaleText NOTIFY changed)
    // The current app icon: its variant and the string key of its name.
    Q_PROPERTY(int appIconVariant READ appIconVariant NOTIFY changed)
    Q_PROPERTY(QString appIconLabelKey READ appIconLabelKey NOTIFY changed)
    // The text-font chain in short ("Not set", "A", "A / B / +2").
    Q_PROPERTY(QString fontChainLabel READ fontChainLabel NOTIFY changed)
    // The page, for its toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)

public:
    // The sliders' ranges and steps.
    static constexpr double kFontScaleMin = 0.8;
    static constexpr double kFontScaleMax = 1.4;
    static constexpr int kFontScaleDivisions = 24;
    static constexpr double kInterfaceScaleMin = 0.66;
    static constexpr double kInterfaceScaleMax = 1.5;
    static constexpr int kInterfaceScaleDivisions = 84;
    // The sliders: {from, to, step}.
    Q_PROPERTY(QVariantMap fontScaleRange READ fontScaleRange CONSTANT)
    Q_PROPERTY(QVariantMap interfaceScaleRange READ interfaceScaleRange CONSTANT)

    explicit AppearanceViewModel(QObject *parent = nullptr);

    // Defaults: the controllers the app made (the current ones).
    void setControllers(ThemeController *theme, DisplaySettings *display, AppIconController *icons);
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    static QVariantMap fontScaleRange();
    static QVariantMap interfaceScaleRange();
    QVariantList modes() const;
    QVariantList swatches() const;
    int markedSwatch() const;
    double fontScale() const;
    double interfaceScale() const;
    QString fontScaleText() const { return percentText(fontScale()); }
    QString interfaceScaleText() const { return percentText(interfaceScale()); }
    int appIconVariant() const;
    QString appIconLabelKey() const;
    QString fontChainLabel() const;
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    // The 16 brand colours, ARGB.
    static const QList<QRgb> &swatchColors();
    // The value times 100, rounded, and "%".
    static QString percentText(double value);
    // The nearest of the divisions + 1 positions from min to max.
    static double snap(double value, double min, double max, int divisions);

    Q_INVOKABLE void setMode(int mode);
    Q_INVOKABLE void chooseSwatch(int index);
    Q_INVOKABLE void setFontScale(double value);
    Q_INVOKABLE void setInterfaceScale(double value);
    // The current settings as a share link on the clipboard.
    Q_INVOKABLE void exportThemePack();
    // A theme link or a bare payload from the clipboard, applied.
    Q_INVOKABLE void importThemePack();

signals:
    void changed();
    void pageChanged();

private:
    ThemeController *theme() const;
    DisplaySettings *display() const;
    AppIconController *icons() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<> runImport();

    QPointer<ThemeController> m_theme;
    QPointer<DisplaySettings> m_display;
    QPointer<AppIconController> m_icons;
    QList<QMetaObject::Connection> m_connections;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
};
