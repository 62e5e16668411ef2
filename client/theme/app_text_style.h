#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <optional>

// One text style: a size, an optional weight and a colour; family and fallback come
// from the theme.
struct AppTextStyleValue {
    double size = 15;
    std::optional<int> weight;
    QColor color;

    // Size and weight only.
    QFont baseFont() const;
    // With the current theme's font chain applied.
    QFont font() const;
};

// Tells the text-style objects that the font settings may have changed.
class TextStyleNotifier : public QObject {
    Q_OBJECT
public:
    static TextStyleNotifier &shared();
signals:
    void changed();
};

// The text styles of the app by size. Each takes a colour and an optional weight
// (400 when none, 500 for the title; tiny leaves the weight to the toolkit).
class AppTextStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The styles at their own weights with the theme's fonts; they follow font changes.
    Q_PROPERTY(QFont tinyStyle READ tinyStyle NOTIFY fontsChanged)
    Q_PROPERTY(QFont captionStyle READ captionStyle NOTIFY fontsChanged)
    Q_PROPERTY(QFont footnoteStyle READ footnoteStyle NOTIFY fontsChanged)
    Q_PROPERTY(QFont calloutStyle READ calloutStyle NOTIFY fontsChanged)
    Q_PROPERTY(QFont bodyStyle READ bodyStyle NOTIFY fontsChanged)
    Q_PROPERTY(QFont bodyLargeStyle READ bodyLargeStyle NOTIFY fontsChanged)
    Q_PROPERTY(QFont titleStyle READ titleStyle NOTIFY fontsChanged)
    // The body style for inline code and code blocks.
    Q_PROPERTY(QFont codeStyle READ codeStyle NOTIFY fontsChanged)
    // This object, announced anew on every font change: a binding that calls a style
    // function through it, as in "AppTextStyle.live.bodyFont(600)", follows font changes.
    Q_PROPERTY(AppTextStyle *live READ live NOTIFY fontsChanged)

public:
    explicit AppTextStyle(QObject *parent = nullptr);

    static AppTextStyleValue tiny(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue caption(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue footnote(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue callout(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue body(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue bodyLarge(const QColor &color, std::optional<int> weight = std::nullopt);
    static AppTextStyleValue title(const QColor &color, std::optional<int> weight = std::nullopt);

    // Fonts of the styles for QML; a weight below 1 means none given. They carry the
    // theme's fonts of the moment; the style properties above follow later changes.
    Q_INVOKABLE QFont tinyFont(int weight = 0) const { return tiny({}, given(weight)).font(); }
    Q_INVOKABLE QFont captionFont(int weight = 0) const { return caption({}, given(weight)).font(); }
    Q_INVOKABLE QFont footnoteFont(int weight = 0) const { return footnote({}, given(weight)).font(); }
    Q_INVOKABLE QFont calloutFont(int weight = 0) const { return callout({}, given(weight)).font(); }
    Q_INVOKABLE QFont bodyFont(int weight = 0) const { return body({}, given(weight)).font(); }
    Q_INVOKABLE QFont bodyLargeFont(int weight = 0) const { return bodyLarge({}, given(weight)).font(); }
    Q_INVOKABLE QFont titleFont(int weight = 0) const { return title({}, given(weight)).font(); }

    // The pixel size that text of that nominal size is drawn at under the text-size setting,
    // for views whose sizes fall between the styles above.
    Q_INVOKABLE int pixelSize(double nominal) const;

    QFont tinyStyle() const { return tinyFont(); }
    QFont captionStyle() const { return captionFont(); }
    QFont footnoteStyle() const { return footnoteFont(); }
    QFont calloutStyle() const { return calloutFont(); }
    QFont bodyStyle() const { return bodyFont(); }
    QFont bodyLargeStyle() const { return bodyLargeFont(); }
    QFont titleStyle() const { return titleFont(); }
    QFont codeStyle() const;
    AppTextStyle *live() { return this; }

signals:
    void fontsChanged();

private:
    static std::optional<int> given(int weight) { return weight > 0 ? std::optional<int>(weight) : std::nullopt; }
};
