#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// A required TDLib function that the library does not export.
class TdBindingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The one door to TDLib's JSON library: its four standard functions and the optional
// session-string functions, bound at run time.
class TdBindings {
public:
    using CreateClientIdFn = int (*)();
    using SendFn = void (*)(int, const char *);
    using ReceiveFn = const char *(*)(double);
    using ExecuteFn = const char *(*)(const char *);
    using ExportFn = const char *(*)(const char *, int, int, long long);
    using ImportFn = int (*)(const char *, const char *);
    using LastErrorFn = const char *(*)();

    // Binds the library that the process uses: VESK_TDJSON when set, else libtdjson.so
    // beside the app library, else the process's own symbols.
    static std::unique_ptr<TdBindings> open();
    // Binds the library at a path; falls back to the process's own symbols when it
    // cannot be loaded.
    static std::unique_ptr<TdBindings> openPath(const QString &path);
    // Binds from a handle of dlopen; throws TdBindingError for a missing required function.
    explicit TdBindings(void *handle);

    // The library path that open() would use, or empty for the process's own symbols.
    static QString libraryPath();

    int createClientId() const;
    void send(int clientId, const QByteArray &json) const;
    std::optional<QByteArray> receive(double timeoutSeconds) const;
    // The same without a copy: the bytes stay valid only until the next receive.
    std::optional<QByteArray> receiveUncopied(double timeoutSeconds) const;
    std::optional<QByteArray> execute(const QByteArray &json) const;

    // Throws UnsupportedOperationError when the library lacks the function, StateError
    // when it fails.
    QString exportSessionString(const QString &binlogPath, int apiId, qint64 userId) const;
    void importSessionString(const QString &sessionString, const QString &binlogPath) const;

    bool hasSessionExport() const { return m_export != nullptr; }
    bool hasSessionImport() const { return m_import != nullptr; }
    // Which names the optional functions were found under (empty when absent).
    const QString &exportSymbol() const { return m_exportName; }
    const QString &importSymbol() const { return m_importName; }
    const QString &lastErrorSymbol() const { return m_lastErrorName; }
    // True when the library has none of the session-string functions and the app's own
    // session-string layer serves them.
    bool usesSessionLayer() const { return m_sessionLayer; }

private:
    QString lastErrorOr(const char *fallback) const;

    CreateClientIdFn m_createClientId = nullptr;
    SendFn m_send = nullptr;
    ReceiveFn m_receive = nullptr;
    ExecuteFn m_execute = nullptr;
    ExportFn m_export = nullptr;
    ImportFn m_import = nullptr;
    LastErrorFn m_lastError = nullptr;
    QString m_exportName;
    QString m_importName;
    QString m_lastErrorName;
    bool m_sessionLayer = false;
};
