#pragma once

#include "recording_composer_target.h"

#include "chat/composer/composer_prompts.h"

// The recording conversation side with the voice notes and locations it was asked to send.
class PanelComposerTarget : public RecordingComposerTarget {
public:
    struct Voice {
        QString path;
        int duration = 0;
    };
    QList<Voice> voices;
    QList<std::pair<double, double>> locations;

    void sendVoice(const QString &path, int durationSeconds) override { voices.append({path, durationSeconds}); }
    void sendLocation(double latitude, double longitude) override { locations.append({latitude, longitude}); }
};

// Prompts that answer every question as told and record the toasts.
class AnsweringPrompts : public ComposerPrompts {
public:
    bool answer = true;
    QStringList toasts;
    QStringList questions;
    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions) override
    {
        questions << titleKey;
        co_return answer;
    }
    void toast(const QString &key) override { toasts << key; }
};
