// The start-up both windows share: the steps taken for each kind of placement file, where an
// error ends them, and the font file taken from the working folder.

#include "controls/messages.h"
#include "controls/windowstartup.h"
#include "core/placementfile.h"
#include "tests/support/hostilefiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// A window that records what start-up asks of it, in order.
class RecordingWindow : public PlacedWindow
{
public:
    // The frame is a quarter of the screen in from its top-left corner and always 300 by 200. For
    // 1024x768 that gives (256, 192, 300, 200), and for 640x480 it gives (160, 120, 300, 200),
    // which are the frames the first-run rows expect.
    QRect firstRunFrame(const QSize& screen) const override
    {
        calls << QStringLiteral("firstRunFrame");
        return QRect(QPoint(screen.width() / 4, screen.height() / 4), QSize(300, 200));
    }
    // Returns whatever was last placed, or the starting (10, 20, 30, 40). The "bad line" row
    // relies on this to fill in the values it could not read.
    QRect currentFrame() const override
    {
        calls << QStringLiteral("currentFrame");
        return frame;
    }
    void placeFrame(const QRect& placed) override
    {
        calls << QStringLiteral("placeFrame");
        frame = placed;
    }
    // The name goes through PlacementFile::portNumberFromName before it is kept. The "bad port"
    // row expects the port to stay empty and a message about 'x7', so a refused name must never
    // reach the assignment below.
    void takeStoredPort(const QString& name) override
    {
        calls << QStringLiteral("takeStoredPort");
        PlacementFile::portNumberFromName(name, 1);
        port = name;
    }
    // A first run always gets COM1, and it is this value that ends up written to the new file.
    QString takeFirstRunPort() override
    {
        calls << QStringLiteral("takeFirstRunPort");
        port = QStringLiteral("COM1");
        return port;
    }

    // Mutable so that the const overrides can record their calls too. The order of entries is
    // compared exactly.
    mutable QStringList calls;
    // Rows where nothing is placed expect this starting frame back unchanged.
    QRect frame{10, 20, 30, 40};
    QString port;
};

