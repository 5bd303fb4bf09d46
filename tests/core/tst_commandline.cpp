// The programs' command lines: options read against a table, the errors every program
// says alike, --help and --version, and where a start from the menu works.

#include "core/commandline.h"
#include "core/language.h"
#include "tests/support/controlcharacters.h"
#include "tests/support/helplisting.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// A windowed program with a few options of each kind beside --menu and --port.
ProgramCommandLine testProgram()
{
    // The section, the options and the help text built here are the ones the later expectations
    // check. The help listing shows that windowProgram supplies --menu, --port PATH, --language
    // LANG, -h/--help and -v/--version.
    ProgramCommandLine program = windowProgram(QStringLiteral("Kelvor"), QStringLiteral("Configurator."),
                                               QStringLiteral("configurator"),
                                               QStringLiteral("use the serial port PATH for this run"));
    // This name comes out as the heading "Without a window:" in the help text.
    const QString section = QStringLiteral("Without a window");
    // The empty value name makes this a switch: "--headless=x" would be refused the same way as
    // "--menu=yes".
    program.options.push_back(
        {{QStringLiteral("headless")}, {}, QStringLiteral("run without a window"), section});
    // The last field names a companion option. Using --log-dir without --headless gives "option
    // --log-dir goes with --headless".
    program.options.push_back({{QStringLiteral("log-dir")},
                               QStringLiteral("DIR"),
                               QStringLiteral("where the logs go"),
                               section,
                               false,
                               {},
                               QStringLiteral("headless")});
    // Also one of Qt's names: the program's own option wins.
    program.options.push_back({{QStringLiteral("name")},
                               QStringLiteral("NAME"),
                               QStringLiteral("the name in topics"),
                               section,
                               false,
                               {},
                               QStringLiteral("headless")});
    // The empty description and the refusal text keep --secret out of the help. Any use of it
    // fails with exactly that text, and its value is never echoed.
    program.options.push_back({{QStringLiteral("secret")},
                               QStringLiteral("WORD"),
                               {},
                               section,
                               false,
                               QStringLiteral("a secret is never taken from the command line")});
    return program;
}

