// The programs' own command-line options, and where a start from the menu works.

#include "packaging/launch/launchoptions.h"
#include "tests/support/controlcharacters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <sys/resource.h>

namespace {

const ProgramInfo Program{QStringLiteral("Kelvor"), QStringLiteral("Configurator."),
                          QStringLiteral("configurator"), {}};

// Sets or clears an environment variable for one scope.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const QString& value) : m_name(name), m_old(qgetenv(name))
    {
        m_had = qEnvironmentVariableIsSet(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had = false;
};

// Whether the process ignores the signal, as its status under /proc says.
bool ignoresSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

} // namespace

class TestLaunch : public QObject
{
    Q_OBJECT
private:
    QString m_startFolder;

private Q_SLOTS:
    void initTestCase() { m_startFolder = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_startFolder); }

    void readsOwnOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QStringList>("printed");
        const QStringList help = {QStringLiteral("Usage: Kelvor [options]"), QStringLiteral("--menu"),
                                  QStringLiteral("-h, --help"), QStringLiteral("-v, --version"),
                                  QStringLiteral("~/.local/share/kelvor")};
        const QStringList version = {QStringLiteral("Kelvor " KELVOR_VERSION "\n"),
                                     QStringLiteral("\nLicense GPL-3.0-or-later")};
        QTest::newRow("none") << QStringList() << false << false << QStringList();
        QTest::newRow("menu") << QStringList{QStringLiteral("--menu")} << false << true << QStringList();
        QTest::newRow("Qt's options pass")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--menu")}
            << false << true << QStringList();
        QTest::newRow("a bare word is no option")
            << QStringList{QStringLiteral("menu"), QStringLiteral("-menu")} << false << false
            << QStringList();
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << true << false << help;
        QTest::newRow("short help") << QStringList{QStringLiteral("-h")} << true << false << help;
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << true << false << version;
        QTest::newRow("short version") << QStringList{QStringLiteral("-v")} << true << false << version;
        QTest::newRow("help wins over the menu")
            << QStringList{QStringLiteral("--menu"), QStringLiteral("--help")} << true << true << help;
    }
    void readsOwnOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, finished);
        QFETCH(bool, menu);
        QFETCH(QStringList, printed);
        QString text;
        QTextStream out(&text);
        const LaunchOptions options =
            readLaunchOptions(Program, QStringList{QStringLiteral("Kelvor")} + arguments, out);
        QCOMPARE(options.finished, finished);
        QCOMPARE(options.exitCode, 0);
        QCOMPARE(options.menu, menu);
        QCOMPARE(text.isEmpty(), printed.isEmpty());
        for (const QString& part : printed)
            QVERIFY2(text.contains(part), qPrintable(text));
    }

    void portOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("path") << QStringList{QStringLiteral("--port"), QStringLiteral("/dev/ttyUSB0")}
                              << "/dev/ttyUSB0" << 0;
        QTest::newRow("joined") << QStringList{QStringLiteral("--port=/dev/serial/by-id/usb-x")}
                                << "/dev/serial/by-id/usb-x" << 0;
        QTest::newRow("COM name") << QStringList{QStringLiteral("--menu"), QStringLiteral("--port"),
                                                 QStringLiteral("COM3")}
                                  << "COM3" << 0;
        QTest::newRow("path that looks like an option")
            << QStringList{QStringLiteral("--port"), QStringLiteral("--help")} << "--help" << 0;
        QTest::newRow("missing path") << QStringList{QStringLiteral("--port")} << "" << 2;
        QTest::newRow("empty path") << QStringList{QStringLiteral("--port=")} << "" << 2;
    }
    void portOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, port);
        QFETCH(int, exitCode);
        QString text;
        QTextStream out(&text);
        const LaunchOptions options =
            readLaunchOptions(Program, QStringList{QStringLiteral("Kelvor")} + arguments, out);
        QCOMPARE(options.port, port);
        QCOMPARE(options.exitCode, exitCode);
        QCOMPARE(options.finished, exitCode != 0);
        QCOMPARE(options.error.isEmpty(), exitCode == 0);
        QVERIFY(text.isEmpty());
        QVERIFY(helpText(Program).contains(QStringLiteral("--port PATH")));
    }

    // A port name with a control character is refused in one line, for either spelling;
    // nothing of it is taken.
    void portWithControlCharactersRefused_data()
    {
        ControlCharacters::addRows(QStringLiteral("/dev/ttyUSB0"));
    }
    void portWithControlCharactersRefused()
    {
        QFETCH(QString, name);
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("--port"), name}, QStringList{QStringLiteral("--port=") + name}}) {
            QString text;
            QTextStream out(&text);
            const LaunchOptions options =
                readLaunchOptions(Program, QStringList{QStringLiteral("Kelvor")} + arguments, out);
            QCOMPARE(options.exitCode, 2);
            QVERIFY(options.finished);
            QCOMPARE(options.port, QString());
            QCOMPARE(options.error,
                     QStringLiteral("option --port: a port name may not hold control characters"));
            QVERIFY(text.isEmpty());
        }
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
        QTemporaryDir scratch;
        QProcess run;
        run.setWorkingDirectory(scratch.path());
        run.start(program, {QStringLiteral("--port"), QStringLiteral("/dev/ttyUSB0\r\nCOM9")});
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(run.readAllStandardError());
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(
            err.endsWith(QStringLiteral(": option --port: a port name may not hold control characters\n")),
            qPrintable(err));
        QCOMPARE(QDir(scratch.path()).entryList(QDir::Files), QStringList());
    }

    // Under a file-size limit (ulimit -f) a write that reaches it fails with an error the
    // window reports; the limit's signal does not end the configurator. Its first run writes
    // the placement file at once, which no byte may enter here.
    void configuratorOutlivesFileSizeLimit()
    {
        QTemporaryDir scratch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), scratch.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(scratch.path());
        run.setChildProcessModifier([] {
            // As a shell's ulimit leaves it: the signal at its default, which ends a process.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        run.start(QStringLiteral(KELVOR_EXE));
        QVERIFY(run.waitForStarted());
        const QString placement = scratch.filePath(QStringLiteral("konfiguratorK2.ini"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(placement) || run.state() == QProcess::NotRunning, 20000);
        // The write that met the limit came right after the file was made.
        QTest::qWait(500);
        const bool running = run.state() == QProcess::Running;
        const QString status = running
                                   ? QString()
                                   : QStringLiteral("ended, exit status %1, %2")
                                         .arg(run.exitCode())
                                         .arg(run.exitStatus() == QProcess::CrashExit ? "crashed" : "normal");
        // Ignored from before the first write on, however late that write came.
        const bool ignored = running && ignoresSignal(run.processId(), SIGXFSZ);
        run.kill();
        run.waitForFinished();
        QVERIFY2(running, qPrintable(status));
        QVERIFY(ignored);
        QCOMPARE(QFileInfo(placement).size(), 0);
    }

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
        const EnvironmentValue home("HOME", scratch.filePath(QStringLiteral("home")));
        const EnvironmentValue data("XDG_DATA_HOME",
                                    dataHome.isNull() ? QString() : scratch.filePath(dataHome));
        const QString folder = scratch.filePath(expected);
        if (exists) {
            QVERIFY(QDir().mkpath(folder));
            QFile kept(folder + QStringLiteral("/monitorK2.ini"));
            QVERIFY(kept.open(QIODevice::WriteOnly));
        }
        QCOMPARE(menuWorkingFolder(Program), folder);
        QString error;
        QVERIFY(enterMenuWorkingFolder(Program, &error));
        QCOMPARE(error, QString());
        QCOMPARE(QDir::currentPath(), QDir(folder).canonicalPath());
        QCOMPARE(QFile::exists(QStringLiteral("monitorK2.ini")), exists);
    }

    // A data folder that cannot be made leaves the program where it was, and says so.
    void menuFolderThatCannotBeMade()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString blocker = scratch.filePath(QStringLiteral("data"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const EnvironmentValue data("XDG_DATA_HOME", blocker);
        const QString before = QDir::currentPath();
        QString error;
        QVERIFY(!enterMenuWorkingFolder(Program, &error));
        QVERIFY2(error.contains(blocker + QStringLiteral("/kelvor/configurator")), qPrintable(error));
        QCOMPARE(QDir::currentPath(), before);
    }

    // The built programs: --version needs no display; a menu start keeps its placement
    // file in its data folder, a terminal start in the current folder.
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
        const QString dataFolder = scratch.filePath(QStringLiteral("data/kelvor/") + menuFolder);
        QVERIFY(QDir().mkpath(terminal));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), scratch.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));

        QProcess version;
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
        QVERIFY(!QFile::exists(dataFolder));

        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const bool menu : {true, false}) {
            QProcess run;
            run.setProcessEnvironment(environment);
            run.setWorkingDirectory(terminal);
            run.start(program, menu ? QStringList{QStringLiteral("--menu")} : QStringList());
            QVERIFY(run.waitForStarted());
            const QString expected = (menu ? dataFolder : terminal) + u'/' + placement;
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(expected), 20000);
            run.kill();
            run.waitForFinished();
            QCOMPARE(QFile::exists(terminal + u'/' + placement), !menu);
        }
    }
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
