/*
 * Holds what the plugin and its loader must agree on: the symbol texts have to match the exported
 * function names exactly, and each function has the PhoneTextFunction signature.
 */
#pragma once

#include <QString>

// The phone-number plugin's file and symbols.
inline constexpr char kPhoneNumbersPluginName[] = "libVeskPhoneNumbers.so";
inline constexpr char kPhoneInternationalSymbol[] = "vesk_phone_international";
inline constexpr char kPhoneRegionSymbol[] = "vesk_phone_region";
inline constexpr char kPhoneAsYouTypeSymbol[] = "vesk_phone_as_you_type";
using PhoneTextFunction = QString (*)(const QString &);
