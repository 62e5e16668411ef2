/*
 * Filters verification codes and computes the box layout as pure functions of their arguments.
 */
#include "verification_code_rules.h"

#include <algorithm>

QString filterCode(const QString &text, bool numeric, int length)
{
    QString code;
    if (numeric) {
        code.reserve(text.size());
        for (const QChar c : text) {
            if (c >= u'0' && c <= u'9')
                code += c;
        }
    } else {
        code = text;
    }
    if (length > 0 && code.size() > length) {
        qsizetype cut = length;
        // With length 4 and a pair at indices 3 and 4, the cut moves back to 3 and the pair is
        // dropped whole.
        if (code.at(cut - 1).isHighSurrogate() && code.at(cut).isLowSurrogate())
            --cut;
        code.truncate(cut);
    }
    return code;
}

int VerificationCodeRules::boxCount(int length) { return std::clamp(length, 4, 8); }

double VerificationCodeRules::boxWidth(double available, int boxes)
{
    if (boxes <= 0)
        return 0;
    // Six boxes in a width of 400 fit at (400 - 40) / 6 = 60 and are capped at 48; in 280 they get
    // 40.
    const double fitted = (available - (boxes - 1) * kBoxSpacing) / boxes;
    return std::max(0.0, std::min(kMaxBoxWidth, fitted));
}

int VerificationCodeRules::activeBox(bool enabled, bool focused, int boxes, int textLength)
{
    if (!enabled || !focused || boxes <= 0)
        return -1;
    return std::min(boxes - 1, textLength);
}

QString VerificationCodeRules::counterText(int textLength, int length, int boxes)
{
    if (textLength <= boxes)
        return {};
    if (length <= 0)
        return QString::number(textLength);
    if (length > boxes)
        return QStringLiteral("%1/%2").arg(textLength).arg(length);
    return {};
}
