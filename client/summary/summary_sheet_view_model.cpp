/*
 * Runs the summary sheet: it fetches a chat's messages, takes a summary from the cache or the
 * service, and exposes the outcome as display texts to copy, forward or share as an image.
 * start(), refresh() and selectRange() lead to run(), which numbers itself with m_generation so
 * that a run overtaken by a newer one leaves the shown state alone. The coroutines hold a QPointer
 * to the sheet and test it after waiting, because the sheet can be destroyed meanwhile. m_loading
 * holds back refreshes and range changes, and m_sharing a second share.
 */
#include "summary_sheet_view_model.h"

#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "summary_api.h"
#include "summary_controller.h"
#include "summary_history.h"
#include "summary_share_image.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_json_safe.h"
#include "theme/theme_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSummarySheet, "vesk.summary.sheet")

namespace {

// The order is the index order that rangeLabels() hands out and selectRange() takes back, so index
// 1 is days7 in both.
const SummaryTimeRange kRanges[] = {SummaryTimeRange::hours24, SummaryTimeRange::days7, SummaryTimeRange::recent80};

QString runFailure(const std::exception &e)
{
    // A service failure keeps its bare code, because errorText() compares codes such as "timeout"
    // to pick a message; other failures are already readable text.
    if (const auto *api = dynamic_cast<const SummaryApiException *>(&e))
        return api->code();
    return failureText(e);
}

} // namespace

SummarySheetViewModel::SummarySheetViewModel(QObject *parent) : QObject(parent) {}

SummarySheetViewModel::~SummarySheetViewModel() = default;

void SummarySheetViewModel::setChatId(qint64 id)
{
    if (id == m_chatId)
        return;
    m_chatId = id;
    emit chatChanged();
}

void SummarySheetViewModel::setChatTitle(const QString &shown)
{
    // The cleaned title is what gets stored, so it is also what has to be compared; comparing the
    // given one could signal a change that is none.
    const QString title = TdText::name(shown);
    if (title == m_chatTitle)
        return;
    m_chatTitle = title;
    emit chatChanged();
}

void SummarySheetViewModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit chatChanged();
}

void SummarySheetViewModel::setController(SummaryController *controller) { m_controller = controller; }

SummaryController &SummarySheetViewModel::controller() const
{
    return m_controller ? *m_controller : SummaryController::shared();
}

// A client set on this object wins; otherwise the one of the surrounding context is looked up at
// each call.
TdClient *SummarySheetViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

QString SummarySheetViewModel::rangeLabel(SummaryTimeRange range)
{
    switch (range) {
    case SummaryTimeRange::hours24:
        return AppStrings::t(QStringLiteral("summaryRange24h"));
    case SummaryTimeRange::days7:
        return AppStrings::t(QStringLiteral("summaryRange7d"));
    case SummaryTimeRange::recent80:
        return AppStrings::t(QStringLiteral("summaryRangeRecent"));
    }
    return {};
}

QStringList SummarySheetViewModel::rangeLabels()
{
    QStringList out;
    for (SummaryTimeRange r : kRanges)
        out << rangeLabel(r);
    return out;
}

QString SummarySheetViewModel::errorText() const
{
    if (m_error.isEmpty())
        return {};
    // m_error holds a code, not a sentence, and is translated when read. A code without its own
    // message goes into the general failure text.
    if (m_error == u"not_configured")
        return AppStrings::t(QStringLiteral("summaryNeedSetup"));
    if (m_error == u"empty")
        return AppStrings::t(QStringLiteral("summaryEmpty"));
    if (m_error == u"timeout")
        return AppStrings::t(QStringLiteral("summaryTimeout"));
    QString value = m_error;
    // A service's error body is not shown: the status says what happened.
    if (value.startsWith(u"HTTP ")) {
        // "HTTP 500: some body" is cut to "HTTP 500"; a status without a colon is left whole.
        const qsizetype colon = value.indexOf(u':');
        if (colon > 0)
            value = value.left(colon);
    }
    return AppStrings::t(QStringLiteral("summaryFailed"), {{QStringLiteral("value1"), value}});
}

QString SummarySheetViewModel::resultTitle() const
{
    if (!m_result)
        return {};
    const QString title = m_result->title().trimmed();
    return title.isEmpty() ? AppStrings::t(QStringLiteral("summarySheetTitle")) : title;
}

QStringList SummarySheetViewModel::bullets() const
{
    // The image takes its rows from the same function, so the sheet and the shared card list the
    // same lines, including the fallback to raw text.
    return m_result ? SummaryShareImage::bullets(*m_result) : QStringList{};
}

