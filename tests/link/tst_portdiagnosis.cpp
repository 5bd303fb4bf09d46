/*
 * Checks the text SerialPort produces when opening a port fails on Linux, and
 * PortDiagnosis::explain, which turns collected facts about a device into that text. Real failures
 * use a pseudo-terminal from Pty: a missing device, a port held by another process, and a
 * permission refusal. Tests that need a second user run only as root and use asNobody, which forks
 * a child that switches to uid and gid 65534. The remaining tests fill PortDiagnosis::Facts by
 * hand and compare the lines of explain. For real failures the first line is the errno line built
 * by firstLine, followed by the explanation lines.
 */
#include "link/portdiagnosis.h"
#include "link/serialport.h"
#include "tests/support/ptyfixture.h"

#include <QProcess>
#include <QTest>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Used as both the uid and the gid of the child in asNobody, and looked up with getpwuid for the
// expected user name.
constexpr uid_t Nobody = 65534;

// Opens the path with a fresh SerialPort and returns the error text, or an empty string when the
// open succeeds. A port that throws yet reports itself connected returns a marker string, so that
// case fails every comparison.
QString openError(const QString& path)
{
    SerialPort port;
    port.setPort(path);
    try {
        port.open();
    } catch (const SerialError& error) {
        if (port.isConnected())
            return QStringLiteral("error raised, yet connected");
        return error.text();
    }
    return QString();
}

// Runs `work` in a child process that has dropped to the unprivileged user `nobody`, and
// returns what it wrote.
template <class F> QString asNobody(F work)
{
    // The child writes its result into the pipe, and the parent reads until end of file. End of
    // file arrives only when every write end is closed, which is why the parent closes its own
    // copy before reading.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // If setgroups, setgid or setuid fails, the child sends this fixed text instead of running
        // work, so no result is ever produced with root rights. Groups and gid have to change
        // before setuid, because after it the process may no longer change them.
        QByteArray out = "could not drop privileges";
        if (::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0)
            out = work().toUtf8();
        // The write result is deliberately ignored. The child then leaves through _exit, which
        // skips the exit handlers and destructors it inherited from the test process.
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        text.append(buf, n);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return QString::fromUtf8(text);
}

// Builds the expected first line for an errno value; the tests pass ENOENT, EBUSY and EACCES.
QString firstLine(int code)
{
    return QStringLiteral("Unable to open com port (win error code: %1)").arg(code);
}

} // namespace

class TestPortDiagnosis : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingPortListsPresentOnes();
    void heldByAnotherProgram();
    void laterOpenerIsKeptOut();
    void permissionDenied();
    void permissionRemedy_data();
    void permissionRemedy();
    void outsideNamesKeepTheirLine_data();
    void outsideNamesKeepTheirLine();
};

void TestPortDiagnosis::missingPortListsPresentOnes()
{
    // A device that cannot exist gives three lines: the errno line, the not-present line, and a
    // third line that depends on the machine. That line either lists the present ports or says
    // there are none.
    const QStringList lines = openError(QStringLiteral("/dev/ttyKELVOR-missing")).split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], firstLine(ENOENT));
    QCOMPARE(lines[1], QStringLiteral("Port /dev/ttyKELVOR-missing nie istnieje: adapter nie jest "
                                      "podłączony albo nazwa portu jest błędna."));
    QVERIFY2(lines[2] == QStringLiteral("W komputerze nie ma teraz żadnego portu szeregowego.") ||
                 lines[2].startsWith(QStringLiteral("Dostępne porty: /dev/")),
             qPrintable(lines[2]));

    // With hand-made facts, the last line lists presentPorts in the given order, joined by a comma
    // and a space and ended with a full stop.
    PortDiagnosis::Facts facts;
    facts.device = QStringLiteral("/dev/ttyUSB0");
    facts.presentPorts = {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyS0")};
    QCOMPARE(PortDiagnosis::explain(facts).split(u'\n').last(),
             QStringLiteral("Dostępne porty: /dev/ttyACM0, /dev/ttyS0."));
}

