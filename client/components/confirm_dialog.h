#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

class QQuickItem;

// What a confirmation dialog shows; all texts are string-table keys.
struct ConfirmDialogOptions {
    QString message;
    QString confirmText = QStringLiteral("confirmOk");
    QString cancelText = QStringLiteral("countryPickerCancel");
    bool destructive = false;
    bool showCancel = true;
};

// The state of one open confirmation dialog. It answers exactly once: with the button
// pressed, or false when the dialog is dismissed or destroyed unanswered.
class ConfirmDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by confirmDialog")

    // Localised title.
    Q_PROPERTY(QString title READ title CONSTANT)
    // Localised message; empty when none.
    Q_PROPERTY(QString message READ message CONSTANT)
    // Localised button texts.
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    // Red confirm button.
    Q_PROPERTY(bool destructive READ destructive CONSTANT)
    // Cancel button shown.
    Q_PROPERTY(bool showCancel READ showCancel CONSTANT)
    // Whether the dialog has answered.
    Q_PROPERTY(bool answered READ answered NOTIFY finished)

public:
    ConfirmDialogState(const QString &titleKey, const ConfirmDialogOptions &options, QObject *parent = nullptr);
    ~ConfirmDialogState() override;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QString confirmLabel() const { return m_confirm; }
    QString cancelLabel() const { return m_cancel; }
    bool destructive() const { return m_destructive; }
    bool showCancel() const { return m_showCancel; }
    bool answered() const { return m_answered; }

    Q_INVOKABLE void answer(bool confirmed);
    // Closed without a button.
    Q_INVOKABLE void dismiss() { answer(false); }

signals:
    void finished(bool confirmed);

private:
    QString m_title;
    QString m_message;
    QString m_confirm;
    QString m_cancel;
    bool m_destructive = false;
    bool m_showCancel = true;
    bool m_answered = false;
};

// Asks a yes-or-no question over the item's window; true only for the confirm button.
QCoro::Task<bool> confirmDialog(QQuickItem *context, QString titleKey, ConfirmDialogOptions options = {});