QString SummarySheetViewModel::todoText() const
{
    if (!m_result || !m_result->hasTodo())
        return {};
    return SummaryShareImage::todoText(*m_result, AppStrings::t(QStringLiteral("summaryTodoLabel")));
}

QString SummarySheetViewModel::defaultBaseUrl() const { return controller().defaultBaseUrl(); }

QString SummarySheetViewModel::shareText() const
{
    if (!m_result)
        return {};
    return m_result->formatShareText(m_chatTitle, AppStrings::t(QStringLiteral("summaryShareFooter")),
                                     rangeLabel(m_range));
}

SummaryShareStyle SummarySheetViewModel::currentShareStyle()
{
    const ThemeController *theme = ThemeController::current();
    SummaryShareStyle style;
    // Without a theme the style is a fixed blue, light, and has no font families, which makeCard()
    // replaces with the application's font.
    style.brand = theme ? theme->brandColor() : QColor(0x2A, 0x8B, 0xF2);
    style.dark = theme && theme->isDark();
    if (theme)
        style.fontFamilies = theme->effectiveFontFamilyChain();
    return style;
}

QString SummarySheetViewModel::imageBaseName(const QString &chatTitle)
{
    const QString trimmed = chatTitle.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("vesk-summary") : QStringLiteral("vesk-summary-") + trimmed;
}

void SummarySheetViewModel::start()
{
    // Only the first call does anything. The chat has to be set before it, since run() copies the
    // chat's id when it begins and setChatId() starts no run.
    if (m_started)
        return;
    m_started = true;
    // An unforced run: a cached summary may answer it, unlike the runs from refresh() and
    // selectRange().
    run(false);
}

void SummarySheetViewModel::refresh()
{
    if (!m_loading)
        run(true);
}

// The address, model or key may have changed, so the summary is requested anew rather than taken
// from the cache.
void SummarySheetViewModel::settingsClosed() { refresh(); }

void SummarySheetViewModel::selectRange(int index)
{
    if (index < 0 || index >= int(std::size(kRanges)) || kRanges[index] == m_range || m_loading)
        return;
    m_range = kRanges[index];
    // The old result belongs to the old range and would otherwise stand under the new label while
    // loading. A plain refresh() does keep the earlier result on show.
    m_result.reset();
    m_error.clear();
    emit stateChanged();
    run(true);
}

QCoro::Task<> SummarySheetViewModel::run(bool force)
{
    QPointer<SummarySheetViewModel> self(this);
    // Counted before the configuration check, so that even a run that stops there makes an older,
    // still waiting run drop its outcome.
    const int generation = ++m_generation;
    SummaryController &summary = controller();
    if (!summary.isConfigured()) {
        m_error = QStringLiteral("not_configured");
        m_result.reset();
        m_loading = false;
        emit stateChanged();
        co_return;
    }
    m_loading = true;
    m_error.clear();
    m_sparse = false;
    emit stateChanged();
    // The members can change while the run waits; these copies keep the request and its cache
    // entry tied to the chat, range and title it began with.
    const qint64 chatId = m_chatId;
    const SummaryTimeRange range = m_range;
    const QString title = m_chatTitle;
    TdClient *td = client();
    try {
        // Thrown inside the try block so that a missing client ends in the catch below, with the
        // loading state cleared and an error shown.
        if (!td)
            throw std::runtime_error("no client");
        const SummaryHistoryBundle bundle = co_await SummaryHistory::fetch(*td, chatId, range);
        if (!self || generation != m_generation)
            co_return;
        if (bundle.isEmpty()) {
            m_loading = false;
            m_error = QStringLiteral("empty");
            emit stateChanged();
            co_return;
        }
        std::optional<SummaryResult> result;
        // The history is fetched even when the cache could answer, because the cache key includes
        // the bundle's messageId. A forced run skips the lookup but still stores its answer.
        if (!force)
            result = summary.cachedSummary(chatId, bundle.messageId, range);
        if (!result) {
            const WebRequest::Limits limits = m_limits.value_or(SummaryApi::defaultLimits());
            result = co_await SummaryApi::summarize(title, summary, summaryUiLanguageCode(), bundle.lines,
                                                    rangeLabel(range), limits);
            if (!self)
                co_return;
            // Stored before the generation test: an overtaken run's summary is still valid for its
            // own chat and range, so a later lookup can use it.
            summary.putCache(chatId, bundle.messageId, range, *result);
        }
        if (generation != m_generation)
            co_return;
        m_loading = false;
        m_result = result;
        m_sparse = bundle.sparse;
        emit stateChanged();
    } catch (const std::exception &e) {
        if (!self || generation != m_generation)
            co_return;
        m_loading = false;
        // Set before the log line, since errorText() reads it. m_result is not touched, so a
        // summary from before a failed refresh remains.
        m_error = runFailure(e);
        qCInfo(lcSummarySheet) << "summary failed:" << errorText();
        emit stateChanged();
    }
}