// A plain reader that opened the port first, the way a terminal program or `cat` does.
void TestPortDiagnosis::heldByAnotherProgram()
{
    Pty pty;
    QVERIFY(pty.isValid());
    // The reader must not inherit the master: it would be the far end, not a competitor.
    ::fcntl(pty.master(), F_SETFD, FD_CLOEXEC);
    QProcess reader;
    // The slave becomes the reader's standard input, so sleep keeps it open the whole time without
    // reading from it.
    reader.setStandardInputFile(pty.slavePath());
    reader.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(reader.waitForStarted());
    // The child opens the port before it runs the program; wait until it shows in /proc.
    QTRY_VERIFY(!PortDiagnosis::holders(pty.slavePath()).isEmpty() &&
                PortDiagnosis::holders(pty.slavePath()).first().program == QStringLiteral("sleep"));

    // With the port held elsewhere the open fails with EBUSY. The explanation names the holder's
    // program and PID, then asks the user to close it and reconnect.
    const QStringList lines = openError(pty.slavePath()).split(u'\n');
    QCOMPARE(lines.value(0), firstLine(EBUSY));
    QCOMPARE(lines.value(1), QStringLiteral("Port %1 jest zajęty przez inny program: sleep (PID %2).")
                                 .arg(pty.slavePath())
                                 .arg(reader.processId()));
    QCOMPARE(lines.value(2), QStringLiteral("Zamknij ten program i połącz ponownie."));

    // Once the reader is killed and reaped, the same open succeeds and openError returns an empty
    // string.
    reader.kill();
    reader.waitForFinished();
    QCOMPARE(openError(pty.slavePath()), QString());
}

void TestPortDiagnosis::laterOpenerIsKeptOut()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run the second opener as another user");
    Pty pty;
    QVERIFY(pty.isValid());
    // Permission is not what keeps the second opener out.
    QCOMPARE(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0666), 0);
    SerialPort port;
    port.setPort(pty.slavePath());
    // This process now holds the port. The child, running as nobody, then tries its own open on a
    // device anyone may read and write. EBUSY shows that what keeps the child out is the open held
    // here, not the file mode. After close, the same attempt succeeds.
    port.open();
    const QString path = pty.slavePath();
    const QString result = asNobody([&] {
        // Returns errno as text so the parent can compare it with EBUSY across the pipe.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return fd < 0 ? QString::number(errno) : QStringLiteral("opened");
    });
    QCOMPARE(result, QString::number(EBUSY));
    port.close();
    QCOMPARE(asNobody([&] {
                 const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                 return fd < 0 ? QString::number(errno) : QStringLiteral("opened");
             }),
             QStringLiteral("opened"));
}

void TestPortDiagnosis::permissionDenied()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run the program as an unprivileged user");
    Pty pty;
    QVERIFY(pty.isValid());
    // Zero-initialised so nothing undefined is left if stat fails; the QCOMPARE below stops the
    // test in that case.
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(pty.slavePath()).constData(), &st), 0);
    // Mode 0660 grants access to the owner and the group only. The child has cleared groups and
    // gid 65534, so it is refused with EACCES.
    QCOMPARE(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0660), 0);
    const group* owner = ::getgrgid(st.st_gid);
    QVERIFY(owner);
    // Group and user names come from the system databases, so the expected lines match whatever
    // this machine calls them.
    const QString groupName = QString::fromLocal8Bit(owner->gr_name);
    const QString userName = QString::fromLocal8Bit(::getpwuid(Nobody)->pw_name);

    const QString path = pty.slavePath();
    // openError runs inside the child, so the whole explanation is built with nobody's rights and
    // view of the system.
    const QStringList lines = asNobody([&] { return openError(path); }).split(u'\n');
    QCOMPARE(lines.value(0), firstLine(EACCES));
    QCOMPARE(lines.value(1), QStringLiteral("Brak uprawnień do portu %1.").arg(path));
    QCOMPARE(lines.value(2),
             QStringLiteral("Urządzenie należy do grupy „%1”, a użytkownik „%2” nie jest jej członkiem.")
                 .arg(groupName, userName));
    QCOMPARE(lines.value(3),
             QStringLiteral("Dodaj go poleceniem: sudo usermod -aG %1 %2").arg(groupName, userName));
    // Only part of the last line is checked: it must tell the user to log in again.
    QVERIFY(lines.value(4).contains(QStringLiteral("zaloguj się ponownie")));
}

