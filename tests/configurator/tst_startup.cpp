// Start-up and shutdown of the configurator window: the placement file read, the
// first-run placement, errors shown without stopping the window, the file rewritten
// on close.

#include "configurator/mainform.h"
#include "configurator/startup.h"
#include "controls/messages.h"
#include "core/placementfile.h"
#include "settings/settingsimage.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registers the port list type so firstRun_data can carry the ports present as a column and QFETCH
// can read it back.
Q_DECLARE_METATYPE(QList<PortList::Port>)

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new temporary folder for every test, so a placement file written by one test is never
        // read by the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_messages.clear();
        // The hook records each message's text and answers Ok, so a test can compare the texts
        // exactly and nothing waits for an answer.
        Messages::setHook([this](const Messages::Request& r) {
            m_messages << r.text;
            return QMessageBox::Ok;
        });
        // Built after the hook is set, so any message raised while the form is built is recorded
        // too; startUp is left to each test, which picks the folder and the screen size.
        m_form = std::make_unique<MainForm>(m_image);
        // The arrows step COMn only where no port is present.
        m_form->setPortSource([] { return QList<PortList::Port>{}; });
    }
    void cleanup()
    {
        // The form goes first while the hook is still set; only then is the hook cleared.
        m_form.reset();
        Messages::setHook({});
    }

    // A port from the command line shows in short, and is kept as chosen in the window.
    void portFromCommandLine()
    {
        // The folder is empty, so this start-up is a first run.
        m_form->startUp(m_dir->path(), QSize(1024, 768));
        const QString stable = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
        // A device path is kept whole in port() but shown short in the field: "/dev/ttyUSB3" shows
        // as "USB3", and the full path ends the hint on a line of its own.
        m_form->choosePort(QStringLiteral("/dev/ttyUSB3"));
        QCOMPARE(edit1(), QStringLiteral("USB3"));
        QCOMPARE(m_form->port(), QStringLiteral("/dev/ttyUSB3"));
        QVERIFY(
            m_form->control(QStringLiteral("Edit1"))->toolTip().endsWith(QStringLiteral("\n/dev/ttyUSB3")));
        // Now one port is present, /dev/ttyUSB0 with a stable by-id name; the up arrow picks it,
        // and port() returns the stable name rather than the device path.
        m_form->setPortSource([&] { return PortList::arrange({{QStringLiteral("/dev/ttyUSB0"), stable}}); });
        m_form->stepPortUp();
        QCOMPARE(m_form->port(), stable);
        // A COMn name shows in full, sets portNumber to n and brings back the plain hint with no
        // path line.
        m_form->choosePort(QStringLiteral("COM12"));
        QCOMPARE(edit1(), QStringLiteral("COM12"));
        QCOMPARE(m_form->portNumber(), 12);
        QCOMPARE(m_form->control(QStringLiteral("Edit1"))->toolTip(),
                 QStringLiteral("Wybierz port do którego podłączony jest KELVOR II"));
        m_form->choosePort(QStringLiteral("/dev/ttyACM0"));
        // Closing rewrites the file with the port last chosen on its first line.
        m_form->close();
        QVERIFY(file().startsWith("/dev/ttyACM0\r\n"));
    }

    // In these rows the left edge is (screen width − 801) / 2 truncated, e.g. (1024 − 801) / 2 =
    // 111; the top is (screen height − 600) / 4, e.g. (768 − 600) / 4 = 42, and the height grows
    // by the same amount to 642. A width under 800 gives 241, 159 at 801 × 600 instead, while a
    // height under 600 keeps the computed place at height 600, as 1024x500 gives 111, −25.
    void firstRun_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("placement");
        // True where the screen is narrower than 800 or lower than 600: 640x480, 1024x500 and
        // 799x600.
        QTest::addColumn<bool>("message");
        QTest::addColumn<QList<PortList::Port>>("present");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("field");
        // No port present, so the first run offers COM1.
        const QList<PortList::Port> none;
        QTest::newRow("1024x768") << QSize(1024, 768) << QRect(111, 42, 801, 642) << false << none << "COM1"
                                  << "COM1";
        QTest::newRow("800x600") << QSize(800, 600) << QRect(0, 0, 801, 600) << false << none << "COM1"
                                 << "COM1";
        QTest::newRow("640x480") << QSize(640, 480) << QRect(241, 159, 801, 600) << true << none << "COM1"
                                 << "COM1";
        QTest::newRow("1024x500") << QSize(1024, 500) << QRect(111, -25, 801, 600) << true << none << "COM1"
                                  << "COM1";
        QTest::newRow("799x600") << QSize(799, 600) << QRect(241, 159, 801, 600) << true << none << "COM1"
                                 << "COM1";
        QTest::newRow("800x700") << QSize(800, 700) << QRect(0, 25, 801, 625) << false << none << "COM1"
                                 << "COM1";
        QTest::newRow("1280x1024") << QSize(1280, 1024) << QRect(239, 106, 801, 706) << false << none
                                   << "COM1"
                                   << "COM1";
        // A port present is offered instead, the USB adapter first, as the arrows name it.
        QTest::newRow("ports present")
            << QSize(1024, 768) << QRect(111, 42, 801, 642) << false
            << PortList::arrange({{QStringLiteral("/dev/ttyS0"), {}}, {QStringLiteral("/dev/ttyACM0"), {}}})
            << "/dev/ttyACM0"
            << "ACM0";
    }
    void firstRun()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, placement);
        QFETCH(bool, message);
        QFETCH(QList<PortList::Port>, present);
        QFETCH(QString, port);
        QFETCH(QString, field);
        // Set before startUp, because the first run picks its port from the ports present at that
        // moment.
        m_form->setPortSource([present] { return present; });
        m_form->startUp(m_dir->path(), screen);
        QCOMPARE(m_form->placement(), placement);
        // The small-screen message appears once or not at all, and no other text appears.
        QCOMPARE(m_messages, message ? QStringList{PlacementFile::smallScreenMessage()} : QStringList{});
        // The message text itself is pinned, its line break included as CR LF.
        QCOMPARE(
            PlacementFile::smallScreenMessage(),
            QStringLiteral("Do poprawnego dzialania program wymaga \r\nrozdzielczosci minimum SVGA 800x600"));
        QCOMPARE(edit1(), field);
        QCOMPARE(m_form->port(), port);
        // portNumber stays 1 even when the port chosen is a device path, as in the ports-present
        // row.
        QCOMPARE(m_form->portNumber(), 1);
        // Written at once, not only at shutdown.
        QCOMPARE(file(), QStringLiteral("%5\r\n%1\r\n%2\r\n%3\r\n%4\r\n")
                             .arg(placement.left())
                             .arg(placement.top())
                             .arg(placement.width())
                             .arg(placement.height())
                             .arg(port)
                             .toLatin1());
    }

    void fiveLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("number");
        QTest::addColumn<QRect>("placement");
        QTest::addColumn<QString>("next"); // Edit1 after one ">"
        QTest::newRow("COM3") << QByteArray("COM3\r\n10\r\n-20\r\n900\r\n700\r\n") << "COM3" << 3
                              << QRect(10, -20, 900, 700) << "COM4";
        QTest::newRow("COM12") << QByteArray("COM12\r\n0\r\n0\r\n801\r\n600\r\n") << "COM12" << 12
                               << QRect(0, 0, 801, 600) << "COM13";
        QTest::newRow("COM123") << QByteArray("COM123\r\n5\r\n6\r\n7\r\n8\r\n") << "COM123" << 123
                                << QRect(5, 6, 7, 8) << "COM124";
        // COM255 is the top of the range, so one step up wraps to COM1.
        QTest::newRow("COM255") << QByteArray("COM255\r\n5\r\n6\r\n700\r\n500\r\n") << "COM255" << 255
                                << QRect(5, 6, 700, 500) << "COM1";
        // A number past 255 is kept as the name but not as portNumber, which falls back to 1, so
        // the next step up gives COM2.
        QTest::newRow("COM1234 keeps number 1")
            << QByteArray("COM1234\r\n1\r\n2\r\n3\r\n4\r\n") << "COM1234" << 1 << QRect(1, 2, 3, 4) << "COM2";
        // A device path counts as number 1 as well; the up arrow leaves it for COM2.
        QTest::newRow("device path") << QByteArray("/dev/ttyUSB0\r\n1\r\n2\r\n3\r\n4\r\n") << "/dev/ttyUSB0"
                                     << 1 << QRect(1, 2, 3, 4) << "COM2";
        // A fifth line without its CR LF still counts as five lines.
        QTest::newRow("last line unbroken")
            << QByteArray("COM7\r\n1\r\n2\r\n300\r\n400") << "COM7" << 7 << QRect(1, 2, 300, 400) << "COM8";
    }
    void fiveLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, edit);
        QFETCH(int, number);
        QFETCH(QRect, placement);
        QFETCH(QString, next);
        writeFile(content);
        m_form->startUp(m_dir->path(), QSize(1024, 768));
        // A well-formed file raises no message; on failure the recorded texts are printed joined
        // by '|'.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
        QCOMPARE(edit1(), PortList::displayName(edit)); // a path in short
        QCOMPARE(m_form->port(), edit);
        QCOMPARE(m_form->portNumber(), number);
        QCOMPARE(m_form->placement(), placement);
        // Reading the file does not rewrite it, so the bytes stay as written, the missing last
        // line end included.
        QCOMPARE(file(), content); // read only
        // The arrows step from portNumber, not from the name, so a device path or COM1234 steps to
        // COM2.
        m_form->stepPortUp();
        QCOMPARE(edit1(), next);
    }

    // Another count of lines: nothing is read and the file stays as it is until shutdown.
    void otherCounts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("4 lines") << QByteArray("COM9\r\n1\r\n2\r\n3\r\n");
        QTest::newRow("6 lines") << QByteArray("COM9\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
        // An empty file exists, so unlike the missing file of firstRun nothing is written at
        // start-up.
        QTest::newRow("empty") << QByteArray();
        // A trailing blank line makes six lines, so even five good values are ignored.
        QTest::newRow("5 lines and a blank") << QByteArray("COM9\r\n1\r\n2\r\n3\r\n4\r\n\r\n");
    }
    void otherCounts()
    {
        QFETCH(QByteArray, content);
        writeFile(content);
        m_form->startUp(m_dir->path(), QSize(1024, 768));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_form->placement(), MainForm::DesignPlacement);
        QCOMPARE(edit1(), QStringLiteral("COM1"));
        QCOMPARE(m_form->port(), QStringLiteral("COM1"));
        QCOMPARE(m_form->portNumber(), 1);
        QCOMPARE(file(), content);
        // Down from COM1 wraps to COM255.
        m_form->stepPortDown();
        QCOMPARE(edit1(), QStringLiteral("COM255"));

        m_form->close();
        // Closing writes the stepped port and the design placement, 800 wide, where the first run
        // writes 801.
        QCOMPARE(file(), QByteArray("COM255\r\n241\r\n159\r\n800\r\n600\r\n"));
    }

    // The error ends start-up where it happened: what was set before stays, the rest
    // keeps the design; the window opens all the same. Closing writes the port field's
    // text back, even a name that could not be taken as a port.
    void badLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QRect>("placement");
        QTest::newRow("line 2") << QByteArray("COM4\r\nabc\r\n2\r\n3\r\n4\r\n")
                                << "'abc' is not a valid integer value"
                                << "COM4"
                                << "COM4" << MainForm::DesignPlacement;
        QTest::newRow("line 4") << QByteArray("COM4\r\n5\r\n6\r\n8x0\r\n4\r\n")
                                << "'8x0' is not a valid integer value"
                                << "COM4"
                                << "COM4" << QRect(5, 6, 800, 600);
        QTest::newRow("empty line 5")
            << QByteArray("COM4\r\n5\r\n6\r\n700\r\n\r\n") << "'' is not a valid integer value"
            << "COM4"
            << "COM4" << QRect(5, 6, 700, 600);
        // The port line fails: the field shows the text as read, but port() stays COM1 and the
        // placement the design. The error column is empty because this message is checked by its
        // ending only.
        QTest::newRow("port not a number") << QByteArray("COMab\r\n5\r\n6\r\n7\r\n8\r\n") << ""
                                           << "COMab"
                                           << "COM1" << MainForm::DesignPlacement;
    }
    void badLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(QString, edit);
        QFETCH(QString, port);
        QFETCH(QRect, placement);
        writeFile(content);
        m_form->startUp(m_dir->path(), QSize(1024, 768));
        QCOMPARE(m_messages.size(), 1);
        if (error.isEmpty())
            QVERIFY2(m_messages.first().endsWith(u" is not a valid integer value"),
                     qPrintable(m_messages.first()));
        else
            QCOMPARE(m_messages.first(), error);
        QCOMPARE(edit1(), edit);
        QCOMPARE(m_form->port(), port);
        QCOMPARE(m_form->placement(), placement);
        // Start-up left the file as it was.
        QCOMPARE(file(), content);

        // The window still shows and closes after the error.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QVERIFY(m_form->isVisible());
        QVERIFY(m_form->close());
        // For the last row that is "COMab", while port() reads COM1.
        QCOMPARE(file().split('\r').first(), edit.toLatin1());
    }

    void closeRewritesTheFile()
    {
        writeFile("COM3\r\n10\r\n20\r\n900\r\n700\r\n");
        m_form->startUp(m_dir->path(), QSize(1024, 768));
        // Up from COM3 gives COM4, the port the expected file starts with.
        m_form->stepPortUp();
        m_form->setPlacement(QRect(-4, 30, 820, 640));
        QByteArray atClosing;
        // The slot copies the file at the moment closing is emitted; an equal copy shows the file
        // was already rewritten by then.
        connect(m_form.get(), &MainForm::closing, this, [&] { atClosing = file(); });
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QVERIFY(m_form->close());
        // The expected text is built from the placement read after closing, not from the rectangle
        // set above, so it holds for whatever frame the window ended with.
        const QRect frame = m_form->placement();
        const QByteArray expected = QStringLiteral("COM4\r\n%1\r\n%2\r\n%3\r\n%4\r\n")
                                        .arg(frame.left())
                                        .arg(frame.top())
                                        .arg(frame.width())
                                        .arg(frame.height())
                                        .toLatin1();
        QCOMPARE(file(), expected);
        // Written before anyone else hears of the closing (the link's goodbye comes after).
        QCOMPARE(atClosing, expected);
        QVERIFY(m_messages.isEmpty());
    }

    // A placement file that cannot be read or written is reported, and neither start
    // nor close is held up by it.
    void unusableFile()
    {
        // A folder takes the file's name, so the file can be neither read nor written.
        QVERIFY(QDir(m_dir->path()).mkdir(Startup::placementFileName()));
        m_form->startUp(m_dir->path(), QSize(1024, 768));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_form->placement(), MainForm::DesignPlacement);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Counts the closing signals, to show the failed write does not suppress the signal.
        QSignalSpy closing(m_form.get(), &MainForm::closing);
        QVERIFY(m_form->close());
        QVERIFY(!m_form->isVisible());
        // A second message comes from the failed write at closing, yet the window hides and
        // closing is emitted once.
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(closing.count(), 1);
    }

    void firstRunUnwritable()
    {
        // The folder does not exist: the file cannot be written; the window still opens.
        m_form->startUp(m_dir->filePath(QStringLiteral("missing")), QSize(1024, 768));
        // The missing folder makes the write fail with this exact text, the only message.
        QCOMPARE(m_messages, QStringList{QStringLiteral("File not found")});
        // The first-run placement for 1024x768 still applies.
        QCOMPARE(m_form->placement(), QRect(111, 42, 801, 642));
    }

    // Placement values that would leave the window off the screen or larger than it:
    // the first run's placement instead, the port name kept, the file left as it is
    // until closing writes the frame the window really has.
    void offScreen_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        const QString none;
        QTest::newRow("largest size")
            << QByteArray("COM3\r\n10\r\n20\r\n2147483647\r\n2147483647\r\n") << none;
        QTest::newRow("smallest size")
            << QByteArray("COM3\r\n10\r\n20\r\n-2147483648\r\n-2147483648\r\n") << none;
        // A left edge of −2147483648 would put the window far off the screen.
        QTest::newRow("smallest place")
            << QByteArray("COM3\r\n-2147483648\r\n-2147483648\r\n800\r\n600\r\n") << none;
        QTest::newRow("largest place")
            << QByteArray("COM3\r\n2147483647\r\n2147483647\r\n800\r\n600\r\n") << none;
        // The off-screen left of 5000 is read before the bad fourth line; the error is shown and
        // the placement still falls back to the first run's.
        QTest::newRow("off the screen, then a bad line")
            << QByteArray("COM3\r\n5000\r\n20\r\nx\r\n600\r\n") << "'x' is not a valid integer value";
    }
    void offScreen()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        writeFile(content);
        m_form->startUp(m_dir->path(), QSize(1024, 768));
        QCOMPARE(m_messages, error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(edit1(), QStringLiteral("COM3"));
        QCOMPARE(m_form->port(), QStringLiteral("COM3"));
        // The first-run placement for this screen, not the design one that the bad-line cases
        // keep.
        QCOMPARE(m_form->placement(), QRect(111, 42, 801, 642));
        // The out-of-range values stay in the file until closing.
        QCOMPARE(file(), content);
        m_form->close();
        // Closing writes the placement actually in use.
        QCOMPARE(file(), QByteArray("COM3\r\n111\r\n42\r\n801\r\n642\r\n"));
    }

private:
    // The placement file's path inside this test's folder.
    QString path() const { return m_dir->filePath(Startup::placementFileName()); }
    void writeFile(const QByteArray& content)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray file() const
    {
        QFile f(path());
        // A file that cannot be opened reads as "<missing>", so it is told apart from an existing
        // empty file such as the empty row of otherCounts.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The port field's text, which for a device path is the short form.
    QString edit1() const { return m_form->control<QLineEdit>(QStringLiteral("Edit1"))->text(); }

    SettingsImage m_image;
    // Held by pointer so init can replace it with a new folder for each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainForm> m_form;
    // Texts recorded by the hook, cleared in init.
    QStringList m_messages;
};

// Runs each private slot, with init before and cleanup after every one.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
