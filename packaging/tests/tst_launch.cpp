// The built programs as a user starts them: their command lines answered alike, their
// manual pages listing the options their --help lists, and where a start from the menu works.

#include "tests/support/helplisting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>
#include <sys/resource.h>

namespace {

// One built program: the name it answers to, which also names its manual page and leads its
// messages, and the path to its executable as the build gives it.
struct Program
{
    const char* command;
    const char* path;
};

// Each data function below that walks this table gets one row per entry. The command must match
// both the program's "Usage:" line and its error prefix.
const Program Programs[] = {
    {"kelvor", KELVOR_EXE},  {"kelvor-monitor", MONITOR_EXE},   {"kelvor-monitor-headless", HEADLESS_EXE},
    {"kelvor-sim", SIM_EXE}, {"kelvor-settings", SETTINGS_EXE},
};

// ended stays false when the program ran past the time limit or died by a signal. exitCode and the
// two texts are filled in either way.
struct Finished
{
    bool ended = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program without any display to the end.
Finished run(const QString& path, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With none of these three set, a Qt program that reached for a window could not get one. A
    // clean answer therefore shows that the command line was handled without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(path, arguments);
    Finished finished;
    // A crash counts like a timeout. Both leave ended false, which commandLineAnswers checks
    // before it looks at the exit code.
    finished.ended = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
    if (!finished.ended) {
        // Killing and then waiting means no process outlives the test, and the output read below
        // is whatever it wrote before it was stopped.
        process.kill();
        process.waitForFinished();
    }
    finished.exitCode = process.exitCode();
    finished.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    finished.err = QString::fromLocal8Bit(process.readAllStandardError());
    return finished;
}

// A roff tag line (".BI \-\-port " PATH"") as it reads: "--port PATH".
QString readRoffTag(const QString& line)
{
    // Everything up to the first space is the macro name (.B, .BI, and so on) and is dropped. A
    // line without a leading dot is read whole.
    QString rest = line.startsWith(u'.') ? line.section(u' ', 1) : line;
    QString text;
    bool quoted = false;
    // Quote marks toggle a quoted stretch and are themselves dropped. Spaces are kept only inside
    // quotes. For example, .BI \-h ", " \-\-help becomes \-h, \-\-help before the font and dash
    // clean-up below.
    for (const QChar c : rest) {
        if (c == u'"')
            quoted = !quoted;
        else if (c != u' ' || quoted)
            text += c;
    }
    // Static, so the pattern is built once; it strips \fB, \fI, \fR and \fP.
    static const QRegularExpression fontChange(QStringLiteral("\\\\f[BIRP]"));
    // Turning \- into - comes after the font codes are removed. simplified() then trims the ends
    // and collapses any space runs left over from quoted text.
    return text.remove(fontChange).replace(QStringLiteral("\\-"), QStringLiteral("-")).simplified();
}

// The options a manual page's OPTIONS section names: the tag after each .TP.
QStringList manPageOptions(const QString& path)
{
    QFile file(path);
    // An unreadable page yields a one-entry list naming the file. The comparison with --help then
    // fails and shows the path.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("cannot read ") + path};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QStringList options;
    bool inOptions = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Every .SH heading switches the section. Only one that reads exactly ".SH OPTIONS" turns
        // collection on, and the next heading turns it off again.
        if (lines.at(i).startsWith(QStringLiteral(".SH ")))
            inOptions = lines.at(i) == u".SH OPTIONS";
        else if (inOptions && lines.at(i) == u".TP" && i + 1 < lines.size())
            options << readRoffTag(lines.at(i + 1));
    }
    return options;
}

// Whether the process ignores the signal, as its status under /proc says.
bool ignoresSignal(qint64 pid, int signal)
{
    // /proc is Linux only. A missing status file, such as for a process that has ended, reads as
    // not ignored.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// A desktop entry's keys of its [Desktop Entry] group, the localised ones left out.
std::map<QString, QString> desktopEntry(const QString& path)
{
    // A missing file gives an empty map. The test's operator[] then yields empty strings, so each
    // comparison fails and shows the empty value.
    std::map<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        // Group headers are not tracked: any key=value line is taken, and a later key replaces an
        // earlier one of the same name. equals > 0 drops lines without '=' and lines starting with
        // it. A '[' in the key marks a localised key such as Name[de].
        if (equals > 0 && !line.left(equals).contains(u'['))
            keys[line.left(equals)] = line.mid(equals + 1);
    }
    return keys;
}

// What `command` printed, or an empty string.
QString output(const QString& command, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(command, arguments);
    // Only standard output is returned, and the exit code is not looked at. A command that hangs
    // for 20 s is killed and gives an empty string, the same as one that printed nothing.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// An X server of its own for a test, on a display number it chose itself.
class VirtualScreen
{
public:
    VirtualScreen()
    {
        // With -displayfd 1, Xvfb picks a free display number itself and writes it to its standard
        // output, so several tests can run at once. -noreset keeps the server up when its last
        // client leaves.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24")});
        // If Xvfb did not start or print the number within 20 s, m_display stays empty, and the
        // test's check on display() fails.
        if (!m_server.waitForStarted() || !m_server.waitForReadyRead(20000))
            return;
        // The printed number, for example "99\n", becomes ":99".
        const QString display = u':' + QString::fromLatin1(m_server.readLine()).trimmed();
        // Named before it takes every client; xprop tells when it does.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        // xprop exiting with status 0 shows that a client could connect. -len 4 keeps its output
        // short. m_display is set only when this happens within 20 s.
        if (QTest::qWaitFor(
                [&] {
                    QProcess probe;
                    probe.setProcessEnvironment(environment);
                    probe.start(QStringLiteral("xprop"),
                                {QStringLiteral("-root"), QStringLiteral("-len"), QStringLiteral("4"),
                                 QStringLiteral("RESOURCE_MANAGER")});
                    return probe.waitForFinished(5000) && probe.exitCode() == 0;
                },
                20000))
            m_display = display;
    }
    // terminate() sends SIGTERM. The wait bounds teardown at 5 s, so a stuck server does not hold
    // up the run indefinitely.
    ~VirtualScreen()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }
    // Xvfb's standard error since the last read, added to failure messages.
    QString said() { return QString::fromLocal8Bit(m_server.readAllStandardError()); }

private:
    QProcess m_server;
    QString m_display;
};

} // namespace

