#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Sticker packs of the active account, loaded once on first use.
class StickerStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the app")
    // A load is running.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // The packs were loaded at least once for this account.
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY changed)
public:
    struct Pack {
        qint64 id = 0;
        QString title;
    };

    static StickerStore &shared();

    const QList<Pack> &packs() const { return m_packs; }
    bool isLoading() const { return m_isLoading; }
    bool hasLoaded() const { return m_hasLoaded; }

    void setLoading(bool loading);
    void setPacks(QList<Pack> packs);

    // Empties the packs so that the next use loads those of the new active account.
    void reset();

signals:
    void changed();

private:
    QList<Pack> m_packs;
    bool m_isLoading = false;
    bool m_hasLoaded = false;
};
