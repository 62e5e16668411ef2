#pragma once

#include <QString>

// Phone-number metadata (libphonenumber, in a plugin beside the app's libraries that loads
// with the first use, so that it and protobuf are not loaded at start). Each function gives
// an empty text when the number is not understood or the plugin cannot be loaded.
namespace PhoneNumbers {

// "+<digits>" in the international format ("+44 20 7946 0958").
QString international(const QString &plusDigits);
// The region code ("GB") that the metadata gives "+<digits>".
QString regionOf(const QString &digits);
// "+<digits>" as the as-you-type formatter shows it while they are typed.
QString asYouType(const QString &digits);

} // namespace PhoneNumbers
