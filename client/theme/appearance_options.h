#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The named choices of the appearance settings. Each value is stored by its name and
// carries the string-table key of its label.

namespace AppearanceMode {
Q_NAMESPACE
QML_ELEMENT
enum Value { System, Light, Dark };
Q_ENUM_NS(Value)
QString name(Value value);
std::optional<Value> fromName(const QString &name);
QString labelKey(Value value);
} // namespace AppearanceMode

namespace UnreadBadgeMode {
Q_NAMESPACE
QML_ELEMENT
enum Value { Messages, Chats };
Q_ENUM_NS(Value)
QString name(Value value);
std::optional<Value> fromName(const QString &name);
QString labelKey(Value value);
} // namespace UnreadBadgeMode

namespace UnreadBadgeOverflowMode {
Q_NAMESPACE
QML_ELEMENT
enum Value { Capped, Exact };
Q_ENUM_NS(Value)
QString name(Value value);
std::optional<Value> fromName(const QString &name);
QString labelKey(Value value);
// The badge text of a count: "99+" from 100 on while capped, else the count.
QString format(Value value, qint64 count);
} // namespace UnreadBadgeOverflowMode

namespace GroupAssistantPlacement {
Q_NAMESPACE
QML_ELEMENT
enum Value { Top, Chronological, SecondScreen };
Q_ENUM_NS(Value)
QString name(Value value);
std::optional<Value> fromName(const QString &name);
QString labelKey(Value value);
} // namespace GroupAssistantPlacement

namespace AppMonospaceFontChoice {
Q_NAMESPACE
QML_ELEMENT
enum Value {
    System,
    SfMono,
    Menlo,
    Monaco,
    CourierNew,
    GoogleRobotoMono,
    GoogleSourceCodePro,
    GoogleJetBrainsMono,
    Custom
};
Q_ENUM_NS(Value)
QString name(Value value);
std::optional<Value> fromName(const QString &name);
// String-table key or plain text.
QString label(Value value);
// The family; for a web font, its web family without blanks.
QString fontFamily(Value value);
// The web family of a web font.
std::optional<QString> webFamily(Value value);
// The text with which the picker previews a font.
inline QString sampleText() { return QStringLiteral("final count = 123;"); }
} // namespace AppMonospaceFontChoice
