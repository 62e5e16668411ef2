// The main of every test program: an offscreen application, GoogleTest, the schema check of
// every request that reached the scripted TDLib during a test, and the QML faults of the log.
#include "fake_td.h"
#include "qml_warning_guard.h"
#include "tdlib/td_client.h"
#include "test_session.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

bool keepScriptedTd = false;

class SchemaCheckListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        if (!keepScriptedTd)
            fakeTd().reset();
    }
    void OnTestEnd(const testing::TestInfo &) override
    {
        const QStringList violations = fakeTd().takeSchemaViolations();
        for (const QString &v : violations)
            ADD_FAILURE() << "request rejected by the TDLib schema check: " << v.toStdString();
        for (const QString &id : fakeTd().takeUnknownIds())
            ADD_FAILURE() << "request with an id the scripted world never gave (rounded?): " << id.toStdString();
    }
};

// A test fails on the QML faults logged until its end, the start of its suite included; a
// suite fails on those logged at its own end.
class QmlFaultListener : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override { failOnFaults(); }
    void OnTestSuiteEnd(const testing::TestSuite &) override { failOnFaults(); }
    static void failOnFaults()
    {
        const QStringList faults = QmlFaultLog::take();
        if (!faults.isEmpty())
            ADD_FAILURE() << "the log has QML faults:\n" << faults.join(u'\n').toStdString();
    }
};

} // namespace

void keepScriptedTdAcrossTests(bool keep) { keepScriptedTd = keep; }

int main(int argc, char **argv)
{
    QmlFaultLog::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VESK_TDJSON"))
        qputenv("VESK_TDJSON", fakeTdPath().toUtf8());
    // Preferences and data files of this run only: test programs run side by side, and what
    // one writes (a cache, a display mode) must not reach another or the next run. The cache
    // folder stays shared, for the media framework's registry and the shader caches.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vesk-test-home-XXXXXX"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        if (home.isValid() && qEnvironmentVariableIsEmpty(name))
            qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    }
    // A widgets application, as the app's own: every test program is built with QtWidgets,
    // whose QtTest helpers take the application for a QApplication.
    QApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("VeskTests"));
    QGuiApplication::setApplicationName(QStringLiteral("VeskTests"));
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SchemaCheckListener);
    testing::UnitTest::GetInstance()->listeners().Append(new QmlFaultListener);
    int rc = RUN_ALL_TESTS();
    if (const QStringList faults = QmlFaultLog::take(); !faults.isEmpty()) {
        std::fprintf(stderr, "the log has QML faults after the last test:\n%s\n", qPrintable(faults.join(u'\n')));
        rc = rc == 0 ? 1 : rc;
    }
    if (TdClient *client = TdClient::sharedIfCreated()) {
        if (!client->shutdown()) {
            fflush(stdout);
            _exit(rc == 0 ? 3 : rc);
        }
    }
    return rc;
}
