#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQuickItem;

// The state of the open session-import sheet: the pasted or typed string, and the one
// answer the sheet gives (the trimmed string, or nothing when it is closed otherwise).
class SessionImportSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SessionImportSheetState::show")
    // The field's text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Whether the sheet has answered.
    Q_PROPERTY(bool answered READ answered NOTIFY finished)
public:
    explicit SessionImportSheetState(QObject *parent = nullptr);
    ~SessionImportSheetState() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool answered() const { return m_answered; }

    // The clipboard's plain text, trimmed, replaces the field's text; an empty clipboard
    // changes nothing.
    Q_INVOKABLE void paste();
    // Answers with the trimmed text; a blank text keeps the sheet open.
    Q_INVOKABLE void submit();
    // Closed without a string.
    Q_INVOKABLE void dismiss();

    // Shows the sheet over the item's window and waits for its answer; nothing when the
    // item has no window or the sheet does not load.
    static QCoro::Task<std::optional<QString>> show(QQuickItem *context);

signals:
    void textChanged();
    void finished(const std::optional<QString> &value);

private:
    void finish(std::optional<QString> value);

    QString m_text;
    bool m_answered = false;
};
