/*
 * Forwards each phone-number query to a plugin function found by symbol name, giving an empty text
 * when the lookup returned null.
 */
#include "phone_numbers.h"

#include "phone_numbers_plugin.h"
#include "platform/library_plugin.h"

namespace {

PhoneTextFunction resolve(const char *symbol)
{
    return resolvePluginFunction<PhoneTextFunction>(kPhoneNumbersPluginName, symbol);
}

} // namespace

namespace PhoneNumbers {

QString international(const QString &plusDigits)
{
    // Resolved once, on the first call. A null result is kept as well, so a failed lookup is not
    // retried while the program runs.
    static const PhoneTextFunction function = resolve(kPhoneInternationalSymbol);
    return function ? function(plusDigits) : QString();
}

QString regionOf(const QString &digits)
{
    static const PhoneTextFunction function = resolve(kPhoneRegionSymbol);
    return function ? function(digits) : QString();
}

QString asYouType(const QString &digits)
{
    static const PhoneTextFunction function = resolve(kPhoneAsYouTypeSymbol);
    return function ? function(digits) : QString();
}

} // namespace PhoneNumbers
