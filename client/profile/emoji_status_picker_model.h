#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class CustomEmojiPackStore;
class TdClient;

// The sheet that sets or clears the account's emoji status: the service's suggested
// statuses and, for premium accounts, the installed custom-emoji packs as tabs; a chosen
// duration. Nothing changes locally: the new status comes back through "updateUser".
class EmojiStatusPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The present status as decimal text; "0" or empty for none.
    Q_PROPERTY(QString currentStatus READ currentStatus WRITE setCurrentStatus NOTIFY changed)
    // A status is set: the sheet offers clearing it.
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY changed)
    // The suggested statuses have been asked for and answered.
    Q_PROPERTY(bool optionsLoaded READ optionsLoaded NOTIFY changed)
    // 0 the suggested statuses, k the k-th pack.
    Q_PROPERTY(int selectedTab READ selectedTab WRITE setSelectedTab NOTIFY changed)
    // The custom emoji ids of the shown tab, as decimal text.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    // The text shown in place of an empty tab; empty while there are cells or options load.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The pack tabs: [{emojiId, coverFileId}]; empty without premium.
    Q_PROPERTY(QVariantList packTabs READ packTabs NOTIFY changed)
    // How long a status stays: an index into durationLabels.
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY changed)
    Q_PROPERTY(QStringList durationLabels READ durationLabels CONSTANT)
    // The item whose window shows the failure toast.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY changed)

public:
    explicit EmojiStatusPickerModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it; store: the shared packs.
    EmojiStatusPickerModel(TdClient *client, CustomEmojiPackStore *store, QObject *parent = nullptr);

    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    QString currentStatus() const { return QString::number(m_current); }
    void setCurrentStatus(const QString &id);
    bool hasStatus() const { return m_current != 0; }
    bool optionsLoaded() const { return m_options.has_value(); }
    const QList<qint64> &options() const { return m_optionIds; }
    int selectedTab() const;
    void setSelectedTab(int tab);
    QList<qint64> cellIds() const;
    QVariantList cells() const;
    QString emptyText() const;
    QVariantList packTabs() const;
    int duration() const { return m_duration; }
    void setDuration(int index);
    static QStringList durationLabels();
    // Seconds of each duration; 0 keeps the status until it is changed.
    static QList<int> durationSeconds();
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    // Each opening: the packs load once, the options are asked for afresh.
    Q_INVOKABLE void open();
    // Sets the status of the shown tab's cell.
    Q_INVOKABLE void pick(int index);
    Q_INVOKABLE void clear();
    // The sheet closed without a pick; answers still on the way are dropped.
    Q_INVOKABLE void dismiss() { m_shown = false; }

    // The ids of an answer: "emoji_statuses" (each its own id or its type's), then
    // "custom_emoji_ids"; missing and zero ids are left out.
    static QList<qint64> idsOf(const QJsonObject &answer);
    // The set request for an id (0 clears) with an expiry (0 for none).
    static QJsonObject setRequest(qint64 id, qint64 expirationDate);

signals:
    void changed();
    // The sheet is to close after a pick.
    void finished();

private:
    TdClient &client() const;
    CustomEmojiPackStore &store() const;
    QCoro::Task<> loadOptions(int generation);
    QCoro::Task<> set(qint64 id);

    TdClient *m_client = nullptr;
    CustomEmojiPackStore *m_store = nullptr;
    qint64 m_current = 0;
    std::optional<QList<qint64>> m_options;
    QList<qint64> m_optionIds;
    int m_tab = 0;
    int m_duration = 0;
    int m_generation = 0;
    bool m_shown = false;
    bool m_setting = false;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
};
