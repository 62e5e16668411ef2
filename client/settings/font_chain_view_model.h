#pragma once

#include "theme/theme_controller.h"
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The font pages' view of the text-font chain: its rows, each drawn in its own font, and
// the chain's operations; also the short labels of the font settings page. Everything reads
// and changes the theme, and follows it.
class FontChainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chain in order: {entry, title, families, key}; families draw the row in its font.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The labels of the font settings rows.
    Q_PROPERTY(QString chainLabel READ chainLabel NOTIFY changed)
    Q_PROPERTY(QString monospaceLabel READ monospaceLabel NOTIFY changed)
    Q_PROPERTY(QString emojiLabel READ emojiLabel NOTIFY changed)

public:
    explicit FontChainViewModel(QObject *parent = nullptr);

    // Default: the current theme.
    void setTheme(ThemeController *theme);

    QVariantList rows() const;
    int count() const;
    QString chainLabel() const;
    QString monospaceLabel() const;
    QString emojiLabel() const;

    // The row title's families: the web font once loaded or the entry's own family, then
    // the fallback families, as the text engine knows them.
    QStringList titleFamilies(const QString &entry) const;

    Q_INVOKABLE void add(const QString &family);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void clear();

signals:
    void changed();

private:
    ThemeController *theme() const;
    // Starts loading the web fonts the rows show.
    void requestWebFonts();

    QPointer<ThemeController> m_theme;
    QMetaObject::Connection m_connection;
    QSet<QString> m_requested;
};
