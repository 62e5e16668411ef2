#pragma once

#include <QString>

class QLocale;

// A locale as language, optional script and optional region, in canonical codes:
// deprecated language and region subtags are replaced ("iw" reads as "he", "BU" as "MM").
class AppLocale {
public:
    AppLocale() = default;
    explicit AppLocale(const QString &language, const QString &script = {}, const QString &region = {});

    // The system locale as Qt reports it.
    static AppLocale fromQLocale(const QLocale &locale);

    const QString &language() const { return m_language; }
    const QString &script() const { return m_script; }
    const QString &region() const { return m_region; }

    // "zh-Hans", "fr", "en-US".
    QString languageTag() const;

    bool operator==(const AppLocale &other) const = default;

    static QString canonicalLanguage(const QString &code);
    static QString canonicalRegion(const QString &code);

private:
    QString m_language;
    QString m_script;
    QString m_region;
};