// "<missing>" tells a file that was never made apart from one that is empty. The "four lines" and
// error rows depend on that difference.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestWindowStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each message is caught and answered with Ok, so no dialog can block a test. The collected
    // texts are compared per row, and cleanup removes the hook.
    void init()
    {
        m_messages.clear();
        Messages::setHook([this](const Messages::Request& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
    }
    void cleanup() { Messages::setHook({}); }

    void readPlacement_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<none>": no file
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("written"); // the file afterwards
        QTest::addColumn<bool>("done");

        // On a first run the frame is computed and placed before the port is taken. A stored file
        // gives its port first, then both the first-run frame and the current frame are asked for
        // before placing.
        const QStringList firstRun{"firstRunFrame", "placeFrame", "takeFirstRunPort"};
        const QStringList stored{"takeStoredPort", "firstRunFrame", "currentFrame", "placeFrame"};
        const QString small = PlacementFile::smallScreenMessage();
        // A first run writes five CRLF-ended lines in this order: port, x, y, width, height.
        QTest::newRow("first run") << QByteArray("<none>") << QSize(1024, 768) << firstRun
                                   << QRect(256, 192, 300, 200) << "COM1" << QStringList{}
                                   << QByteArray("COM1\r\n256\r\n192\r\n300\r\n200\r\n") << true;
        // A small screen only adds a message; start-up still places the window, writes the file
        // and reports success.
        QTest::newRow("first run, small screen")
            << QByteArray("<none>") << QSize(640, 480) << firstRun << QRect(160, 120, 300, 200) << "COM1"
            << QStringList{small} << QByteArray("COM1\r\n160\r\n120\r\n300\r\n200\r\n") << true;
        QTest::newRow("five lines") << QByteArray("COM7\r\n5\r\n6\r\n700\r\n500\r\n") << QSize(1024, 768)
                                    << stored << QRect(5, 6, 700, 500) << "COM7" << QStringList{}
                                    << QByteArray("COM7\r\n5\r\n6\r\n700\r\n500\r\n") << true;
        // An x of 5000 lies off a 1024-wide screen, so the first-run frame is used instead. The
        // file keeps its own numbers because nothing rewrites it.
        QTest::newRow("off the screen: the first run's frame")
            << QByteArray("COM7\r\n5000\r\n6\r\n700\r\n500\r\n") << QSize(1024, 768) << stored
            << QRect(256, 192, 300, 200) << "COM7" << QStringList{}
            << QByteArray("COM7\r\n5000\r\n6\r\n700\r\n500\r\n") << true;
        // x = 5 is read, then 'x' stops the reading at y. The window is still placed, with the
        // rest taken from the current frame (10, 20, 30, 40), giving (5, 20, 30, 40). The message
        // is shown and the result is false.
        QTest::newRow("bad line: placed, then shown")
            << QByteArray("COM7\r\n5\r\nx\r\n700\r\n500\r\n") << QSize(1024, 768) << stored
            << QRect(5, 20, 30, 40) << "COM7" << QStringList{"'x' is not a valid integer value"}
            << QByteArray("COM7\r\n5\r\nx\r\n700\r\n500\r\n") << false;
        // A port that does not parse stops everything after takeStoredPort: no frame is asked for,
        // none is placed, and no port is kept.
        QTest::newRow("bad port: nothing placed")
            << QByteArray("COMx7\r\n5\r\n6\r\n700\r\n500\r\n") << QSize(1024, 768)
            << QStringList{"takeStoredPort"} << QRect(10, 20, 30, 40) << ""
            << QStringList{"'x7' is not a valid integer value"}
            << QByteArray("COMx7\r\n5\r\n6\r\n700\r\n500\r\n") << false;
        // A file of four lines is neither read nor rewritten. No window call is made, no message
        // is shown, and the result is still true.
        QTest::newRow("four lines: left alone")
            << QByteArray("COM7\r\n5\r\n6\r\n700\r\n") << QSize(1024, 768) << QStringList{}
            << QRect(10, 20, 30, 40) << "" << QStringList{} << QByteArray("COM7\r\n5\r\n6\r\n700\r\n")
            << true;
    }
    // A file is written only when the row gives content. The return value, the calls, the frame,
    // the port, the messages and the file afterwards are all checked.
    void readPlacement()
    {
        QFETCH(QByteArray, content);
        QFETCH(QSize, screen);
        QFETCH(QStringList, calls);
        QFETCH(QRect, frame);
        QFETCH(QString, port);
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, written);
        QFETCH(bool, done);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("window.ini"));
        if (content != "<none>") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        RecordingWindow window;
        QCOMPARE(WindowStartup::readPlacement(path, screen, window), done);
        QCOMPARE(window.calls, calls);
        QCOMPARE(window.frame, frame);
        QCOMPARE(window.port, port);
        QCOMPARE(m_messages, messages);
        QCOMPARE(readFile(path), written);
    }

    // A first run whose file cannot be written is placed all the same, and says why.
    void firstRunUnwritable()
    {
        // The "missing" subfolder is never made, so the placement file cannot be written there.
        QTemporaryDir dir;
        RecordingWindow window;
        QVERIFY(!WindowStartup::readPlacement(dir.filePath(QStringLiteral("missing/window.ini")),
                                              QSize(1024, 768), window));
        QCOMPARE(window.frame, QRect(256, 192, 300, 200));
        QCOMPARE(window.port, QStringLiteral("COM1"));
        QCOMPARE(m_messages, QStringList{QStringLiteral("File not found")});
    }

    // The port is written as given, even a Unix path. A negative x is kept as "-4", and every line
    // ends with CRLF.
    void writePlacement()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("window.ini"));
        WindowStartup::writePlacement(path, QStringLiteral("/dev/ttyUSB0"), QRect(-4, 30, 820, 640));
        QCOMPARE(readFile(path), QByteArray("/dev/ttyUSB0\r\n-4\r\n30\r\n820\r\n640\r\n"));
        QVERIFY(m_messages.isEmpty());
        // A folder that does not exist makes the write fail; the failure is reported as a message
        // rather than a return value.
        WindowStartup::writePlacement(dir.filePath(QStringLiteral("missing/window.ini")),
                                      QStringLiteral("COM1"), QRect(0, 0, 1, 1));
        QCOMPARE(m_messages, QStringList{QStringLiteral("File not found")});
    }

    // A null family means the file was refused and nothing was registered.
    void registerFont_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("family");
        QTest::newRow("a font") << "font"
                                << "DejaVu Serif";
        QTest::newRow("a link to a font") << "link"
                                          << "DejaVu Serif";
        QTest::newRow("no file") << "none" << QString();
        QTest::newRow("not a font") << "text" << QString();
        QTest::newRow("larger than a font") << "large" << QString();
    }
    // The rows use a font installed on the system at the path below, so the test needs that file
    // to be present.
    void registerFont()
    {
        QFETCH(QString, kind);
        QFETCH(QString, family);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("OCR.TTF"));
        const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf");
        if (kind == u"font") {
            QVERIFY(QFile::copy(font, path));
        } else if (kind == u"link") {
            QVERIFY(QFile::link(font, path));
        } else if (kind == u"text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a font\n");
        } else if (kind == u"large") {
            // The font again, followed by a hole that takes no room on the disk.
            QVERIFY(QFile::copy(font, path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // One byte over the limit, so the size check alone must refuse the file even though
            // its start is a real font.
            QVERIFY(file.resize(WindowStartup::MaxFontFileSize + 1));
        }
        QCOMPARE(WindowStartup::registerFont(path), family);
    }

    // None is read: a pipe would hold the start until something wrote to it. Should one be
    // opened all the same, a writer comes after a while and the test fails instead of waiting.
    void registerFontRefusesHostileFiles_data() { HostileFiles::addRows(); }
    // The rescue thread first waits up to 200 times 100 ms, about 20 s, for registerFont to
    // return. For a pipe it then keeps trying to open the write end without blocking.
    void registerFontRefusesHostileFiles()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("OCR.TTF"));
        QVERIFY(HostileFiles::make(kind, path));
        // Only these kinds can hold a reader open, so only for them does the rescue thread try to
        // write.
        const bool pipe = kind == HostileFiles::Fifo || kind == HostileFiles::LinkToFifo;
        std::atomic<bool> returned = false;
        std::atomic<bool> rescued = false;
        std::thread rescue([&] {
            for (int i = 0; i < 200 && !returned; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            while (pipe && !returned) {
                // With O_NONBLOCK, opening a FIFO for writing fails while no reader has it open. A
                // success therefore proves that registerFont opened the pipe.
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    rescued = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const QString family = WindowStartup::registerFont(path);
        // Set before the join so that the rescue thread leaves both of its loops.
        returned = true;
        rescue.join();
        QVERIFY(!rescued);
        QCOMPARE(family, QString());
    }

private:
    // The message texts caught by the hook set in init, in the order they were shown.
    QStringList m_messages;
};

QTEST_MAIN(TestWindowStartup)
#include "tst_windowstartup.moc"
