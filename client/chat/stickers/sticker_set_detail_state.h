#pragma once

#include "sticker_set_query.h"
#include "tdlib/sticker_set_store.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariantList>

// One sticker set by id: its title and stickers, and adding or removing it for the account.
class StickerSetDetailState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // The set id as decimal text (64-bit ids do not fit a QML number).
    Q_PROPERTY(QString setId READ setIdText WRITE setSetIdText NOTIFY setIdChanged)
    // The item whose window shows the toasts.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The stickers in the set's order: maps of fileId, thumbnailId, isTgs, isWebm, emoji.
    Q_PROPERTY(QVariantList stickers READ stickers NOTIFY changed)
    Q_PROPERTY(int stickerCount READ stickerCount NOTIFY changed)
    // "{n} stickers".
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool installed READ isInstalled NOTIFY changed)
    // The set is being fetched.
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    // The set could not be read: the add button is off, since it would add a set never shown.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    // An add or remove request is running.
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)

public:
    // Made by QML: the sets of the engine's client (ClientContext), read once complete.
    explicit StickerSetDetailState(QObject *parent = nullptr);
    explicit StickerSetDetailState(StickerSetStore &sets, QObject *parent = nullptr);

    QString setIdText() const { return m_setId ? QString::number(m_setId) : QString(); }
    void setSetIdText(const QString &text);
    qint64 setId() const { return m_setId; }
    void setSetId(qint64 id);
    QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *item);

    QString title() const { return m_title; }
    QVariantList stickers() const { return m_stickers; }
    int stickerCount() const { return int(m_stickers.size()); }
    QString countText() const;
    bool isInstalled() const { return m_installed; }
    bool isLoading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> load();
    // Adds or removes the set; a tap while busy does nothing.
    Q_INVOKABLE void toggle();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void setIdChanged();
    void contextChanged();
    void changed();
    // A toast was shown with this string key.
    void toastShown(const QString &key);

private:
    QCoro::Task<> change(bool installed);
    void toast(const QString &key);

    // The account's sticker sets; none before a QML state is complete or without a client.
    QPointer<StickerSetStore> m_sets;
    QPointer<QQuickItem> m_context;
    qint64 m_setId = 0;
    QString m_title;
    QVariantList m_stickers;
    bool m_installed = false;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_busy = false;
};
