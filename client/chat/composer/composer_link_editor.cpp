/*
 * Edits one link over a range of the composer's text and reports the outcome once through
 * finished(). The range is fixed at construction: an empty one means new linked text is inserted,
 * any other has its link set or cleared. apply() checks the address first and leaves the dialog
 * open with an error if it is refused.
 */
#include "composer_link_editor.h"

#include "emoji_text_controller.h"
#include "l10n/app_strings.h"
#include "rich_text_format.h"

#include <QUrl>
#include <algorithm>

ComposerLinkEditor::ComposerLinkEditor(EmojiTextEditingController *controller, int start, int end, QObject *parent)
    : QObject(parent),
      m_controller(controller),
      m_start(std::min(start, end)),
      m_end(std::max(start, end))
{
    // A bare caret has no link to look up, so the initial address stays empty and removal is not
    // offered.
    if (controller && m_start != m_end)
        m_initialUrl = controller->linkAt(m_start, m_end);
}

std::optional<QString> ComposerLinkEditor::normalizedUrl(const QString &typed)
{
    QString text = trimmedText(typed);
    if (text.isEmpty() || text.size() > 2048)
        return std::nullopt;
    for (const QChar c : std::as_const(text)) {
        if (isComposerWhitespace(c) || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    const qsizetype colon = text.indexOf(u':');
    // Lower case serves only the scheme test; the returned address keeps its typed case.
    const QString lower = text.toLower();
    const bool hasScheme = lower.startsWith(u"http://") || lower.startsWith(u"https://") || lower.startsWith(u"tg:")
        || lower.startsWith(u"mailto:") || lower.startsWith(u"tel:");
    if (!hasScheme) {
        // Another scheme is not offered as a link (javascript:, file:, ...).
        if (colon > 0) {
            const QString after = text.mid(colon + 1);
            // A colon may also start a port: "localhost:8080" passes by its digit and
            // "example.com:8080" by its dot, while "javascript:x" has neither and is refused.
            const bool port = !after.isEmpty() && after.front().isDigit();
            if (!text.left(colon).contains(u'.') && !port)
                return std::nullopt;
        }
        text.prepend(QStringLiteral("https://"));
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        const QString host = url.host();
        if (host.isEmpty() || host.startsWith(u'.') || host.endsWith(u'.'))
            return std::nullopt;
        // A single word such as "hello" would parse as a host, so a dot is required except for
        // localhost.
        if (!host.contains(u'.') && host != u"localhost")
            return std::nullopt;
    } else if (url.path().isEmpty() && url.host().isEmpty()) {
        // A scheme with nothing behind it, such as "mailto:", is no link.
        return std::nullopt;
    }
    return text;
}

bool ComposerLinkEditor::apply(const QString &text, const QString &url)
{
    if (m_finished || !m_controller)
        return false;
    const auto address = normalizedUrl(url);
    if (!address) {
        // Clearing the address of an existing link means removing it, which counts as success.
        if (trimmedText(url).isEmpty() && canRemove()) {
            remove();
            return true;
        }
        setError(AppStrings::t(QStringLiteral("composerLinkInvalid")));
        return false;
    }
    if (needsText()) {
        const QString shown = isBlankText(text) ? *address : text;
        m_controller->insertLink(shown, *address);
    } else {
        // The text changed under the dialog: the range is clamped to it.
        const int size = int(m_controller->text().size());
        // With a range of 5 to 9 and 7 characters left, the link covers 5 to 7.
        m_controller->setLink(std::min(m_start, size), std::min(m_end, size), *address);
    }
    finish(true);
    return true;
}

void ComposerLinkEditor::remove()
{
    if (m_finished)
        return;
    if (m_controller && !needsText()) {
        const int size = int(m_controller->text().size());
        m_controller->setLink(std::min(m_start, size), std::min(m_end, size), {});
    }
    finish(true);
}

void ComposerLinkEditor::cancel() { finish(false); }

void ComposerLinkEditor::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void ComposerLinkEditor::finish(bool applied)
{
    // The first outcome wins, so a cancel() after a successful apply() emits nothing.
    if (m_finished)
        return;
    m_finished = true;
    emit finished(applied);
}
