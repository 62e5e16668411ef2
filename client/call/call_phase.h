#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The phase of the current call.
namespace CallPhase {
Q_NAMESPACE
QML_ELEMENT
enum Value { Requesting, RingingIncoming, RingingOutgoing, ExchangingKeys, Active, Ending };
Q_ENUM_NS(Value)
} // namespace CallPhase
