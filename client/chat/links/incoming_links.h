#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Links handed to the program from outside (its command line, a later start), kept until the
// signed-in views can open them through the link handler.
class IncomingLinks : public QObject {
    Q_OBJECT
public:
    // The most links kept at once; older ones give way.
    static constexpr qsizetype kMaxPending = 16;

    static IncomingLinks &shared();
    explicit IncomingLinks(QObject *parent = nullptr);

    // Keeps the link and notifies; an empty one is ignored.
    void add(const QString &link);
    bool hasPending() const { return !m_pending.isEmpty(); }
    // The links in the order they came, once; clears them.
    QStringList takeAll();

signals:
    void arrived();

private:
    QStringList m_pending;
};
