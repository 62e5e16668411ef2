#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <optional>

// One text style: a size, an optional weight and a colour; family and fallback come
// from the theme.
struct AppTextStyleValue {
    double size = 15;
    std::optional<int> weight;
    QColor color;

    QFont font() const;
};

// The text styles of the app by size. Each takes a colour and an optional weight
// (400 when none, 500 for the title; tiny leaves the weight to the toolkit).
class AppTextStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppTextStyle(QObject *parent = nullptr) : QObject(parent) {}

    static AppTextStyleValue tiny(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue caption(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue footnote(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue callout(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue body(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue bodyLarge(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue title(const QColor &color, std::optional<int> weight = std::nullopt);

    // Fonts of the styles for QML; a weight below 1 means none given.
    Q_INVOKABLE QFont tinyFont(int weight = 0) const { return tiny({}, given(weight)).font(); }
    Q_INVOKABLE QFont captionFont(int weight = 0) const { return caption({}, given(weight)).font(); }
    Q_INVOKABLE QFont footnoteFont(int weight = 0) const { return footnote({}, given(weight)).font(); }
    Q_INVOKABLE QFont calloutFont(int weight = 0) const { return callout({}, given(weight)).font(); }
    Q_INVOKABLE QFont bodyFont(int weight = 0) const { return body({}, given(weight)).font(); }
    Q_INVOKABLE QFont bodyLargeFont(int weight = 0) const { return bodyLarge({}, given(weight)).font(); }
    Q_INVOKABLE QFont titleFont(int weight = 0) const { return title({}, given(weight)).font(); }

private:
    static std::optional<int> given(int weight) { return weight > 0 ? std::optional<int>(weight) : std::nullopt; }
};
