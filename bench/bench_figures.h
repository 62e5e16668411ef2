#pragma once

// Small measures the benchmarks share.
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

// This process's resident memory in MB.
inline double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// The value at the fraction p (0.5 median, 0.95 the 95th percentile) of the samples.
inline double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5))];
}

// Frame times need a real window system. Without a display, runs this benchmark again under
// xvfb-run and gives its exit status; with one, gives nothing and the benchmark goes on
// (on xcb, also when the tests' offscreen platform is set).
inline std::optional<int> rerunUnderXvfb(const char *name, int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("VESK_BENCH_UNDER_XVFB")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty()) {
            std::fprintf(stderr, "%s: needs DISPLAY or xvfb-run (scripts/setup.sh installs xvfb)\n", name);
            return 1;
        }
        QStringList args{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                         QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        qputenv("VESK_BENCH_UNDER_XVFB", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        return QProcess::execute(xvfb, args);
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "xcb");
    return std::nullopt;
}
