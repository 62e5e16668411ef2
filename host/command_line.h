#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do by its arguments.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // Links to open, in the order given.
    QStringList links;
    // For Error: what was wrong, for the user.
    QString error;

    // arguments: the whole argument list, the program's name first. Qt's own options are
    // expected to be gone already, except where only --help and --version are looked for.
    static CommandLine parse(const QStringList &arguments);
    // Only --help and --version, before the application exists (they need no display).
    static CommandLine parseEarly(int argc, char **argv);
    static QString helpText();
    static QString versionText();
};
