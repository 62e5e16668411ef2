#pragma once

#include "chat/info/chat_folder_rows.h"
#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <chrono>

class TdClient;
struct ChatAnswer;

// Which of the user's chat folders hold one chat, with a switch for each: a change writes
// the folder's whole definition back, rebuilt from the one last read with only the chat's
// entries changed. A new folder can be made that holds the chat. Read once when the page
// opens; TDLib's updates are not followed meanwhile.
class FolderMembershipViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chat; set before load().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // A load or a creation is under way.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The load's error text; empty when it went well.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(ChatFolderRows *folders READ folders CONSTANT)
    // A folder holds the chat by its rules but its definition could not be read, so the
    // chat cannot be taken out of it here.
    Q_PROPERTY(bool showsRuleNote READ showsRuleNote NOTIFY showsRuleNoteChanged)
public:
    // TDLib's limit on a folder name.
    static constexpr int kNameLimit = 12;
    static constexpr std::chrono::milliseconds kRequestLimit{15000};

    explicit FolderMembershipViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    FolderMembershipViewModel(TdClient *client, qint64 chatId, QObject *parent = nullptr);
    ~FolderMembershipViewModel() override;

    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    ChatFolderRows *folders() const { return m_rows; }
    bool showsRuleNote() const { return m_showsRuleNote; }

    // (Re)reads the folders.
    Q_INVOKABLE void load();
    // Puts the chat into one folder or takes it out; the switch goes back quietly when TDLib
    // refuses.
    Q_INVOKABLE void toggle(int folderId, bool include);
    // Makes a folder of the name (trimmed) that holds the chat; nothing for a blank name.
    Q_INVOKABLE void createFolder(const QString &name);

    // The folder's shown name: its own, else the info's, else "Folder <id>".
    static QString folderTitle(const QJsonObject &folder, const QJsonObject &info, int folderId);
    // The ids under a key of a folder.
    static QSet<qint64> ids(const QJsonObject &folder, const char *key);
    // The definition to write when the chat goes into the folder or out of it. Every key of
    // the folder travels as it was read but the chat's entries; a chat held by the folder's
    // rules is excluded to take it out.
    static QJsonObject withMembership(const QJsonObject &folder, qint64 chatId, bool include, bool includedByRules);
    // A new folder of the name that holds only the chat.
    static QJsonObject newFolder(const QString &name, qint64 chatId);

signals:
    void chatIdChanged();
    void pageChanged();
    void loadingChanged();
    void errorChanged();
    void showsRuleNoteChanged();

private:
    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<ChatAnswer> ask(QJsonObject request);
    // True when the folders were read.
    QCoro::Task<bool> loadAsync(quint64 generation, QJsonObject extraInfo);
    QCoro::Task<> toggleAsync(ChatFolderRow row, bool include);
    QCoro::Task<> createAsync(QString name);
    void setLoading(bool loading);
    void setError(const QString &error);

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    bool m_loading = false;
    QString m_error;
    quint64 m_generation = 0;
    bool m_showsRuleNote = false;
    ChatFolderRows *m_rows;
};
