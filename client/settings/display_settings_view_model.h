#pragma once

#include "theme/display_settings.h"
#include "theme/theme_controller.h"
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The display page: the switches of the chat list, the conversations and the badges, the
// chat wallpaper and the group assistant's place. Each control shows one setting and writes
// it at once; the page follows the settings as they change.
class DisplaySettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The switch rows of each card in order: {name, labelKey, icon, value}.
    Q_PROPERTY(QVariantList firstSwitches READ firstSwitches NOTIFY changed)
    Q_PROPERTY(QVariantList chatViewSwitches READ chatViewSwitches NOTIFY changed)
    Q_PROPERTY(QVariantList chatListSwitches READ chatListSwitches NOTIFY changed)
    Q_PROPERTY(QVariantList badgeSwitches READ badgeSwitches NOTIFY changed)
    // The built-in wallpapers: {id, labelKey, selected}.
    Q_PROPERTY(QVariantList wallpapers READ wallpapers NOTIFY changed)
    // The group assistant's places: {placement, labelKey, icon, selected}.
    Q_PROPERTY(QVariantList placements READ placements NOTIFY changed)

public:
    enum class Card { First, ChatView, ChatList, Badge };
    struct Switch {
        Card card;
        // The setting's property name, which is also its preferences key (the two badge
        // switches write their modes' keys).
        const char *name;
        const char *labelKey;
        const char *icon;
    };
    // Every switch of the page in display order.
    static const QList<Switch> &switches();

    explicit DisplaySettingsViewModel(QObject *parent = nullptr);

    // Defaults: the current theme and display settings.
    void setControllers(ThemeController *theme, DisplaySettings *display);

    QVariantList firstSwitches() const { return rows(Card::First); }
    QVariantList chatViewSwitches() const { return rows(Card::ChatView); }
    QVariantList chatListSwitches() const { return rows(Card::ChatList); }
    QVariantList badgeSwitches() const { return rows(Card::Badge); }
    QVariantList wallpapers() const;
    QVariantList placements() const;

    // The value of a switch by its setting's name; false for an unknown one.
    Q_INVOKABLE bool value(const QString &name) const;
    Q_INVOKABLE void setSwitch(const QString &name, bool value);
    // Stored only when it differs from the current one.
    Q_INVOKABLE void setWallpaper(const QString &id);
    Q_INVOKABLE void setPlacement(int placement);

signals:
    void changed();

private:
    QVariantList rows(Card card) const;
    // The object that holds a switch's setting.
    QObject *holder(const QString &name) const;
    ThemeController *theme() const;
    DisplaySettings *display() const;

    QPointer<ThemeController> m_theme;
    QPointer<DisplaySettings> m_display;
    QList<QMetaObject::Connection> m_connections;
};
