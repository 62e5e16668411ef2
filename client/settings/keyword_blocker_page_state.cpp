/*
 * Passes a settings page's reads and edits to a KeywordBlocker and relays its changed signal, so
 * the page reads the rules again. No copy of the rules is kept here; the state held is the
 * download flag and the toast target. A download stores the address first, then runs as a
 * coroutine that ends in one or two toasts.
 */
#include "keyword_blocker_page_state.h"

#include "keyword_blocker.h"

#include "l10n/app_strings.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcKeywordPage, "vesk.settings.keywords.page")

KeywordBlockerPageState::KeywordBlockerPageState(QObject *parent) : QObject(parent) { setBlocker(nullptr); }

void KeywordBlockerPageState::setBlocker(KeywordBlocker *blocker)
{
    // Without this, a replaced blocker would go on refreshing the page.
    disconnect(m_blockerConnection);
    m_blocker = blocker;
    m_blockerConnection = connect(&this->blocker(), &KeywordBlocker::changed, this, &KeywordBlockerPageState::changed);
    emit changed();
}

// The QPointer reads as null once an injected blocker is destroyed, and calls then go to the
// shared one.
KeywordBlocker &KeywordBlockerPageState::blocker() const { return m_blocker ? *m_blocker : KeywordBlocker::shared(); }

QStringList KeywordBlockerPageState::rules() const { return blocker().keywords(); }

bool KeywordBlockerPageState::filteringEnabled() const { return blocker().filteringEnabled(); }

void KeywordBlockerPageState::setFilteringEnabled(bool value)
{
    blocker().setFilteringEnabled(value);
    emit changed();
}

QString KeywordBlockerPageState::listUrl() const { return blocker().listUrl(); }

void KeywordBlockerPageState::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void KeywordBlockerPageState::add(const QString &rule) { blocker().add(rule); }

void KeywordBlockerPageState::remove(const QString &rule) { blocker().remove(rule); }

void KeywordBlockerPageState::download(const QString &url)
{
    if (m_downloading)
        return;
    // runDownload reads the address from the blocker, so it must be stored first.
    blocker().setListUrl(url);
    runDownload();
}

QCoro::Task<> KeywordBlockerPageState::runDownload()
{
    // The page can close during the download, so members are touched after the co_await only
    // through this guard.
    QPointer<KeywordBlockerPageState> self(this);
    m_downloading = true;
    emit downloadingChanged();
    QString toast;
    QStringList rejected;
    try {
        const KeywordListRefresh result = co_await blocker().refreshFromUrl();
        toast = result.added > 0
            ? AppStrings::t(u"keywordBlockerRulesAdded"_s, {{u"value1"_s, QString::number(result.added)}})
            : u"keywordBlockerRulesUpToDate"_s;
        rejected = result.rejected;
    } catch (const std::exception &e) {
        qCInfo(lcKeywordPage) << "keyword list download failed:" << e.what();
        toast = u"keywordBlockerDownloadFailed"_s;
    }
    if (!self)
        co_return;
    self->prompts().toast(toast);
    // After an exception the list is still empty, so a failure shows one toast.
    if (!rejected.isEmpty())
        self->prompts().toast(
            AppStrings::t(u"keywordBlockerRulesRejected"_s, {{u"value1"_s, QString::number(rejected.size())}}));
    self->m_downloading = false;
    emit self->downloadingChanged();
}
