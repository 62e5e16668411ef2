#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class EmojiTextEditingController;

// The link dialog of the composer (Ctrl+K): over a selection it sets, changes or removes
// the selection's link; with nothing selected it inserts a new linked text.
class ComposerLinkEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composer")
    // Nothing was selected: the dialog asks for the link's text too.
    Q_PROPERTY(bool needsText READ needsText CONSTANT)
    // The address the selection links to now; empty for none.
    Q_PROPERTY(QString initialUrl READ initialUrl CONSTANT)
    // The selection already is a link, which may be removed.
    Q_PROPERTY(bool canRemove READ canRemove CONSTANT)
    // Why the last apply was refused; empty when it was not.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    ComposerLinkEditor(EmojiTextEditingController *controller, int start, int end, QObject *parent = nullptr);

    bool needsText() const { return m_start == m_end; }
    QString initialUrl() const { return m_initialUrl; }
    bool canRemove() const { return !m_initialUrl.isEmpty(); }
    QString error() const { return m_error; }

    // The address as it is sent: trimmed, "https://" put before a bare host; none when
    // it is no web, mail or in-app link.
    static std::optional<QString> normalizedUrl(const QString &typed);

    // Applies the link; false (and an error) when the address or the text is unusable.
    Q_INVOKABLE bool apply(const QString &text, const QString &url);
    Q_INVOKABLE void remove();
    Q_INVOKABLE void cancel();

signals:
    void errorChanged();
    // The dialog is done; applied is false when it was cancelled.
    void finished(bool applied);

private:
    void setError(const QString &error);
    void finish(bool applied);

    QPointer<EmojiTextEditingController> m_controller;
    int m_start = 0;
    int m_end = 0;
    QString m_initialUrl;
    QString m_error;
    bool m_finished = false;
};
