#pragma once

#include "theme/theme_controller.h"
#include "web_font_cache.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The font cache page: the web-font folder summed up and listed by family, a refresh, the
// removal of the unused families, and the removal of one unused family.
class WebFontCacheViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // True until the first listing is in.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The families: {name, detail ("12.3 MB · 2025-03-07 09:05"), active}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    // The summary's four values.
    Q_PROPERTY(QString fileCountText READ fileCountText NOTIFY changed)
    Q_PROPERTY(QString totalSizeText READ totalSizeText NOTIFY changed)
    Q_PROPERTY(QString inUseText READ inUseText NOTIFY changed)
    Q_PROPERTY(QString cleanableText READ cleanableText NOTIFY changed)
    Q_PROPERTY(int unusedCount READ unusedCount NOTIFY changed)
    // The action running or just done: none, refreshing, refreshed, cleaning, cleaned.
    Q_PROPERTY(Operation operation READ operation NOTIFY changed)

public:
    enum class Operation { None, Refreshing, Refreshed, Cleaning, Cleaned };
    Q_ENUM(Operation)

    explicit WebFontCacheViewModel(QObject *parent = nullptr);

    // Defaults: the shared web-font folder and catalogue, the current theme.
    void setDirectory(const QString &directory) { m_directory = directory; }
    void setTheme(ThemeController *theme) { m_theme = theme; }
    // How long a done action's text stays.
    void setResultMs(int ms) { m_resultMs = ms; }

    bool loading() const { return !m_snapshot; }
    QVariantList entries() const;
    QString fileCountText() const;
    QString totalSizeText() const;
    QString inUseText() const;
    QString cleanableText() const;
    int unusedCount() const { return m_snapshot ? m_snapshot->unusedCount() : 0; }
    Operation operation() const { return m_operation; }
    const std::optional<WebFontCache::Snapshot> &snapshot() const { return m_snapshot; }

    // The first listing; the page calls it once it is shown.
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void cleanUnused();
    // Only an unused entry is removed.
    Q_INVOKABLE void deleteEntry(int index);

signals:
    void changed();

private:
    QString directory() const;
    QCoro::Task<WebFontCache::Snapshot> loadSnapshot();
    QCoro::Task<> runLoad(std::optional<Operation> done);
    QCoro::Task<> runClean();
    QCoro::Task<> runDelete(WebFontCache::Entry entry);
    void setOperation(Operation op);
    void clearSoon(Operation op);

    QString m_directory;
    QPointer<ThemeController> m_theme;
    std::optional<WebFontCache::Snapshot> m_snapshot;
    Operation m_operation = Operation::None;
    int m_resultMs = 900;
    bool m_started = false;
};
