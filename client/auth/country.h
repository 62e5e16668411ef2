#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <optional>

// One country or region of the sign-in screen: the string-table key of its name, its
// two-letter code and its international calling code (digits, no "+").
struct Country {
    Q_GADGET
    QML_VALUE_TYPE(country)

    // String-table key of the name: "country" + the code.
    Q_PROPERTY(QString nameKey MEMBER nameKey CONSTANT)
    // Upper-case two-letter region code.
    Q_PROPERTY(QString isoCode MEMBER isoCode CONSTANT)
    // Calling code, digits only.
    Q_PROPERTY(QString dialCode MEMBER dialCode CONSTANT)
    // Flag emoji of the code.
    Q_PROPERTY(QString flag READ flag CONSTANT)
    // Name in the current locale.
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    QString nameKey;
    QString isoCode;
    QString dialCode;

    // Regional indicator symbols of the code's letters A to Z; other characters are skipped.
    QString flag() const;
    static QString flagOf(const QString &isoCode);
    // The localised name (string-table lookup of nameKey).
    QString name() const;

    // The table of 166 entries in its fixed order (the order that breaks ties in match).
    static const QList<Country> &all();
    // Preferred region of a shared calling code: "1" US, "7" RU, "44" GB, "86" CN.
    static const QHash<QString, QString> &preferred();
    // A fresh copy of the table ordered by localised name (plain code-unit order).
    static QList<Country> sorted();
    // The country whose calling code the digits begin with (longest code wins; a shared
    // code is settled by the number's region, then the fallbacks); none when no code fits.
    static std::optional<Country> match(const QString &digits);

    bool operator==(const Country &other) const = default;

private:
    static std::optional<Country> matchSharedCodeFromPhoneMetadata(const QString &digits,
                                                                   const QList<Country> &candidates);
    static std::optional<Country> byIso(const QString &code, const QList<Country> &list);
};