// Sets or clears an environment variable for one scope.
class EnvironmentValue
{
public:
    // Both the old value and whether the variable was set are recorded, so an empty value can be
    // told apart from an unset one. A null QString unsets the variable; any other value sets it.
    EnvironmentValue(const char* name, const QString& value) : m_name(name), m_old(qgetenv(name))
    {
        m_had = qEnvironmentVariableIsSet(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    // Puts back the earlier value, or removes the variable if it was not set, so one row's
    // environment never reaches the next.
    ~EnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private:
    // The menu-folder tests change the current folder, so the starting one is saved once and
    // restored after every test.
    QString m_startFolder;

private Q_SLOTS:
    void initTestCase() { m_startFolder = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_startFolder); }

    void readsOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QString>("port");
        // Each row's arguments follow the program name, "Kelvor".
        QTest::newRow("none") << QStringList() << false << "";
        QTest::newRow("menu") << QStringList{"--menu"} << true << "";
        // Qt's own options and their values are passed over without error, and "-reverse" is not
        // taken as a value.
        QTest::newRow("Qt's options pass")
            << QStringList{"-platform", "offscreen", "-reverse", "--menu"} << true << "";
        QTest::newRow("Qt's option joined") << QStringList{"-style=fusion"} << false << "";
        // "-menu" means --menu, not the letters m, e, n, u.
        QTest::newRow("a word of one dash is a whole name") << QStringList{"-menu"} << true << "";
        QTest::newRow("path") << QStringList{"--port", "/dev/ttyUSB0"} << false << "/dev/ttyUSB0";
        QTest::newRow("joined") << QStringList{"--port=/dev/serial/by-id/usb-x"} << false
                                << "/dev/serial/by-id/usb-x";
        QTest::newRow("COM name") << QStringList{"--menu", "--port", "COM3"} << true << "COM3";
        // The word after --port is always its value, even when it looks like an option.
        QTest::newRow("path that looks like an option")
            << QStringList{"--port", "--help"} << false << "--help";
        QTest::newRow("last one counts")
            << QStringList{"--port", "COM1", "--port", "COM2"} << false << "COM2";
        // The program's own --name wins over Qt's option of the same name. --headless is present,
        // so its companion rule is met.
        QTest::newRow("own option with Qt's name")
            << QStringList{"--headless", "--name", "tank", "--log-dir", "logs"} << false << "";
        QTest::newRow("language") << QStringList{"--language", "en", "--menu"} << true << "";
    }
    // A successful parse must leave no error. answer then returns nullopt, which means the program
    // goes on, and prints nothing on either stream.
    void readsOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, menu);
        QFETCH(QString, port);
        CommandLine commandLine(testProgram());
        QVERIFY2(commandLine.parse(QStringList{QStringLiteral("Kelvor")} + arguments),
                 qPrintable(commandLine.error()));
        QCOMPARE(commandLine.error(), QString());
        QCOMPARE(commandLine.isSet(QStringLiteral("menu")), menu);
        QCOMPARE(commandLine.value(QStringLiteral("port")), port);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        QCOMPARE(commandLine.answer(outStream, errStream), std::nullopt);
        QVERIFY(out.isEmpty());
        QVERIFY(err.isEmpty());
    }

    // One line on standard error, exit status 2, and nothing of a refused value said back.
    void wrongCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // An empty value, whether joined with "=" or given apart, is refused with the same text as
        // a missing one.
        const QString portNeedsValue = QStringLiteral("option --port needs a value (PATH)");
        QTest::newRow("missing path") << QStringList{"--port"} << portNeedsValue;
        QTest::newRow("missing path after others") << QStringList{"--menu", "--port"} << portNeedsValue;
        QTest::newRow("empty path") << QStringList{"--port="} << portNeedsValue;
        QTest::newRow("empty path apart") << QStringList{"--port", ""} << portNeedsValue;
        QTest::newRow("unknown") << QStringList{"--colour"} << "unknown option --colour";
        QTest::newRow("unknown of one dash") << QStringList{"-colour", "--menu"} << "unknown option -colour";
        QTest::newRow("unknown with a value") << QStringList{"--colour=red"} << "unknown option --colour";
        // The escape character is written back as the visible text \x1b, so the error cannot act
        // on the terminal.
        QTest::newRow("unknown with a control character")
            << QStringList{QStringLiteral("--col\x1b[2Jour")} << "unknown option --col\\x1b[2Jour";
        QTest::newRow("value to a switch") << QStringList{"--menu=yes"} << "option --menu takes no value";
        QTest::newRow("port with a line break")
            << QStringList{QStringLiteral("--port=/dev/ttyUSB0\nCOM9")}
            << "option --port: a port name may not hold control characters";
        QTest::newRow("port with an escape") << QStringList{"--port", QStringLiteral("COM1\x1b")}
                                             << "option --port: a port name may not hold control characters";
        QTest::newRow("language not pl or en")
            << QStringList{"--language", "de"} << "option --language: the language is pl or en";
        QTest::newRow("language in capitals")
            << QStringList{"--language=EN"} << "option --language: the language is pl or en";
        QTest::newRow("language missing")
            << QStringList{"--language"} << "option --language needs a value (LANG)";
        QTest::newRow("bare word") << QStringList{"menu"} << "unexpected argument 'menu'";
        // "--" ends the options, so anything after it, even a known option, is an unexpected
        // argument.
        QTest::newRow("after the end of options")
            << QStringList{"--", "--menu"} << "unexpected argument '--menu'";
        QTest::newRow("option without the one it goes with")
            << QStringList{"--log-dir", "logs"} << "option --log-dir goes with --headless";
        QTest::newRow("own option with Qt's name, alone")
            << QStringList{"--name", "tank"} << "option --name goes with --headless";
        const QString refused = QStringLiteral("a secret is never taken from the command line");
        QTest::newRow("refused") << QStringList{"--secret", "hunter2"} << refused;
        QTest::newRow("refused, joined") << QStringList{"--secret=hunter2"} << refused;
        QTest::newRow("refused, without value") << QStringList{"--menu", "--secret"} << refused;
        // A refused option is reported ahead of an unknown option or a missing companion given
        // before it.
        QTest::newRow("refused before an unknown")
            << QStringList{"--bogus", "--secret", "hunter2"} << refused;
        QTest::newRow("refused before a missing companion")
            << QStringList{"--log-dir", "logs", "--secret", "hunter2"} << refused;
    }
    void wrongCommandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        CommandLine commandLine(testProgram());
        QVERIFY(!commandLine.parse(QStringList{QStringLiteral("Kelvor")} + arguments));
        QCOMPARE(commandLine.error(), error);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // The error goes only to standard error, prefixed with the program name and ": ", and ends
        // with one newline. Standard output stays empty.
        QCOMPARE(commandLine.answer(outStream, errStream), std::optional<int>(CommandLine::WrongUsage));
        QCOMPARE(out, QString());
        QCOMPARE(err, QStringLiteral("Kelvor: ") + error + u'\n');
        // The refused secret's value must never appear in the error text.
        QVERIFY(!err.contains(QStringLiteral("hunter2")));
    }

    // A port name with a control character is refused in one line, for either spelling;
    // nothing of it is taken.
    void portWithControlCharactersRefused_data()
    {
        // Adds a row for each control character, each holding a "name" column built from this port
        // path.
        ControlCharacters::addRows(QStringLiteral("/dev/ttyUSB0"));
    }
    void portWithControlCharactersRefused()
    {
        QFETCH(QString, name);
        // Both the separate and the joined spelling must give the same refusal.
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("--port"), name}, QStringList{QStringLiteral("--port=") + name}}) {
            CommandLine commandLine(testProgram());
            QVERIFY(!commandLine.parse(QStringList{QStringLiteral("Kelvor")} + arguments));
            QCOMPARE(commandLine.error(),
                     QStringLiteral("option --port: a port name may not hold control characters"));
            QString out;
            QString err;
            QTextStream outStream(&out);
            QTextStream errStream(&err);
            QCOMPARE(commandLine.answer(outStream, errStream), std::optional<int>(CommandLine::WrongUsage));
            QVERIFY(out.isEmpty());
            // Exactly one newline: the refusal fits on a single line whatever control character is
            // in the name.
            QCOMPARE(err.count(u'\n'), 1);
        }
    }

    // --help and --version are answered on standard output whatever else is given.
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printed"); // the start of it
        // Only the start of the output is compared. The version line embeds KELVOR_VERSION and is
        // followed by the licence line.
        const QString help = QStringLiteral("Usage: Kelvor [options]\nConfigurator.\n\nOptions:\n");
        const QString version = QStringLiteral("Kelvor " KELVOR_VERSION "\nLicense GPL-3.0-or-later");
        QTest::newRow("help") << QStringList{"--help"} << help;
        QTest::newRow("short help") << QStringList{"-h"} << help;
        QTest::newRow("version") << QStringList{"--version"} << version;
        QTest::newRow("short version") << QStringList{"-v"} << version;
        QTest::newRow("help wins over the menu") << QStringList{"--menu", "--help"} << help;
        // Help is still answered even with an unknown option and a --port that has no value.
        QTest::newRow("help wins over an error") << QStringList{"--colour", "--help", "--port"} << help;
        QTest::newRow("help wins over version") << QStringList{"--version", "--help"} << help;
    }
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printed);
        CommandLine commandLine(testProgram());
        // The parse result is not checked: answer must print the help or version and return 0
        // either way.
        commandLine.parse(QStringList{QStringLiteral("Kelvor")} + arguments);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        QCOMPARE(commandLine.answer(outStream, errStream), std::optional<int>(0));
        QVERIFY2(out.startsWith(printed), qPrintable(out));
        QCOMPARE(err, QString());
    }

    // Each option listed once, in its section, its description starting in one column for
    // all; Qt's options and refused ones not listed; no line wider than a terminal.
    void helpListsEachOptionOnceAligned()
    {
        // listedOptions comes from the help-listing support and returns the option column of each
        // listed line in order.
        const QString help = CommandLine(testProgram()).helpText();
        const QStringList listed = listedOptions(help);
        QCOMPARE(listed, (QStringList{"--menu", "--port PATH", "--language LANG", "-h, --help",
                                      "-v, --version", "--headless", "--log-dir DIR", "--name NAME"}));
        QVERIFY2(help.contains(QStringLiteral("\nWithout a window:\n  --headless ")), qPrintable(help));
        QVERIFY2(help.endsWith(QStringLiteral("\n\nQt's own options, such as -platform and -style, are "
                                              "accepted too.\n")),
                 qPrintable(help));
        // --secret has no description and is refused, so it never appears. No option falls back to
        // a generic VALUE name.
        QVERIFY(!help.contains(QStringLiteral("secret")));
        QVERIFY(!help.contains(QStringLiteral("VALUE")));
        // The first option line sets the description column, and every later option line must
        // match it.
        qsizetype column = -1;
        for (const QString& line : help.split(u'\n')) {
            QVERIFY2(line.size() <= 79, qPrintable(line));
            if (!line.startsWith(QStringLiteral("  -")))
                continue;
            // Looks from position 3 for two spaces followed by a non-space; adding 2 gives where
            // the description starts. If nothing is found, indexOf gives -1 and start becomes 1,
            // which the next check rejects.
            const qsizetype start = line.indexOf(QRegularExpression(QStringLiteral("  \\S")), 3) + 2;
            QVERIFY2(start > 2, qPrintable(line));
            if (column < 0)
                column = start;
            QCOMPARE(start, column);
        }
        // A description too long for one line goes on in the same column.
        const QRegularExpression goesOn(
            QStringLiteral("\n {%1}\\(default ~/.local/share/kelvor/configurator").arg(column));
        QVERIFY2(help.contains(goesOn), qPrintable(help));
    }

    // --language wins; else the desktop's first language, English only when it is English.
    void windowLanguage_data()
    {
        // An empty option means --language was not given.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<bool>("english");
        QTest::newRow("English desktop") << "" << QStringList{"en-US", "en"} << true;
        QTest::newRow("British, by underscore") << "" << QStringList{"en_GB"} << true;
        QTest::newRow("bare en") << "" << QStringList{"en"} << true;
        QTest::newRow("Polish desktop") << "" << QStringList{"pl-PL", "en-US"} << false;
        QTest::newRow("English only second") << "" << QStringList{"de-DE", "en-US"} << false;
        QTest::newRow("German desktop") << "" << QStringList{"de-DE"} << false;
        QTest::newRow("C locale") << "" << QStringList{"C"} << false;
        QTest::newRow("no language") << "" << QStringList{} << false;
        // "eng" is not English: the check needs "en" alone or followed by "-" or "_".
        QTest::newRow("a word that only begins like en") << "" << QStringList{"eng"} << false;
        QTest::newRow("option pl on an English desktop") << "pl" << QStringList{"en-US"} << false;
        QTest::newRow("option en on a German desktop") << "en" << QStringList{"de-DE"} << true;
        // The option wins even when the desktop reports no usable language.
        QTest::newRow("option en in the C locale") << "en" << QStringList{"C"} << true;
    }
    void windowLanguage()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, uiLanguages);
        QFETCH(bool, english);
        QCOMPARE(::windowLanguage(option, uiLanguages) == Language::English, english);
    }

    // The folder is XDG_DATA_HOME/kelvor/configurator, or HOME/.local/share/kelvor/configurator
    // when XDG_DATA_HOME is unset.
    void menuFolderIsMadeAndEntered_data()
    {
        QTest::addColumn<QString>("dataHome"); // relative to a scratch folder; null: unset
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("exists");
        QTest::newRow("XDG_DATA_HOME")
            << QStringLiteral("data") << QStringLiteral("data/kelvor/configurator") << false;
        QTest::newRow("already there")
            << QStringLiteral("data") << QStringLiteral("data/kelvor/configurator") << true;
        QTest::newRow("default under home")
            << QString() << QStringLiteral("home/.local/share/kelvor/configurator") << false;
    }
    void menuFolderIsMadeAndEntered()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);
        QFETCH(bool, exists);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        // HOME points into the scratch folder so that the default path is made there. Both
        // variables are restored when the test ends.
        const EnvironmentValue home("HOME", scratch.filePath(QStringLiteral("home")));
        const EnvironmentValue data("XDG_DATA_HOME",
                                    dataHome.isNull() ? QString() : scratch.filePath(dataHome));
        const QString folder = scratch.filePath(expected);
        // A folder that already exists, with a file in it, checks that entering it keeps what is
        // there.
        if (exists) {
            QVERIFY(QDir().mkpath(folder));
            QFile kept(folder + QStringLiteral("/monitorK2.ini"));
            QVERIFY(kept.open(QIODevice::WriteOnly));
        }
        // menuWorkingFolder only works out the path; enterMenuWorkingFolder makes the folder and
        // changes into it.
        QCOMPARE(menuWorkingFolder(QStringLiteral("configurator")), folder);
        QString error;
        QVERIFY(enterMenuWorkingFolder(QStringLiteral("configurator"), &error));
        QCOMPARE(error, QString());
        // The folder is compared in canonical form because the current path is resolved, while the
        // scratch path may go through a link.
        QCOMPARE(QDir::currentPath(), QDir(folder).canonicalPath());
        // The relative name is looked up in the new current folder, so this checks where the
        // program now stands.
        QCOMPARE(QFile::exists(QStringLiteral("monitorK2.ini")), exists);
    }

    // A data folder that cannot be made leaves the program where it was, and says so.
    void menuFolderThatCannotBeMade()
    {
        // A plain file named "data" sits where the data folder would go, so the folder below it
        // cannot be made.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString blocker = scratch.filePath(QStringLiteral("data"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const EnvironmentValue data("XDG_DATA_HOME", blocker);
        const QString before = QDir::currentPath();
        QString error;
        QVERIFY(!enterMenuWorkingFolder(QStringLiteral("configurator"), &error));
        // The error names the full folder that could not be made.
        QVERIFY2(error.contains(blocker + QStringLiteral("/kelvor/configurator")), qPrintable(error));
        QCOMPARE(QDir::currentPath(), before);
    }
};

// Runs without a GUI application object, since none of these tests opens a window.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
