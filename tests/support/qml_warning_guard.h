#pragma once

#include <QMessageLogContext>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <utility>

// The log lines that are faults of a QML view: an assignment of the wrong type, an unknown
// image provider, a script error, a binding loop, an opener without a target, and any
// warning that names a QML file.
inline bool isQmlFault(QtMsgType type, const QString &message)
{
    static const char *const kPatterns[]
        = {"Cannot assign",        "Invalid image provider", "TypeError",        "ReferenceError", "Unable to assign",
           "Binding loop",         "binding loop",           "(no target)",      "is not a type",  "is not defined",
           "Cannot read property", "Cannot call method",     "Could not convert"};
    for (const char *pattern : kPatterns) {
        if (message.contains(QLatin1String(pattern)))
            return true;
    }
    return type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String(".qml"));
}

// The QML faults of the program's log, collected from its first line on: the main of every
// test program installs it, and a test fails on what was collected until its end. Every line
// still goes on to the previous handler.
class QmlFaultLog {
public:
    static void install()
    {
        static bool installed = false;
        if (installed)
            return;
        installed = true;
        (void)mutex(), (void)faults(), (void)allowances();
        previous() = qInstallMessageHandler(&record);
    }
    // The faults collected since the last take.
    static QStringList take()
    {
        QMutexLocker lock(&mutex());
        return std::exchange(faults(), {});
    }
    // Adds the faults among the lines of another program's log, such as a run of the app.
    static void addFromOutput(const QByteArray &output)
    {
        for (const QByteArray &line : output.split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (isFault(QtWarningMsg, text)) {
                QMutexLocker lock(&mutex());
                faults() << text;
            }
        }
    }
    // Whether the line is a fault that no allowance lets pass.
    static bool isFault(QtMsgType type, const QString &message)
    {
        if (!isQmlFault(type, message))
            return false;
        QMutexLocker lock(&mutex());
        bool allowed = false;
        for (Allowance &a : allowances()) {
            if (message.contains(a.text)) {
                allowed = true;
                ++a.passed;
            }
        }
        return !allowed;
    }

private:
    friend class QmlFaultAllowance;
    struct Allowance {
        QString text;
        const void *owner;
        int passed = 0;
    };
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    // Never destroyed: a line can be logged while the program's other statics go.
    static QMutex &mutex()
    {
        static auto *m = new QMutex;
        return *m;
    }
    static QStringList &faults()
    {
        static auto *list = new QStringList;
        return *list;
    }
    static QList<Allowance> &allowances()
    {
        static auto *list = new QList<Allowance>;
        return *list;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (isFault(type, message)) {
            QMutexLocker lock(&mutex());
            faults() << message;
        }
        if (previous())
            previous()(type, context, message);
    }
};

// A QML fault that one test provokes on purpose (a check of an error path that Qt logs):
// while it lives, lines that contain the text are not collected. The reason says what the
// test provokes; an allowance that let no line pass fails the test, so none outlives its use.
class QmlFaultAllowance {
public:
    QmlFaultAllowance(QString text, const char *reason) : m_reason(reason)
    {
        QMutexLocker lock(&QmlFaultLog::mutex());
        QmlFaultLog::allowances().append({std::move(text), this});
    }
    ~QmlFaultAllowance()
    {
        int passed = 0;
        {
            QMutexLocker lock(&QmlFaultLog::mutex());
            QList<QmlFaultLog::Allowance> &list = QmlFaultLog::allowances();
            for (qsizetype i = list.size() - 1; i >= 0; --i) {
                if (list.at(i).owner == this) {
                    passed = list.at(i).passed;
                    list.removeAt(i);
                }
            }
        }
        EXPECT_GT(passed, 0) << "the allowance for " << m_reason << " let no line of the log pass";
    }
    QmlFaultAllowance(const QmlFaultAllowance &) = delete;
    QmlFaultAllowance &operator=(const QmlFaultAllowance &) = delete;

private:
    const char *m_reason;
};

// Collects the QML faults of the log while it lives, for a test that checks them itself;
// what it collects also fails the test through the program's own log.
class QmlWarningGuard {
public:
    QmlWarningGuard()
    {
        list().clear();
        previous() = qInstallMessageHandler(&record);
    }
    ~QmlWarningGuard() { qInstallMessageHandler(previous()); }
    QmlWarningGuard(const QmlWarningGuard &) = delete;
    QmlWarningGuard &operator=(const QmlWarningGuard &) = delete;

    static QStringList &list()
    {
        static QStringList warnings;
        return warnings;
    }
    QString text() const { return list().join(u'\n'); }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (isQmlFault(type, message) && QmlFaultLog::isFault(type, message))
            list() << message;
        if (previous())
            previous()(type, context, message);
    }
};
