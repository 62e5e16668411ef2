#pragma once

#include <QString>

// The phone field of the login screen: its digits, and its text as the user types.
class PhoneInputFormat {
public:
    // Every character other than 0 to 9 removed.
    static QString digits(const QString &text);
    // "+" for a text without digits; otherwise the phone library's as-you-type output for
    // "+" and the digits, trimmed; "+" and the digits when the library gives nothing.
    static QString formatAsYouType(const QString &text);
    // The calling code of the country table that the digits begin with, and that
    // country's flag; empty when none fits.
    struct Detected {
        QString dialCode;
        QString flag;
    };
    static Detected detectCountry(const QString &digits);
};
