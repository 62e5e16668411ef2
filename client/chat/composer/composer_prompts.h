#pragma once

#include "components/confirm_dialog.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The questions and toasts the composer shows. The default shows them over the bar's
// window; tests answer them.
class ComposerPrompts {
public:
    virtual ~ComposerPrompts() = default;
    virtual QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) = 0;
    virtual void toast(const QString &key) = 0;
};

class ItemComposerPrompts : public ComposerPrompts {
public:
    void setContext(QQuickItem *item) { m_context = item; }
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override;
    void toast(const QString &key) override;

private:
    QPointer<QQuickItem> m_context;
};

// The open schedule sheet: a time no earlier than `earliest`, starting at `initial`.
// It answers once: confirmed or not.
class ScheduleSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composer")
    // Earliest time that may be picked (local time).
    Q_PROPERTY(QDateTime earliest READ earliest CONSTANT)
    // The time the picker starts at.
    Q_PROPERTY(QDateTime initial READ initial CONSTANT)
    // The picked time.
    Q_PROPERTY(QDateTime chosen READ chosen WRITE setChosen NOTIFY chosenChanged)

public:
    ScheduleSheetState(QDateTime initial, QDateTime earliest, QObject *parent = nullptr)
        : QObject(parent),
          m_initial(initial),
          m_earliest(earliest),
          m_chosen(initial)
    {}

    QDateTime earliest() const { return m_earliest; }
    QDateTime initial() const { return m_initial; }
    QDateTime chosen() const { return m_chosen; }
    // Kept at or after the earliest time.
    void setChosen(const QDateTime &time);

    Q_INVOKABLE void answer(bool confirmed);
    Q_INVOKABLE void dismiss() { answer(false); }

signals:
    void chosenChanged();
    void finished(bool confirmed);

private:
    QDateTime m_initial;
    QDateTime m_earliest;
    QDateTime m_chosen;
    bool m_answered = false;
};