void SummarySheetViewModel::copy()
{
    if (!hasResult())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(shareText());
    prompts().toast(QStringLiteral("summaryCopied"));
}

void SummarySheetViewModel::forwardTo(qint64 chatId, const QString &title)
{
    // A chat id of 0 stands for no chat chosen.
    if (!hasResult() || chatId == 0)
        return;
    send(chatId, title, shareText());
}

// The title and text are taken by value because the coroutine is still using them after
// forwardTo() has returned and its references may be gone.
QCoro::Task<> SummarySheetViewModel::send(qint64 chatId, QString title, QString text)
{
    QPointer<SummarySheetViewModel> self(this);
    TdClient *td = client();
    if (!td)
        co_return;
    const QJsonObject request{{"@type", "sendMessage"},
                              {"chat_id", chatId},
                              {"input_message_content",
                               QJsonObject{{"@type", "inputMessageText"},
                                           {"text", QJsonObject{{"@type", "formattedText"}, {"text", text}}}}}};
    try {
        co_await td->query(request);
        // The message goes out even if the sheet is closed while waiting; only the notice depends
        // on it still being there.
        if (self)
            prompts().toast(AppStrings::t(QStringLiteral("chatForwardedToName"), {{QStringLiteral("value1"), title}}));
    } catch (const std::exception &e) {
        if (self)
            prompts().toast(
                AppStrings::t(QStringLiteral("chatForwardFailed"), {{QStringLiteral("value1"), failureText(e)}}));
    }
}

void SummarySheetViewModel::shareImage()
{
    if (!hasResult() || m_sharing)
        return;
    share();
}

QCoro::Task<> SummarySheetViewModel::share()
{
    QPointer<SummarySheetViewModel> self(this);
    // Set before the first wait, so a second tap is turned away by shareImage() while this share
    // is running.
    m_sharing = true;
    emit stateChanged();
    // Clears the busy state on the ways out where the sheet still exists. It tests self first
    // because it also runs after the catch block, where the sheet may be gone.
    const auto finish = [&] {
        if (!self)
            return;
        m_sharing = false;
        emit stateChanged();
    };
    try {
        const std::optional<QByteArray> png
            = buildSummarySharePng(currentShareStyle(), m_chatTitle, rangeLabel(m_range), *m_result,
                                   AppStrings::t(QStringLiteral("summaryTodoLabel")));
        if (!png || png->isEmpty()) {
            qCWarning(lcSummarySheet) << "summary share: headless render returned null";
            prompts().toast(QStringLiteral("summaryShareImageFailed"));
            finish();
            co_return;
        }
        const QString name = imageBaseName(m_chatTitle);
        // Copied to a local so that the save step after the wait uses the same platform as the
        // share step.
        const SummaryImageFiles::Platform platform = m_platform;
        const std::optional<QString> shared = co_await SummaryImageFiles::share(*png, name, platform);
        if (!self)
            co_return;
        // An empty optional means the share succeeded and a string names what went wrong.
        // Cancelling is the user's choice, so it neither shows a notice nor falls back to saving.
        if (!shared || *shared == u"cancelled") {
            finish();
            co_return;
        }
        qCInfo(lcSummarySheet).noquote() << "summary share: share failed (" + *shared + "), falling back to save";
        const std::optional<QString> saved = co_await SummaryImageFiles::save(*png, name, platform);
        if (!self)
            co_return;
        // save() is read the same way: no value is success, and "cancelled" passes through all
        // three branches without a notice.
        if (!saved) {
            prompts().toast(QStringLiteral("summaryShareImageSaved"));
        } else if (*saved == u"permission_denied") {
            qCWarning(lcSummarySheet) << "summary share: gallery permission denied";
            prompts().toast(QStringLiteral("summaryShareImageFailed"));
        } else if (*saved != u"cancelled") {
            qCWarning(lcSummarySheet).noquote() << "summary share: save failed: " + *saved;
            prompts().toast(QStringLiteral("summaryShareImageFailed"));
        }
    } catch (const std::exception &e) {
        qCWarning(lcSummarySheet) << "summary share: unexpected error:" << e.what();
        if (self)
            prompts().toast(QStringLiteral("summaryShareImageFailed"));
    }
    // Reached after the fallback save and after an exception; the earlier exits with a live sheet
    // call finish() themselves.
    finish();
}