// Each pair of a _data function and a test runs the test once per row. The helpers above start
// every program as a child process and tear it down before the test returns.
class TestLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every program: --help and --version on standard output with exit status 0, a wrong
    // command line in one line on standard error with exit status 2, and nothing started.
    void commandLineAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // Only the start is compared: the rest of --help and --version differs by program.
        QTest::addColumn<QString>("out"); // the start of it
        // Compared whole, so an empty text means nothing at all may reach standard error.
        QTest::addColumn<QString>("err"); // all of it
        // Only four programs have an option that takes a value. kelvor-settings gets no
        // missing-value row.
        const struct
        {
            const char* command;
            const char* missingValue; // an option given last without its value
            const char* error;
        } missing[] = {
            {"kelvor", "--port", "option --port needs a value (PATH)"},
            {"kelvor-monitor", "--port", "option --port needs a value (PATH)"},
            {"kelvor-monitor-headless", "--log-dir", "option --log-dir needs a value (DIR)"},
            {"kelvor-sim", "--link", "option --link needs a value (PATH)"},
        };
        // Each program gets --help, --version and an unknown-option row. It also gets a
        // missing-value row where the table names it, for example "kelvor-sim missing value" with
        // {"--link"} and the error "kelvor-sim: option --link needs a value (PATH)\n".
        for (const Program& program : Programs) {
            const QString command = QLatin1String(program.command);
            const QString path = QLatin1String(program.path);
            QTest::addRow("%s --help", program.command)
                << path << QStringList{"--help"} << 0 << QStringLiteral("Usage: %1 ").arg(command) << "";
            // KELVOR_VERSION is a string literal joined at compile time. The prefix therefore
            // covers the name, the version and the start of the licence line.
            QTest::addRow("%s --version", program.command)
                << path << QStringList{"--version"} << 0
                << QStringLiteral("%1 " KELVOR_VERSION "\nLicense GPL-3.0-or-later").arg(command) << "";
            QTest::addRow("%s unknown option", program.command)
                << path << QStringList{"--no-such-option"} << 2 << ""
                << QStringLiteral("%1: unknown option --no-such-option\n").arg(command);
            for (const auto& row : missing) {
                if (command == QLatin1String(row.command)) {
                    QTest::addRow("%s missing value", program.command)
                        << path << QStringList{QLatin1String(row.missingValue)} << 2 << ""
                        << QStringLiteral("%1: %2\n").arg(command, QLatin1String(row.error));
                }
            }
        }
        QTest::newRow("monitor: service option without --headless")
            << QStringLiteral(MONITOR_EXE) << QStringList{"--log-dir", "logs"} << 2 << ""
            << "kelvor-monitor: option --log-dir goes with --headless\n";
        // Every other option here is valid, so the only thing refused is --mqtt-password with its
        // value given inline.
        QTest::newRow("monitor: password on the command line")
            << QStringLiteral(MONITOR_EXE)
            << QStringList{"--headless", "--port",          "/dev/null", "--mqtt",
                           "mqtt://h",   "--mqtt-password", "secret"}
            << 2 << ""
            << "kelvor-monitor: the MQTT password is never taken from the command line; use "
               "--mqtt-password-file "
               "FILE or KELVOR_MQTT_PASSWORD\n";
        // -platform is a Qt option that window programs accept. The headless program must treat it
        // like any unknown option.
        QTest::newRow("headless: no window options")
            << QStringLiteral(HEADLESS_EXE) << QStringList{"--port", "/dev/null", "-platform", "offscreen"}
            << 2 << ""
            << "kelvor-monitor-headless: unknown option -platform\n";
        QTest::newRow("headless: no port")
            << QStringLiteral(HEADLESS_EXE) << QStringList{"--name", "tank"} << 2 << ""
            << "kelvor-monitor-headless: a run without a window needs --port PATH\n";
        QTest::newRow("sim: seconds that are no number")
            << QStringLiteral(SIM_EXE) << QStringList{"--frames", "--malformed", "soon"} << 2 << ""
            << "kelvor-sim: option --malformed: SECONDS must be a whole number, 0 or more\n";
        QTest::newRow("sim: no arguments") << QStringLiteral(SIM_EXE) << QStringList{"fast"} << 2 << ""
                                           << "kelvor-sim: unexpected argument 'fast'\n";
        QTest::newRow("settings: --json with diff")
            << QStringLiteral(SETTINGS_EXE) << QStringList{"diff", "--json", "a.kvr", "b.kvr"} << 2 << ""
            << "kelvor-settings: --all and --json go with show only\n";
    }
    void commandLineAnswers()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Finished finished = run(path, arguments);
        // A timeout or crash fails here, showing whatever the program wrote to standard error.
        QVERIFY2(finished.ended, qPrintable(finished.err));
        QCOMPARE(finished.exitCode, exitCode);
        // An empty expected text means standard output must stay empty. Otherwise only its start
        // is checked.
        if (out.isEmpty())
            QCOMPARE(finished.out, QString());
        else
            QVERIFY2(finished.out.startsWith(out), qPrintable(finished.out));
        // Compared whole, so an error must be exactly one line ending in '\n', with nothing before
        // or after it.
        QCOMPARE(finished.err, err);
    }

    // --help lists each option once, under the program's own name; a manual page lists the
    // same options with the same values in its OPTIONS section.
    void helpAgreesWithManPage_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("path");
        for (const Program& program : Programs)
            QTest::newRow(program.command)
                << QString::fromLatin1(program.command) << QString::fromLatin1(program.path);
    }
    void helpAgreesWithManPage()
    {
        QFETCH(QString, command);
        QFETCH(QString, path);
        const Finished help = run(path, {QStringLiteral("--help")});
        // --help must succeed before its listing means anything.
        QCOMPARE(help.exitCode, 0);
        QStringList listed = listedOptions(help.out);
        QVERIFY2(listed.contains(QStringLiteral("-h, --help")), qPrintable(help.out));
        QStringList names;
        // An entry can give several spellings separated by ", ". Only the first word of each is
        // kept, so "-p, --port PATH" yields "-p" and "--port".
        for (const QString& option : listed) {
            for (const QString& name : option.split(QStringLiteral(", ")))
                names << name.section(u' ', 0, 0);
        }
        // The set is smaller than the list exactly when some name appears twice.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
        // The page is MAN_DIR/<command>.1, for example kelvor-sim.1.
        const QStringList inManPage = manPageOptions(QStringLiteral(MAN_DIR "/%1.1").arg(command));
        QStringList sortedInManPage = inManPage;
        sortedInManPage.sort();
        // Duplicate tags in the page fail here, before the two lists are compared.
        QCOMPARE(sortedInManPage.size(), QSet<QString>(inManPage.cbegin(), inManPage.cend()).size());
        listed.sort();
        // Both sides are sorted, so order does not matter. Entries are compared as whole text,
        // value names included, so "--port PATH" must read the same in both.
        QCOMPARE(sortedInManPage, listed);
    }

    // Every line of --help fits a terminal of 80 columns.
    void helpFitsEightyColumns_data() { helpAgreesWithManPage_data(); }
    void helpFitsEightyColumns()
    {
        QFETCH(QString, path);
        const Finished help = run(path, {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QStringList tooLong;
        for (const QString& line : help.out.split(u'\n')) {
            // toUcs4() counts code points, so a character of several UTF-8 bytes or a surrogate
            // pair counts as one column. A line of exactly 80 passes and one of 81 fails.
            if (line.toUcs4().size() > 80)
                tooLong << line;
        }
        QVERIFY2(tooLong.isEmpty(), qPrintable(tooLong.join(u'\n')));
    }

    // The README names every manual page the package installs.
    void readmeNamesEveryManPage()
    {
        QFile readme(QStringLiteral(README));
        QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(readme.readAll());
        const QStringList pages =
            QDir(QStringLiteral(MAN_DIR)).entryList({QStringLiteral("*.1")}, QDir::Files);
        // Without this, an empty or wrong MAN_DIR would pass with nothing checked.
        QVERIFY(!pages.isEmpty());
        for (const QString& page : pages)
            QVERIFY2(text.contains(QStringLiteral("`man %1`").arg(QFileInfo(page).completeBaseName())),
                     qPrintable(page));
    }

    // The programs themselves: one line on standard error, exit status 2, before any window.
    void programsRefusePortWithControlCharacters_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("Kelvor") << QStringLiteral(KELVOR_EXE);
        QTest::newRow("monitor") << QStringLiteral(MONITOR_EXE);
    }
    void programsRefusePortWithControlCharacters()
    {
        QFETCH(QString, program);
        // The program starts in an empty folder, so any file it writes there shows up in the check
        // at the end.
        QTemporaryDir scratch;
        QProcess run;
        run.setWorkingDirectory(scratch.path());
        // The port name holds a carriage return and a line feed between two names.
        run.start(program, {QStringLiteral("--port"), QStringLiteral("/dev/ttyUSB0\r\nCOM9")});
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(run.readAllStandardError());
        // Exactly one '\n', so the control characters were not copied into the message as an extra
        // line break.
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(
            err.endsWith(QStringLiteral(": option --port: a port name may not hold control characters\n")),
            qPrintable(err));
        // An empty folder shows that the refusal came before the program wrote anything, the
        // placement file included.
        QCOMPARE(QDir(scratch.path()).entryList(QDir::Files), QStringList());
    }

    // Under a file-size limit (ulimit -f) a write that reaches it fails with an error the
    // window reports; the limit's signal does not end the configurator. Its first run writes
    // the placement file at once, which no byte may enter here.
    void configuratorOutlivesFileSizeLimit()
    {
        QTemporaryDir scratch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_DATA_HOME point into the scratch folder, so no real user files are touched
        // and the placement path is known.
        environment.insert(QStringLiteral("HOME"), scratch.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
        // offscreen lets the configurator build its window without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(scratch.path());
        // The modifier runs in the child after fork and before exec, so only the configurator gets
        // the limit.
        run.setChildProcessModifier([] {
            // As a shell's ulimit leaves it: the signal at its default, which ends a process.
            std::signal(SIGXFSZ, SIG_DFL);
            // A soft and hard limit of 0 lets a file be created but not given a single byte.
            rlimit limit{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        run.start(QStringLiteral(KELVOR_EXE));
        QVERIFY(run.waitForStarted());
        const QString placement = scratch.filePath(QStringLiteral("konfiguratorK2.ini"));
        // This waits either for the placement file or for the process to end; whichever comes
        // first, the checks below tell them apart.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(placement) || run.state() == QProcess::NotRunning, 20000);
        // The write that met the limit came right after the file was made.
        QTest::qWait(500);
        // The status text is built only for a process that has ended, to explain a failed check on
        // running.
        const bool running = run.state() == QProcess::Running;
        const QString status = running
                                   ? QString()
                                   : QStringLiteral("ended, exit status %1, %2")
                                         .arg(run.exitCode())
                                         .arg(run.exitStatus() == QProcess::CrashExit ? "crashed" : "normal");
        // Ignored from before the first write on, however late that write came.
        const bool ignored = running && ignoresSignal(run.processId(), SIGXFSZ);
        // The process is stopped before the checks, so a failed QVERIFY leaves nothing running.
        run.kill();
        run.waitForFinished();
        QVERIFY2(running, qPrintable(status));
        QVERIFY(ignored);
        QCOMPARE(QFileInfo(placement).size(), 0);
    }

    // A menu entry starts the program under its installed name, and the desktop finds the
    // entry again from the window: its class is the entry's StartupWMClass, its icon the
    // entry's icon.
    void windowsBelongToTheirMenuEntry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("id");
        QTest::newRow("configurator") << QStringLiteral(KELVOR_EXE) << "kelvor"
                                      << "io.github.kelvor.Kelvor";
        QTest::newRow("monitor") << QStringLiteral(MONITOR_EXE) << "kelvor-monitor"
                                 << "io.github.kelvor.Monitor";
    }
    void windowsBelongToTheirMenuEntry()
    {
        QFETCH(QString, path);
        QFETCH(QString, command);
        QFETCH(QString, id);
        auto entry = desktopEntry(QStringLiteral(DESKTOP_DIR "/%1.desktop").arg(id));
        // The menu start passes --menu, which programsStart shows moves the placement file into
        // the data folder.
        QCOMPARE(entry[QStringLiteral("Exec")], command + QStringLiteral(" --menu"));
        QCOMPARE(entry[QStringLiteral("TryExec")], command);
        QCOMPARE(entry[QStringLiteral("Icon")], id);
        QCOMPARE(entry[QStringLiteral("StartupWMClass")], id);
        // Confirms that path really is the program called command before any window is looked for.
        QVERIFY(
            run(path, {QStringLiteral("--help")}).out.startsWith(QStringLiteral("Usage: %1 ").arg(command)));

        // The desktop entry checks above still run where the X tools are missing; only the window
        // part is skipped.
        for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
        }
        VirtualScreen screen;
        // An empty display means Xvfb never came up or never took a client.
        QVERIFY(!screen.display().isEmpty());
        QTemporaryDir scratch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), screen.display());
        // xcb forces the X11 platform, and removing WAYLAND_DISPLAY below keeps Qt from choosing
        // Wayland.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), scratch.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // libxkbcommon-x11 hands strndup() a name without a NUL, which strict string checks of
        // a sanitized build take for an overflow inside that library.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        // The replace only flips a setting already present; if ASAN_OPTIONS does not mention it,
        // nothing changes.
        if (!sanitizer.isEmpty())
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               QString(sanitizer).replace(QStringLiteral("strict_string_checks=1"),
                                                          QStringLiteral("strict_string_checks=0")));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(scratch.path());
        program.start(path);
        QVERIFY(program.waitForStarted());
        // --onlyvisible limits the search to mapped windows of this process, and the first line of
        // output is the first window id.
        const QStringList search{QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(program.processId())};
        QString window;
        const bool shown = QTest::qWaitFor(
            [&] {
                window = output(QStringLiteral("xdotool"), search, environment).section(u'\n', 0, 0);
                // Stopping when the program has ended keeps a crash from costing the full 30 s.
                return !window.isEmpty() || program.state() == QProcess::NotRunning;
            },
            30000);
        // On failure the message shows what the program and Xvfb wrote to standard error.
        QVERIFY2(shown && !window.isEmpty(), qPrintable(program.readAllStandardError() + screen.said()));
        // WM_CLASS is set when the window is created, so one read suffices, unlike the icon below.
        const QString windowClass =
            output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")},
                   environment);
        // Only whether there is one: the pictures' data would run to megabytes of text. The
        // icon follows the window's first frame.
        QString icon;
        // Judged below, on the text itself, so that a failure shows what xprop said.
        (void)QTest::qWaitFor(
            [&] {
                icon = output(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), window, QStringLiteral("-len"), QStringLiteral("16"),
                               QStringLiteral("_NET_WM_ICON")},
                              environment);
                // Output that starts this way means the property exists; -len 16 keeps the reply
                // short.
                return icon.startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) = "));
            },
            10000);
        // The program is killed before the comparisons, so a failure leaves no window process
        // behind.
        program.kill();
        program.waitForFinished();
        // WM_CLASS holds the instance name and then the class. The instance must be the
        // executable's file name and the class the desktop id, for example
        // "io.github.kelvor.Monitor" for the monitor.
        QCOMPARE(windowClass.trimmed(),
                 QStringLiteral("WM_CLASS(STRING) = \"%1\", \"%2\"").arg(QFileInfo(path).fileName(), id));
        QVERIFY2(icon.startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) = ")), qPrintable(icon));
    }

    // --version needs no display; a menu start keeps its placement file in its data folder,
    // a terminal start in the current folder.
    void programsStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("placement");
        QTest::addColumn<QString>("menuFolder");
        QTest::newRow("Kelvor") << QStringLiteral(KELVOR_EXE) << QStringLiteral("konfiguratorK2.ini")
                                << QStringLiteral("configurator");
        QTest::newRow("monitor") << QStringLiteral(MONITOR_EXE) << QStringLiteral("monitorK2.ini")
                                 << QStringLiteral("monitor");
    }
    void programsStart()
    {
        QFETCH(QString, program);
        QFETCH(QString, placement);
        QFETCH(QString, menuFolder);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString terminal = scratch.filePath(QStringLiteral("terminal"));
        // The menu folder lies under XDG_DATA_HOME, for example <scratch>/data/kelvor/monitor.
        const QString dataFolder = scratch.filePath(QStringLiteral("data/kelvor/") + menuFolder);
        QVERIFY(QDir().mkpath(terminal));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), scratch.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));

        QProcess version;
        // Only the --version start runs without a display; the later starts get offscreen.
        QProcessEnvironment noDisplay = environment;
        noDisplay.remove(QStringLiteral("DISPLAY"));
        noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
        noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
        version.setProcessEnvironment(noDisplay);
        version.start(program, {QStringLiteral("--version")});
        QVERIFY(version.waitForFinished(10000));
        QCOMPARE(version.exitCode(), 0);
        const QString printed = QString::fromLocal8Bit(version.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral(" " KELVOR_VERSION "\nLicense GPL-3.0-or-later")),
                 qPrintable(printed));
        // --version must not have created the data folder.
        QVERIFY(!QFile::exists(dataFolder));

        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The menu start comes first. Run the other way round, the terminal start's file would
        // already exist and the menu check in the last line would fail.
        for (const bool menu : {true, false}) {
            QProcess run;
            run.setProcessEnvironment(environment);
            run.setWorkingDirectory(terminal);
            run.start(program, menu ? QStringList{QStringLiteral("--menu")} : QStringList());
            QVERIFY(run.waitForStarted());
            const QString expected = (menu ? dataFolder : terminal) + u'/' + placement;
            // Waiting for the file in the expected folder shows that each kind of start writes its
            // placement file where it belongs.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(expected), 20000);
            run.kill();
            run.waitForFinished();
            // After a menu start the terminal folder must hold no placement file; after a terminal
            // start it must hold one.
            QCOMPARE(QFile::exists(terminal + u'/' + placement), !menu);
        }
    }
};

// The test itself needs no GUI application object; each program under test starts in its own
// process.
QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
