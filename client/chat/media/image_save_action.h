#pragma once

#include "media_save.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <functional>
#include <optional>

// Saves a photo to the disk and tells the user: "Image saved", nothing for a cancelled
// dialog, or the failure's word inside the failed toast over the context's window.
class ImageSaveAction : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // A save is running.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    using Saver = std::function<QCoro::Task<std::optional<QString>>(qint64 fileId)>;

    // Over the shared downloads and the desktop's dialog.
    explicit ImageSaveAction(QObject *parent = nullptr);
    ImageSaveAction(Saver saver, QObject *parent = nullptr);

    bool busy() const { return m_busy; }

    // Saves the file; the toast shows over context's window while context is there.
    Q_INVOKABLE void save(QQuickItem *context, qint64 fileId);

    // The toast text of a save's result; empty for none.
    static QString toastFor(const std::optional<QString> &result);

signals:
    void busyChanged();
    // A save ended with its result (nothing when saved) and the toast text it showed.
    void finished(const QString &result, const QString &toast);

private:
    QCoro::Task<> run(QPointer<QQuickItem> context, qint64 fileId);

    Saver m_saver;
    bool m_busy = false;
};
