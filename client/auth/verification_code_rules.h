#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The code as the code input keeps it: digits only when numeric, then at most length
// UTF-16 code units (a surrogate pair is never split). A length of 0 or less is unknown
// and sets no limit. Typed and pasted text both go through it.
QString filterCode(const QString &text, bool numeric, int length);

// Layout rules of the verification-code input, for its QML view.
class VerificationCodeRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr double kMaxBoxWidth = 48;
    static constexpr double kBoxSpacing = 8;

    explicit VerificationCodeRules(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString filter(const QString &text, bool numeric, int length) const
    {
        return filterCode(text, numeric, length);
    }
    // Boxes shown for a code length: the length clamped to 4..8.
    Q_INVOKABLE static int boxCount(int length);
    // Width of each box in an area of the width: at most 48, with 8 between boxes.
    Q_INVOKABLE static double boxWidth(double available, int boxes);
    // The box where the next character goes (the last one once all are filled) while the
    // input is enabled and focused; -1 otherwise.
    Q_INVOKABLE static int activeBox(bool enabled, bool focused, int boxes, int textLength);
    // The counter after the boxes ("9/12"; only the count when the length is unknown) while
    // the text is longer than the boxes; "" when none is shown.
    Q_INVOKABLE static QString counterText(int textLength, int length, int boxes);
};
