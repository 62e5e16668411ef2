#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <optional>

// A TDLib file's download state, built once per "file" object.
struct TdFileProgress {
    qint64 downloadedSize = 0;
    // Bytes from the start without a gap.
    qint64 downloadedPrefixSize = 0;
    qint64 totalSize = 0;
    bool isDownloadingActive = false;
    bool isDownloadingCompleted = false;

    // 0..1; 1 when completed; nothing while the sizes are unknown.
    std::optional<double> fraction() const { return fractionOf(downloadedSize); }
    std::optional<double> prefixFraction() const { return fractionOf(downloadedPrefixSize); }

    static TdFileProgress fromFile(const QJsonObject &file);
    bool operator==(const TdFileProgress &) const = default;

private:
    std::optional<double> fractionOf(qint64 part) const;
};

Q_DECLARE_METATYPE(TdFileProgress)
