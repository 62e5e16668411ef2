// The QML faults of the log that every test program's main fails a test on.
#include "qml_warning_guard.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Creates the QML text as an object of a fresh engine and lets its bindings run.
std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///faults/Probe.qml")));
    std::unique_ptr<QObject> object(component.create());
    QCoreApplication::processEvents();
    return object;
}

} // namespace

TEST(QmlFaultLog, CollectsWhatTheEngineReports)
{
    struct Case {
        const char *what;
        QByteArray qml;
    };
    const Case cases[] = {
        {"an object where a string goes", "import QtQuick\nItem { id: root; property string s: root }"},
        {"an unknown image provider", "import QtQuick\nImage { source: 'image://nosuchprovider/a' }"},
        {"an undefined name", "import QtQuick\nItem { width: noSuchName.width }"},
        {"a property of null", "import QtQuick\nItem { property Item other: null; width: other.width }"},
        {"a binding loop", "import QtQuick\nItem { width: height + 1; height: width + 1 }"},
    };
    QQmlEngine engine;
    for (const Case &c : cases) {
        (void)QmlFaultLog::take();
        const std::unique_ptr<QObject> object = create(engine, c.qml);
        EXPECT_FALSE(QmlFaultLog::take().isEmpty()) << c.what;
    }
    // A sound view logs nothing.
    const std::unique_ptr<QObject> sound = create(engine, "import QtQuick\nItem { width: 10; height: width }");
    EXPECT_TRUE(QmlFaultLog::take().isEmpty());
}

TEST(QmlFaultLog, OnlyFaultsAreCollected)
{
    qInfo("loaded file:///faults/Probe.qml");
    qWarning("TDLib error 400: PHONE_NUMBER_INVALID");
    EXPECT_TRUE(QmlFaultLog::take().isEmpty());
    qWarning("file:///faults/Probe.qml:3:5: unknown");
    qInfo("open chatInfo (no target)");
    EXPECT_EQ(QmlFaultLog::take().size(), 2);
    // The log of another program, such as a run of the app, line by line.
    QmlFaultLog::addFromOutput("vesk.startup: mark first-screen\nqrc:/qt/qml/Vesk/A.qml:3: TypeError: x\r\n");
    EXPECT_EQ(QmlFaultLog::take(), QStringList{QStringLiteral("qrc:/qt/qml/Vesk/A.qml:3: TypeError: x")});
}

TEST(QmlFaultLog, AnAllowanceLetsOnlyItsLinesPassWhileItLives)
{
    {
        const QmlFaultAllowance allowance(QStringLiteral("Probe.qml:7"), "the probe's provoked warning");
        qWarning("file:///faults/Probe.qml:7: TypeError: provoked");
        qWarning("file:///faults/Probe.qml:8: TypeError: another");
        EXPECT_EQ(QmlFaultLog::take(), QStringList{QStringLiteral("file:///faults/Probe.qml:8: TypeError: another")});
    }
    qWarning("file:///faults/Probe.qml:7: TypeError: provoked");
    EXPECT_EQ(QmlFaultLog::take().size(), 1);
    // One that lets nothing pass has outlived its use.
    EXPECT_NONFATAL_FAILURE({ const QmlFaultAllowance unused(QStringLiteral("Probe.qml:9"), "nothing"); },
                            "let no line of the log pass");
}
