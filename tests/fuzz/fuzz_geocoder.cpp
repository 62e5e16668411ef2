// Answers of the reverse geocoder to the location screens. Any answer gives a place name or
// none, and a name is the answer's own; a name put into an answer reads back unchanged.
#include "chat/media/map_servers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QString> name = MapServers::placeName(bytes)) {
        const QJsonValue value = QJsonDocument::fromJson(bytes).object().value(QLatin1StringView("display_name"));
        if (*name != value.toString())
            __builtin_trap();
    }
    const QString text = QString::fromUtf8(bytes);
    const QByteArray answer
        = QJsonDocument(QJsonObject{{QStringLiteral("display_name"), text}, {QStringLiteral("place_id"), 1}}).toJson();
    if (MapServers::placeName(answer) != text)
        __builtin_trap();
    return 0;
}
