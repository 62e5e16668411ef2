/*
 * Tests how TdBindings finds TDLib's functions and passes calls through them. Each test opens one
 * of several fake libraries, which differ in the optional session functions they export, then
 * scripts that library's answers and reads back the calls it recorded. Failures are checked by
 * exception type and message.
 */
#include "platform/app_errors.h"
#include "support/fake_td.h"
#include "tdlib/td_bindings.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// A fake library keeps its script and its recorded calls between tests, so they are cleared here.
// Results must be scripted after this call, or the reset wipes them.
std::unique_ptr<TdBindings> bind(const QString &path)
{
    auto b = TdBindings::openPath(path);
    fakeTdAt(path)->reset();
    return b;
}

// Returns a marker when nothing is thrown, so a missing failure shows up in the comparison.
// Exceptions other than AppError pass through and fail the test.
template <typename Fn> QString errorText(Fn fn)
{
    try {
        fn();
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(TdBindings, OptionalFunctionsAreFoundByNameOrder)
{
    // The current names win over the older ones when a library has both. The layer flag is what
    // tells the first row from the last, as their symbol names are the same.
    struct Case {
        QString path;
        QString exportName;
        QString lastErrorName;
        bool layer;
    } cases[] = {
        {fakeTdPath(), "td_vesk_export_session_string", "td_vesk_last_error", false},
        {fakeTdLegacyPath(), "td_quisto_export_session_string", "td_quisto_last_error", false},
        {fakeTdBothPath(), "td_vesk_export_session_string", "td_vesk_last_error", false},
        // Without any of them, the app's own layer serves under the current names.
        {fakeTdBarePath(), "td_vesk_export_session_string", "td_vesk_last_error", true},
    };
    for (const Case &c : cases) {
        auto b = bind(c.path);
        EXPECT_EQ(b->exportSymbol(), c.exportName) << c.path.toStdString();
        EXPECT_EQ(b->lastErrorSymbol(), c.lastErrorName) << c.path.toStdString();
        EXPECT_TRUE(b->hasSessionImport());
        EXPECT_EQ(b->usesSessionLayer(), c.layer) << c.path.toStdString();
    }
    // The call goes to the function found first.
    auto both = bind(fakeTdBothPath());
    fakeTdAt(fakeTdBothPath())->setExportResult("s");
    both->exportSessionString("/tmp/td.binlog", 1, 2);
    EXPECT_EQ(fakeTdAt(fakeTdBothPath())->exportCalls().at(0).symbol, "td_vesk_export_session_string");
}

TEST(TdBindings, LibraryFunctionsWinAndTheLayerServesOtherwise)
{
    // The library's own functions answer when it has them...
    auto own = bind(fakeTdPath());
    fakeTdAt(fakeTdPath())->setExportResult("from-library");
    // No file exists at this path, so only the library's scripted answer can produce this result.
    EXPECT_EQ(own->exportSessionString("/nonexistent/td.binlog", 1, 2), "from-library");
    EXPECT_EQ(fakeTdAt(fakeTdPath())->exportCalls().size(), 1);

    // ...and the layer answers for a library without them, with its own failure texts.
    auto bare = bind(fakeTdBarePath());
    EXPECT_EQ(errorText([&] { bare->exportSessionString("/nonexistent/td.binlog", 1, 2); }),
              "Cannot read TDLib session file /nonexistent/td.binlog: No such file or directory");
    // One character is not valid base64, so the import fails on the string before the missing
    // directory matters.
    EXPECT_EQ(errorText([&] { bare->importSessionString("s", "/nonexistent/td.binlog"); }),
              "TDLib session string is not valid base64url");
    EXPECT_THROW(bare->exportSessionString("/nonexistent/td.binlog", 1, 2), StateError);
    // An empty call list proves that the failures above came from the layer and not from the fake.
    EXPECT_TRUE(fakeTdAt(fakeTdBarePath())->exportCalls().isEmpty());
}

TEST(TdBindings, ExportPassesArgumentsAndZero)
{
    auto b = bind(fakeTdPath());
    FakeTdControl &fake = *fakeTdAt(fakeTdPath());
    fake.setExportResult("c2Vzc2lvbg");
    // The user id is 2^53 + 1, which a double cannot hold: passing through one would turn it into
    // 9007199254740992 and fail the check below.
    EXPECT_EQ(b->exportSessionString("/data/td.binlog", 24150382, 9007199254740993LL), "c2Vzc2lvbg");
    const FakeTdExportCall call = fake.exportCalls().at(0);
    EXPECT_EQ(call.binlogPath, "/data/td.binlog");
    EXPECT_EQ(call.apiId, 24150382);
    EXPECT_EQ(call.third, 0);
    EXPECT_EQ(call.userId, 9007199254740993LL);
}

TEST(TdBindings, FailuresUseLastErrorOrFallback)
{
    auto b = bind(fakeTdPath());
    FakeTdControl &fake = *fakeTdAt(fakeTdPath());
    // Stands for a null export result; for import, a nonzero code is the failure.
    fake.setExportResult(std::nullopt);
    fake.setImportResult(1);
    // No last-error text: the fixed fallbacks.
    EXPECT_EQ(errorText([&] { b->exportSessionString("p", 1, 2); }), "Unknown TDLib session string export error");
    EXPECT_EQ(errorText([&] { b->importSessionString("s", "p"); }), "Unknown TDLib session string import error");
    fake.setLastError("binlog is locked");
    EXPECT_EQ(errorText([&] { b->exportSessionString("p", 1, 2); }), "binlog is locked");
    EXPECT_EQ(errorText([&] { b->importSessionString("s", "p"); }), "binlog is locked");
    EXPECT_THROW(b->importSessionString("s", "p"), StateError);
    // The last-error text is still set here, so success must be judged by the return code alone.
    fake.setImportResult(0);
    EXPECT_NO_THROW(b->importSessionString("s", "p"));
    EXPECT_EQ(fake.importCalls().last().sessionString, "s");
}

// A library that cannot be loaded does not fail the binding by itself; only missing functions do.
TEST(TdBindings, UnloadableLibraryFallsBackToOwnSymbols)
{
    // This test program links the scripted TDLib, so the process's own symbols serve.
    auto b = TdBindings::openPath("/nonexistent/libtdjson.so");
    EXPECT_GT(b->createClientId(), 0);
    EXPECT_EQ(b->exportSymbol(), "td_vesk_export_session_string");
}

TEST(TdBindings, MissingRequiredFunctionFailsTheBinding)
{
    // A library handle of something that is not TDLib.
    void *handle = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    EXPECT_THROW(TdBindings b(handle), TdBindingError);
}

TEST(TdBindings, RoundTripThroughTheJsonInterface)
{
    auto b = bind(fakeTdPath());
    const int id = b->createClientId();
    EXPECT_GT(id, 0);
    b->send(id, R"({"@type":"getOption","name":"version","@extra":"x"})");
    std::optional<QByteArray> first;
    // Waits at most about ten seconds, 100 tries of 0.1 each, and stops at the first message.
    for (int i = 0; i < 100 && !first; ++i)
        first = b->receive(0.1);
    ASSERT_TRUE(first);
    // The authorization update arrives before the answer to getOption, although nothing asked for
    // it.
    EXPECT_TRUE(first->contains("authorizationStateWaitTdlibParameters"));
    // Unlike send, execute takes no client id and hands back its answer directly.
    const auto answer = b->execute(R"({"@type":"setLogVerbosityLevel","new_verbosity_level":1})");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->contains("\"ok\""));
}