// The rows choose which remedy explain gives when access is denied. Not in the group gives the
// usermod command. In the group but not in the running session says the session began before the
// change. In both points to the device mode.
void TestPortDiagnosis::permissionRemedy_data()
{
    QTest::addColumn<bool>("userInGroup");
    QTest::addColumn<bool>("sessionInGroup");
    QTest::addColumn<QString>("remedy");
    QTest::newRow("not in the group")
        << false << false << "Dodaj go poleceniem: sudo usermod -aG dialout jan";
    QTest::newRow("added, not yet logged in again") << true << false
                                                    << "Użytkownik „jan” należy już do grupy „dialout”, ale "
                                                       "ta sesja zaczęła się przed dodaniem go do niej.";
    QTest::newRow("in the group, the mode denies it")
        << true << true
        << "Urządzenie należy do grupy „dialout”, ale uprawnienia urządzenia nie pozwalają tej grupie na "
           "odczyt i zapis.";
}

void TestPortDiagnosis::permissionRemedy()
{
    QFETCH(bool, userInGroup);
    QFETCH(bool, sessionInGroup);
    QFETCH(QString, remedy);
    PortDiagnosis::Facts facts;
    facts.device = QStringLiteral("/dev/ttyUSB0");
    facts.exists = true;
    facts.group = QStringLiteral("dialout");
    facts.user = QStringLiteral("jan");
    facts.userInGroup = userInGroup;
    facts.sessionInGroup = sessionInGroup;
    const QStringList lines = PortDiagnosis::explain(facts).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("Brak uprawnień do portu /dev/ttyUSB0."));
    QVERIFY2(lines.contains(remedy), qPrintable(lines.join(u'|')));
    // With accessible set, explain has nothing to report and returns an empty string.
    facts.accessible = true;
    QCOMPARE(PortDiagnosis::explain(facts), QString());
}

// Every name in an explanation comes from outside; a control character in one is shown
// escaped and never starts a line of its own.
void TestPortDiagnosis::outsideNamesKeepTheirLine_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Each of the five outside fields gets four rows: LF, CR, an escape sequence and U+2028. Each
    // expected shown text is the escaped spelling of the name.
    for (const char* field : {"device", "holder", "group", "user", "present port"}) {
        QTest::addRow("%s, LF", field) << field << "a\nPort x"
                                       << "a\\nPort x";
        QTest::addRow("%s, CR", field) << field << "a\rb"
                                       << "a\\rb";
        QTest::addRow("%s, escape", field) << field << "a\x1b[2Jb"
                                           << "a\\x1b[2Jb";
        QTest::addRow("%s, line separator", field) << field << QStringLiteral("a\u2028b") << "a\\u2028b";
    }
}

void TestPortDiagnosis::outsideNamesKeepTheirLine()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(QString, shown);

    PortDiagnosis::Facts facts;
    facts.device = QStringLiteral("/dev/ttyUSB0");
    facts.exists = true;
    facts.group = QStringLiteral("dialout");
    facts.user = QStringLiteral("jan");
    if (field == u"device")
        facts.device = name;
    if (field == u"group")
        facts.group = name;
    if (field == u"user")
        facts.user = name;
    if (field == u"holder")
        facts.holders = {{name, 42, {}}};
    if (field == u"present port") {
        facts.exists = false;
        facts.presentPorts = {QStringLiteral("/dev/ttyS0"), name};
    }
    // plain keeps the same facts but puts ordinary names in every field, so its explanation gives
    // the line count the escaped version must match.
    PortDiagnosis::Facts plain = facts;
    plain.device = QStringLiteral("/dev/ttyUSB0");
    plain.group = QStringLiteral("dialout");
    plain.user = QStringLiteral("jan");
    if (!plain.holders.isEmpty())
        plain.holders.first().program = QStringLiteral("prog");
    if (!plain.presentPorts.isEmpty())
        plain.presentPorts.last() = QStringLiteral("/dev/ttyS1");

    const QString text = PortDiagnosis::explain(facts);
    // An equal number of line breaks proves that no outside name started a line of its own.
    QCOMPARE(text.count(u'\n'), PortDiagnosis::explain(plain).count(u'\n'));
    QVERIFY2(text.contains(shown), qPrintable(text));
    // Apart from the line breaks explain inserts itself, no character may be a control character
    // or a line separator.
    for (const QChar c : text)
        QVERIFY(c == u'\n' ||
                (c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line));
}

QTEST_GUILESS_MAIN(TestPortDiagnosis)
#include "tst_portdiagnosis.moc"
