#pragma once

#include "summary_result.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>
#include <QStringList>
#include <optional>

// How a share image looks: the user's brand colour, the theme's brightness and the families
// of the text-font chain (the application font's when empty).
struct SummaryShareStyle {
    QColor brand;
    bool dark = false;
    QStringList fontFamilies;
};

// What the share image holds and where, in pixels.
struct SummaryShareLayout {
    QSize size;
    qreal headerHeight = 0;
    bool hasRangePill = false;
    bool hasChatTitle = false;
    bool hasTodo = false;
    bool hasFooter = false;
    qreal titleTop = 0;
    qreal panelTop = 0;
    qreal panelHeight = 0;
    QList<qreal> rowHeights;
};

namespace SummaryShareImage {

inline constexpr int kWidth = 1080;

// The bullets drawn: the result's, else up to five non-empty lines of its raw text.
QStringList bullets(const SummaryResult &result);
// The text of the to-do box: the label ("Todo" when empty), ": " and the to-do.
QString todoText(const SummaryResult &result, const QString &todoLabel);
// The card's layout for the texts.
SummaryShareLayout measure(const SummaryShareStyle &style, const QString &chatTitle, const QString &rangeLabel,
                           const SummaryResult &result, const QString &todoLabel);

} // namespace SummaryShareImage

// The summary drawn as a branded card 1080 pixels wide, as PNG bytes; none when drawing
// failed. Runs without a screen.
std::optional<QByteArray> buildSummarySharePng(const SummaryShareStyle &style, const QString &chatTitle,
                                               const QString &rangeLabel, const SummaryResult &result,
                                               const QString &todoLabel);
