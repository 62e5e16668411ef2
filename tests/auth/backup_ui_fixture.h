#pragma once

#include "auth/barcode_scanner.h"
#include "components/screen_prompts.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/fake_backup_keychain.h"
#include "support/test_gate.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <memory>

// A scanner that finds no camera, whatever this machine has.
inline void withoutCamera(BarcodeScanner &scanner)
{
    scanner.setCameraFactory([](BarcodeCameraListener &) { return std::unique_ptr<BarcodeCamera>(); });
}

// Dialogs and toasts as a script: each question takes the next queued answer (else the
// default) and is kept with its options; a held question waits until released.
class FakePrompts : public ScreenPrompts {
public:
    struct Question {
        QString title;
        ConfirmDialogOptions options;
    };

    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override
    {
        questions << Question{titleKey, options};
        if (holdNext) {
            holdNext = false;
            co_await gate.wait();
        }
        co_return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }
    void toast(QString keyOrText) override { toasts << keyOrText; }

    QStringList titles() const
    {
        QStringList out;
        for (const Question &q : questions)
            out << q.title;
        return out;
    }

    QList<bool> answers;
    bool defaultAnswer = true;
    bool holdNext = false;
    // Released by the test to let a held question answer.
    Gate gate;
    QList<Question> questions;
    QStringList toasts;
};

// The host's keychain side of the backup channel, in memory, with the records the screens list.
struct FakeKeychain : FakeBackupKeychain {
    // A stored record; a name of "" leaves the name out, a user id of 0 the user id.
    static QByteArray record(const QString &id, const QString &createdAt, const QString &name = "N", qint64 userId = -1,
                             const QString &session = "c2Vzc2lvbg")
    {
        QString text
            = QStringLiteral(
                  R"({"format":"vesk.tdlib.session_string.v1","id":"%1","createdAt":"%2","sessionString":"%3")")
                  .arg(id, createdAt, session);
        if (!name.isEmpty())
            text += QStringLiteral(R"(,"name":"%1")").arg(name);
        if (userId != 0)
            text += QStringLiteral(R"(,"userId":%1)").arg(userId < 0 ? id : QString::number(userId));
        return (text + u'}').toUtf8();
    }
};
