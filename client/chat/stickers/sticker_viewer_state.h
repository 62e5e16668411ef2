#pragma once

#include "sticker_set_query.h"
#include "tdlib/sticker_set_store.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

// The set bar of the large-sticker page: the set's title and whether it is installed,
// read once with one set request.
class StickerViewerState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // The sticker's set id as decimal text (64-bit ids do not fit a QML number); "" or "0" for none.
    Q_PROPERTY(QString setId READ setIdText WRITE setSetIdText NOTIFY setIdChanged)
    // The set's title, "Sticker" until it is known.
    Q_PROPERTY(QString setTitle READ setTitle NOTIFY changed)
    // The set is installed for the account.
    Q_PROPERTY(bool installed READ isInstalled NOTIFY changed)
    // The bar opens a set.
    Q_PROPERTY(bool hasSet READ hasSet NOTIFY setIdChanged)

public:
    // Made by QML: the sets of the engine's client (ClientContext), read once complete.
    explicit StickerViewerState(QObject *parent = nullptr);
    explicit StickerViewerState(StickerSetStore &sets, QObject *parent = nullptr);

    QString setIdText() const { return m_setId ? QString::number(m_setId) : QString(); }
    void setSetIdText(const QString &text);
    qint64 setId() const { return m_setId; }
    void setSetId(qint64 id);
    QString setTitle() const { return m_title; }
    bool isInstalled() const { return m_installed; }
    bool hasSet() const { return m_setId != 0; }

    // Reads the set once (nothing without a set id).
    QCoro::Task<> load();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void setIdChanged();
    void changed();

private:
    // The account's sticker sets; none before a QML state is complete or without a client.
    QPointer<StickerSetStore> m_sets;
    qint64 m_setId = 0;
    QString m_title;
    bool m_installed = false;
};
