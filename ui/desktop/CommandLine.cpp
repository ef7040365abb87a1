/*
 * Turns the argument list into a CommandLine without printing or exiting: the outcome is left in
 * endAtOnce, output and exitCode for the caller. ReadCommandLine declares the options, parses,
 * checks their combinations through RunsError and TuneError, and reads the alarm list last. The
 * first complaint found is the one reported, and it outranks --help, which outranks --version. The
 * fields that describe a run are filled only when none of these ended the reading, so they rely on
 * the checks having passed.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

namespace pidterm {

namespace {

// QCommandLineParser names the program after the running file; the usage always says pidterm,
// as the man page does.
QString UsageText(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    // The parser's first line, with the running file's name, is replaced up to its line break; mid
    // keeps the break itself and all that follows.
    const qsizetype usageEnd = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: pidterm [options]") + text.mid(usageEnd);
}

// Qt's own options, which QApplication takes from the same command line: accepted here and
// left to it, kept out of the usage.
void AcceptQtOptions(QCommandLineParser& parser) {
    const char* const withValue[] = {
        "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
        "display",     "geometry",           "title",         "name"};
    const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char* name : withValue) {
        // The value name makes the parser take the next word as the option's value. Without it,
        // "offscreen" in "-platform offscreen" would count as a positional argument and RunsError
        // would refuse it as a stray word.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// What is wrong with --tune and --step together; empty when nothing is.
QString TuneError(const QCommandLineParser& parser, const QCommandLineOption& tune,
                  const QCommandLineOption& step, const QCommandLineOption& open) {
    // The parser itself refuses --tune with no word after it; this catches a value given as empty,
    // as in "--tune=".
    if (parser.isSet(tune) && parser.value(tune).isEmpty())
        return QStringLiteral("--tune needs the FILE of a recording.");
    if (parser.isSet(tune) && parser.isSet(open))
        return QStringLiteral("--tune and --open cannot be given together.");
    if (!parser.isSet(step)) return {};
    if (!parser.isSet(tune)) return QStringLiteral("--step is given only with --tune.");
    bool number = false;
    // toInt gives 0 and clears the flag for text that is no number or does not fit an int, so
    // "two" fails by the flag, and "0" by the range.
    const int n = parser.value(step).toInt(&number);
    if (!number || n < 1)
        return QStringLiteral("--step needs a set point change's number, from 1.");
    return {};
}

// What is wrong with --runs, its FOLDER and --csv; empty when nothing is.
QString RunsError(const QCommandLineParser& parser, const QCommandLineOption& runs,
                  const QCommandLineOption& csv, const QCommandLineOption& open,
                  const QCommandLineOption& tune) {
    const QStringList words = parser.positionalArguments();
    // Positional words have a meaning only with --runs, so without it the first one is reported.
    if (!parser.isSet(runs)) {
        if (parser.isSet(csv)) return QStringLiteral("--csv is given only with --runs.");
        if (!words.isEmpty()) return QStringLiteral("Unexpected argument '%1'.").arg(words.front());
        return {};
    }
    if (parser.isSet(open) || parser.isSet(tune))
        return QStringLiteral("--runs cannot be given with --open or --tune.");
    // One word is the folder; in "--runs a b" it is b that is named as unexpected.
    if (words.size() > 1) return QStringLiteral("Unexpected argument '%1'.").arg(words.at(1));
    return {};
}

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The operator's terminal for a serial PID temperature regulator."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Show the recorded run FILE (no port is opened)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption noRecord(QStringLiteral("no-record"),
                                      QStringLiteral("Do not record the runs of this session."));
    const QCommandLineOption reconnect(
        QStringLiteral("reconnect"),
        QStringLiteral("After a lost link, reconnect and go on instead of ending."));
    const QCommandLineOption tune(
        QStringLiteral("tune"),
        QStringLiteral("Print the tuning analysis of a set point change in the recorded run FILE "
                       "(no window is opened)."),
        QStringLiteral("FILE"));
    const QCommandLineOption step(
        QStringLiteral("step"),
        QStringLiteral("With --tune: the Nth set point change of the run (default: the one "
                       "answered by the most samples)."),
        QStringLiteral("N"));
    const QCommandLineOption alarm(
        QStringLiteral("alarm"),
        QStringLiteral("Alarms for this session, e.g. above=250,below=20,away=3/60s (also "
                       "rate=10/30s, reach=600s, silence=10s, recording, sound, safe=40)."),
        QStringLiteral("LIST"));
    const QCommandLineOption runs(
        QStringLiteral("runs"),
        QStringLiteral("Show every set point change of the recordings in FOLDER (default: the "
                       "recordings folder) in the runs window; no port is opened."));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral("With --runs: print the table as CSV instead (no window is opened)."));
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("With --runs: the folder of recordings."),
                                 QStringLiteral("[FOLDER]"));
    parser.addOption(open);
    parser.addOption(noRecord);
    parser.addOption(alarm);
    parser.addOption(reconnect);
    parser.addOption(tune);
    parser.addOption(step);
    parser.addOption(runs);
    parser.addOption(csv);
    // Qt's options are single words after one dash (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Has to come before parse, which refuses options it has not been told of.
    AcceptQtOptions(parser);

    CommandLine line;
    QString error;
    // parse, unlike process, only reports failure, which lets the usage text and exit code be
    // chosen here. RunsError runs before the other checks, so --runs with --tune is refused there;
    // TuneError still has to follow, as it is what refuses --step beside --runs.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
    } else if (const QString runsError = RunsError(parser, runs, csv, open, tune);
               !runsError.isEmpty()) {
        error = runsError;
    } else if (parser.isSet(open) && parser.value(open).isEmpty()) {
        error = QStringLiteral("--open needs the FILE of a recording.");
    } else {
        error = TuneError(parser, tune, step, open);
    }
    AlarmSettings alarms;
    // The list is read only when nothing else is wrong, so an earlier error is not overwritten. An
    // empty problem text means that the list was accepted.
    if (error.isEmpty() && parser.isSet(alarm)) {
        const std::string problem = ReadAlarmOption(parser.value(alarm).toStdString(), alarms);
        if (!problem.empty())
            error = QStringLiteral("--alarm: %1.").arg(QString::fromStdString(problem));
    }
    // Tested before --help and --version, so "--help --csv" is a usage error with code 2, not a
    // request for help.
    if (!error.isEmpty()) {
        line.endAtOnce = true;
        line.exitCode = 2;
        line.toErrorStream = true;
        line.output = QStringLiteral("pidterm: ") + error + QLatin1Char('\n') + UsageText(parser);
        return line;
    }
    // addHelpOption also offers --help-all, for Qt's options too; they are Qt's to document.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.endAtOnce = true;
        line.output = UsageText(parser);
        return line;
    }
    if (parser.isSet(version)) {
        line.endAtOnce = true;
        // PIDTERM_VERSION must be a string literal, as it is joined to its neighbours at compile
        // time.
        line.output = QStringLiteral("pidterm " PIDTERM_VERSION "\n");
        return line;
    }
    line.record = !parser.isSet(noRecord);
    line.reconnect = parser.isSet(reconnect);
    // Left unset without --alarm, so that the caller can tell no option from a list that was
    // given.
    if (parser.isSet(alarm)) line.alarms = alarms;
    // An option that was not given has an empty value, so an empty openFile or tuneFile means that
    // it is absent.
    line.openFile = parser.value(open);
    line.tuneFile = parser.value(tune);
    // The conversion needs no check here because TuneError has already accepted the number;
    // without --step the field keeps its 0.
    if (parser.isSet(step)) line.tuneStep = parser.value(step).toInt();
    line.runs = parser.isSet(runs);
    line.csv = parser.isSet(csv);
    // RunsError has let at most one word through, so the front one is the whole choice of folder.
    if (line.runs && !parser.positionalArguments().isEmpty())
        line.runsFolder = parser.positionalArguments().front();
    return line;
}

}  // namespace pidterm
