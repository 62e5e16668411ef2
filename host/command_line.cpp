/*
 * Works out from the arguments whether to run, show help, show the version or report an error, and
 * collects the links to open. An early scan of the raw arguments looks for help and version alone,
 * while the full parse uses Qt's parser and also finds links and mistakes. In both, help wins over
 * version.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Holds the option objects next to the parser, so parse() can query the very options that were
// registered and helpText() describes the same set.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and exits.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and exits.")};

    Parser()
    {
        parser.setApplicationDescription(QStringLiteral("Desktop client for the Telegram messaging service."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument(QStringLiteral("link"),
                                     QStringLiteral("A link to open: tg://, https://t.me/..., a proxy or theme link."),
                                     QStringLiteral("[link...]"));
    }
};

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    Parser p;
    CommandLine result;
    const bool parsed = p.parser.parse(arguments);
    // Help and version are tested before the parse result, so --help together with an unknown
    // option still shows help and not the error.
    if (p.parser.isSet(p.help)) {
        result.action = Action::Help;
    } else if (p.parser.isSet(p.version)) {
        result.action = Action::Version;
    } else if (!parsed) {
        result.action = Action::Error;
        result.error = p.parser.errorText();
    } else {
        for (const QString &link : p.parser.positionalArguments()) {
            // Blank arguments are dropped, so an empty string passed by a launcher does not count
            // as a link.
            if (!link.trimmed().isEmpty())
                result.links << link.trimmed();
        }
    }
    return result;
}

CommandLine CommandLine::parseEarly(int argc, char **argv)
{
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // Whatever follows -- is positional, so a later --help is not taken as an option.
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help" || argument == "-?")
            return {Action::Help, {}, {}};
        // Does not return yet, because a later help option still takes precedence: -v -h gives
        // Help.
        if (argument == "-v" || argument == "--version")
            result.action = Action::Version;
    }
    return result;
}

QString CommandLine::helpText()
{
    Parser p;
    return p.parser.helpText();
}

QString CommandLine::versionText()
{
    // The name and version have to be set on QCoreApplication before this is called.
    return QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n';
}
