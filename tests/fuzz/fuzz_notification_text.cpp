// The body of a desktop notification: from a message content (JSON) and cut to the length a
// notification shows, at a character boundary.
#include "notifications/notification_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    QString text = QString::fromUtf8(bytes);
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        text = NotificationController::bodyText(object.value(QLatin1StringView("content")).toObject());
        NotificationController::bodyText(object);
        NotificationController::isMuted(object);
    }
    // The body is the text, or its start ended with an ellipsis; never a half character.
    const QString shown = NotificationController::shownBody(text);
    if (shown == text)
        return 0;
    if (shown.size() > NotificationController::kBodyLength || !shown.endsWith(QChar(0x2026)))
        __builtin_trap();
    const QString start = shown.chopped(1);
    if (!text.startsWith(start) || start.isEmpty() || start.back().isHighSurrogate())
        __builtin_trap();
    return 0;
}
