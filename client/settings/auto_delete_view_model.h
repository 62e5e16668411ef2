#pragma once

#include "profile_page_base.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The account's default auto-delete time for new chats: off, a day, a week or a month. A
// stored time that is none of these checks no choice; a refused write puts the former
// choice back with a toast.
class AutoDeleteViewModel : public ProfilePageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The stored time could not be read: no choice is checked and none can be made.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    // The choices: {labelKey, seconds}.
    Q_PROPERTY(QVariantList options READ options CONSTANT)
    // The checked choice's seconds; -1 when none is checked.
    Q_PROPERTY(int selected READ selected NOTIFY changed)
public:
    explicit AutoDeleteViewModel(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    QVariantList options() const;
    int selected() const { return m_selected; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void choose(int seconds);

signals:
    void changed();

private:
    QCoro::Task<> doLoad();
    QCoro::Task<> write(int seconds, int previous);

    bool m_loading = true;
    bool m_loadFailed = false;
    int m_selected = -1;
};
