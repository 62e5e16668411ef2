#pragma once

#include <QJsonObject>
#include <QString>

// One TDLib language pack as offered to the user.
struct TelegramLanguagePackOption {
    QString id;
    QString baseLanguagePackId;
    QString name;
    QString nativeName;
    QString pluralCode;
    bool isOfficial = false;
    bool isBeta = false;

    // The native name, else the English name, else the id.
    QString displayName() const;

    // From a TDLib "languagePackInfo" object.
    static TelegramLanguagePackOption fromJson(const QJsonObject &info);
};
