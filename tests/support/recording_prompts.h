/*
 * Stands in for the user in screen tests: confirm logs the question and finishes without
 * suspending, with a scripted answer.
 */
#pragma once

#include "components/screen_prompts.h"

#include <QList>
#include <QStringList>

// Questions answered as the test says, toasts recorded.
class RecordingPrompts : public ScreenPrompts {
public:
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override
    {
        questions << titleKey;
        messages << options.message;
        allDestructive = allDestructive && options.destructive;
        // Answers go from the front, and none left means yes: {false} gives no, then yes.
        const bool yes = answers.isEmpty() ? true : answers.takeFirst();
        co_return yes;
    }
    void toast(QString keyOrText) override { toasts << keyOrText; }
    QStringList questions;
    QStringList messages;
    QList<bool> answers;
    QStringList toasts;
    bool allDestructive = true;
};
