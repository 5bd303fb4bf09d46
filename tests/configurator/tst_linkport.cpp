// The window over a real pseudo-terminal, the port being the line: dumps arriving whole, short
// or in pieces, the port vanishing or the device going away, as the window shows them.

#include "tests/configurator/tst_linkwindow.h"

#include "controls/timeedit.h"
#include "settings/programmes.h"

#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

const QByteArray Goodbye("*endwork#*endwork#");
const QByteArray ReadRequest("*ccccccc#*getfrom#");

// A few settings away from the window's start values, from every kind of editor.
struct Edit
{
    const char* control;
    int value;
};
const Edit Edits[] = {
    {"CurrencyEdit1", 645},     {"CurrencyEdit7", 1115},    {"RxSpinEdit1", 262},
    {"RxSpinEdit7", 690},       {"RxSpinEdit15", 42},       {"RxSlider1", 200},
    {"CurrencyEdit15", 123456}, {"CurrencyEdit16", 134500}, {"CurrencyEdit301", 235959},
};

void applyEdits(SettingsEditor& editor)
{
    for (const Edit& e : Edits)
        setValueShownBy(editor, QLatin1String(e.control), e.value);
    editor.setChecked(Setting::HqiLamps, true);
    editor.setDayChecked(0, 3, true);
}

QByteArray dumpOf(const QStringList& slots, bool finalBreak = true)
{
    QByteArray dump = slots.join(QStringLiteral("\r\n")).toLatin1();
    if (finalBreak)
        dump += "\r\n";
    return dump;
}

// The image of an edited window, as the controller would hold it.
QStringList editedImage()
{
    LinkWindow source;
    applyEdits(source.editor());
    return source.encoded();
}

} // namespace

class TestLinkPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uploadThenDownloadRoundTrip();
    void dumpWithoutFinalBreak();
    void dumpInSmallPieces();
    void dumpWithNonNumericLine();
    void receiveDuringErrorBoxWaits();
    void charactersAfterFileLoadDropped();
    void portVanishesMidUpload();
    void windowLiveDuringUpload();
    void deviceLostDisconnectsWindow();
    void unfinishedDumpFreesReadButton();
    void manualSetAfterDisconnect();
    void closingWithNoPortStillCloses();
};

void TestLinkPort::uploadThenDownloadRoundTrip()
{
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    applyEdits(w.editor());
    const QStringList uploaded = w.encoded();

    QVERIFY(w.switchOn());
    w.link->sendSettings();
    const int total = 20 + 18 + 6144 + 18;
    QVERIFY(controller.waitFor(total));
    const QByteArray line = controller.received();
    QCOMPARE(line.size(), total);
    QCOMPARE(line.mid(20, 18), QByteArray("*ccccccc#*catchit#"));
    QCOMPARE(line.right(18), Goodbye);
    QVERIFY(!w.port.isConnected());
    QVERIFY(!w.form.isConnectedState());

    // The controller keeps the numbers of the three-digit fields and answers them back as its
    // dump, in plain decimals as the decoder reads them.
    QStringList held;
    for (int i = 0; i < SettingsImage::SlotCount; ++i) {
        bool ok = false;
        held << QString::number(line.mid(38 + 3 * i, 3).toInt(&ok));
        QVERIFY(ok);
    }

    // The editor changes in between, so only the download can bring the values back.
    for (const Edit& e : Edits)
        setValueShownBy(w.editor(), QLatin1String(e.control), 0);
    w.editor().setChecked(Setting::HqiLamps, false);
    w.editor().setDayChecked(0, 3, false);
    QVERIFY(w.encoded() != uploaded);

    controller.clear();
    QVERIFY(w.switchOn());
    w.link->readSettings();
    QVERIFY(controller.waitFor(20 + 18));
    QCOMPARE(controller.received().mid(20), ReadRequest);
    QVERIFY(controller.send(dumpOf(held)));
    QTRY_VERIFY(!w.link->isReadPending());
    QCOMPARE(w.link->session().dump().lineCount(), SettingsImage::SlotCount);

    QCOMPARE(w.encoded(), uploaded);
    QVERIFY(!w.get("Gauge1")->isVisibleTo(w.form.content()));
    QVERIFY(w.get("GroupBox14")->isEnabled());
    QVERIFY(w.port.isConnected()); // a download leaves the connection open
    QVERIFY(w.messages.requests.isEmpty());
}

// The last slot's line may come without its break: the silence after it ends the dump.
void TestLinkPort::dumpWithoutFinalBreak()
{
    QStringList image = editedImage();
    image.last() = QStringLiteral("7"); // a slot the decoder does not read
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    QVERIFY(w.switchOn());
    w.link->readSettings();

    QVERIFY(controller.send(dumpOf(image, false)));
    QTRY_VERIFY(!w.link->isReadPending());

    QCOMPARE(w.link->session().dump().lineCount(), SettingsImage::SlotCount);
    QVERIFY(!w.get("Gauge1")->isVisibleTo(w.form.content()));
    image.last() = QStringLiteral("0");
    QCOMPARE(w.encoded(), image);
    QCOMPARE(w.image.slot(SettingsImage::SlotCount - 1), QStringLiteral("7"));
    QVERIFY(w.messages.requests.isEmpty());
}

// A dump in pieces shows its progress; the window takes it once it is whole and nothing more
// follows, since only the count shows whether a status frame came ahead of it.
void TestLinkPort::dumpInSmallPieces()
{
    const QStringList image = editedImage();
    QStringList held = image;
    held[2047] = QStringLiteral("7"); // a slot the decoder does not read
    const QByteArray dump = dumpOf(held);
    const qsizetype beforeLine2046 = dump.size() - QByteArray("0\r\n7\r\n").size();
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    QVERIFY(w.switchOn());
    w.link->readSettings();
    const QStringList before = w.encoded();
    auto* gauge = w.get<Gauge>("Gauge1");

    for (qsizetype at = 0; at < beforeLine2046; at += 37) {
        const QByteArray piece = dump.mid(at, qMin<qsizetype>(37, beforeLine2046 - at));
        QVERIFY(controller.send(piece));
        QTRY_COMPARE(w.link->session().dump().size(), at + piece.size());
    }
    QCOMPARE(w.link->session().dump().lineCount(), 2046);
    QVERIFY(gauge->isVisibleTo(w.form.content()));
    QCOMPARE(gauge->progress(), 100 * 2046 / 2047);
    QVERIFY(w.get("GroupBox14")->isEnabled());

    for (qsizetype at = beforeLine2046; at < dump.size(); ++at)
        QVERIFY(controller.send(dump.mid(at, 1)));
    QTRY_COMPARE(w.link->session().dump().size(), dump.size());
    QCOMPARE(gauge->progress(), 100);
    QCOMPARE(w.encoded(), before); // not yet: the answer may still grow
    QTRY_VERIFY(!w.link->isReadPending());
    QVERIFY(!gauge->isVisibleTo(w.form.content()));
    QCOMPARE(w.encoded(), image);
    QCOMPARE(w.image.slot(2047), QStringLiteral("7"));
    QVERIFY(w.messages.requests.isEmpty());

    // Asking again empties the buffer and starts the count from zero.
    w.link->readSettings();
    QCOMPARE(w.link->session().dump().lineCount(), 0);
    QCOMPARE(gauge->progress(), 0);
}

// A line no dump holds makes the answer no dump: the window says so and changes nothing.
void TestLinkPort::dumpWithNonNumericLine()
{
    QStringList image = editedImage();
    const int bad = Programmes::firstSlot(1);
    image[bad] = QStringLiteral("x1");
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    QVERIFY(w.switchOn());
    const QStringList before = w.encoded();
    w.link->readSettings();

    QVERIFY(controller.send(dumpOf(image)));
    QTRY_COMPARE(w.messages.requests.size(), 1);

    QCOMPARE(
        w.messages.texts().first(),
        QStringLiteral("Odpowiedź sterownika nie jest zapisem ustawień (wiersz %1). Żadne ustawienie nie "
                       "zostało zmienione, spróbuj odczytać ponownie.")
            .arg(bad + 1));
    QCOMPARE(w.encoded(), before);
    QVERIFY(!w.get("Gauge1")->isVisibleTo(w.form.content()));
    QVERIFY(w.get("GroupBox14")->isEnabled());
    QVERIFY(!w.link->isReadPending());
    QVERIFY(w.port.isConnected());
}

// The error box runs its own event loop: the rest of a refused answer arriving meanwhile must
// neither open a second box inside the first nor reach the window.
void TestLinkPort::receiveDuringErrorBoxWaits()
{
    QStringList image = editedImage();
    image[Programmes::firstSlot(0)] = QStringLiteral("?");
    const QByteArray dump = dumpOf(image);
    const qsizetype split = dump.indexOf('?') + 3;
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    QVERIFY(w.switchOn());
    const QStringList before = w.encoded();
    w.link->readSettings();

    int depth = 0;
    int deepest = 0;
    int boxes = 0;
    Messages::setHook([&](const Messages::Request&) {
        ++boxes;
        deepest = qMax(deepest, ++depth);
        if (boxes == 1) {
            controller.send(dump.mid(split));
            QDeadlineTimer deadline(2000);
            while (w.port.waiting() == 0 && !deadline.hasExpired())
                QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        --depth;
        return QMessageBox::Ok;
    });

    QVERIFY(controller.send(dump.left(split)));
    QTRY_COMPARE(boxes, 1);
    QTRY_COMPARE(w.port.waiting(), 0);
    QTest::qWait(400);
    QCOMPARE(boxes, 1);
    QCOMPARE(deepest, 1);
    QCOMPARE(w.link->session().dump().size(), split);
    QCOMPARE(w.encoded(), before);
    QVERIFY(!w.link->isReadPending());
}

// Once a settings file is loaded, a dump the controller still sends is no longer awaited: it is dropped.
void TestLinkPort::charactersAfterFileLoadDropped()
{
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    QVERIFY(w.switchOn());
    w.link->readSettings();
    Q_EMIT w.behaviour.settingsFileLoaded();
    QVERIFY(!w.link->isReadPending());
    const QStringList editor = w.encoded();

    int receiveEvents = 0;
    connect(&w.port, &SerialPort::rxChar, this, [&] { ++receiveEvents; });
    QVERIFY(controller.send(dumpOf(editedImage())));
    QTRY_VERIFY(receiveEvents > 0);
    QTest::qWait(50);
    QTRY_COMPARE(w.port.waiting(), 0);

    QCOMPARE(w.link->session().dump().size(), 0);
    QCOMPARE(w.encoded(), editor);
    QVERIFY(!w.get("Gauge1")->isVisibleTo(w.form.content()));
    QVERIFY(w.get("GroupBox14")->isEnabled());
    QVERIFY(w.messages.requests.isEmpty());
}

void TestLinkPort::portVanishesMidUpload()
{
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    QVERIFY(w.switchOn());
    const QString connected = w.stateSummary();
    controller.hangUpAfter(20 + 18 + 1500);

    w.link->sendSettings();

    QVERIFY(!w.messages.requests.isEmpty());
    QVERIFY2(
        w.messages.texts().first().startsWith(QStringLiteral("WriteFile function failed (win error code: ")),
        qPrintable(w.messages.texts().first()));
    QVERIFY(w.get("Gauge2")->isVisibleTo(w.form.content()));
    QVERIFY(w.rxSwitch()->isOn());
    QCOMPARE(w.stateSummary(), connected);

    w.rxSwitch()->setOn(false);
    QVERIFY(!w.port.isConnected());
    QVERIFY(!w.form.isConnectedState());
    for (const QString& text : w.messages.texts())
        QVERIFY2(text.startsWith(QStringLiteral("WriteFile function failed")), qPrintable(text));
}

namespace {

// What the controller had received each time the watched widget was painted.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* widget, std::function<int()> received) : m_received(std::move(received))
    {
        widget->installEventFilter(this);
    }
    QList<int> atPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            atPaint << m_received();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<int()> m_received;
};

} // namespace

// On the real line the upload takes over two seconds: the window's timers tick and its
// gauge is painted while the slots go out, not only before the first or after the last.
void TestLinkPort::windowLiveDuringUpload()
{
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QVERIFY(w.switchOn());
    QVERIFY(controller.waitFor(20));
    controller.clear();
    const auto received = [&controller] { return int(controller.received().size()); };
    QList<int> atTick;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { atTick << received(); });
    ticker.start(10);
    PaintWatch gauge(w.get("Gauge2"), received);

    w.link->sendSettings();
    ticker.stop();

    QVERIFY(controller.waitFor(18 + 6144 + 18));
    QVERIFY(w.messages.requests.isEmpty());
    const auto midStream = [](int bytes) { return bytes > 18 + 3 && bytes < 18 + 6144 - 3; };
    QVERIFY2(std::any_of(atTick.begin(), atTick.end(), midStream),
             qPrintable(QStringLiteral("%1 ticks, none in the stream").arg(atTick.size())));
    QVERIFY2(std::count_if(gauge.atPaint.begin(), gauge.atPaint.end(), midStream) >= 2,
             qPrintable(QStringLiteral("%1 paints").arg(gauge.atPaint.size())));
}

void TestLinkPort::deviceLostDisconnectsWindow()
{
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    const QString disconnected = w.stateSummary();
    QVERIFY(w.switchOn());
    w.link->readSettings();
    QVERIFY(controller.send("1\r\n"));
    QTRY_VERIFY(w.get("Gauge1")->isVisibleTo(w.form.content()));

    controller.hangUp();

    QTRY_COMPARE(w.messages.requests.size(), 1);
    QVERIFY(w.messages.texts().first().contains(QStringLiteral("odłączone")));
    QVERIFY(!w.rxSwitch()->isOn());
    QVERIFY(!w.port.isConnected());
    QCOMPARE(w.stateSummary(), disconnected);
    QVERIFY(!w.link->isReadPending());
    QTest::qWait(100);
    QCOMPARE(w.messages.requests.size(), 1);
}

// A dump that stops short used to leave the gauge over the read button for good.
void TestLinkPort::unfinishedDumpFreesReadButton()
{
    const QStringList image = editedImage();
    ControllerEnd controller;
    LinkWindow w;
    w.link->session().setDumpTimeout(200);
    w.usePort(controller.slavePath());
    QVERIFY(w.switchOn());
    const QStringList before = w.encoded();
    w.link->readSettings();
    QVERIFY(controller.send(dumpOf(image.mid(0, 1500))));

    QTRY_COMPARE(w.messages.requests.size(), 1);
    QVERIFY(w.messages.texts().first().startsWith(QStringLiteral("Sterownik przerwał")));
    QVERIFY(!w.get("Gauge1")->isVisibleTo(w.form.content()));
    QCOMPARE(w.encoded(), before);
    QVERIFY(!w.link->isReadPending());

    controller.clear();
    w.link->readSettings();
    QVERIFY(controller.waitFor(18));
    QCOMPARE(controller.received(), ReadRequest);
    QVERIFY(controller.send(dumpOf(image)));
    QTRY_VERIFY(!w.link->isReadPending());
    QCOMPARE(w.encoded(), image);
}

// The manual panel stays open when the user disconnects; its set button then meets a closed port.
void TestLinkPort::manualSetAfterDisconnect()
{
    ControllerEnd controller;
    LinkWindow w;
    w.usePort(controller.slavePath());
    w.form.show();
    QVERIFY(w.switchOn());
    w.link->openClockPanel();
    w.get<TimeEdit>("CurrencyEdit303")->setValue(123000);
    w.rxSwitch()->setOn(false);
    QVERIFY(w.get("GroupBox10")->isVisible());
    controller.clear();

    w.link->setClockByHand();

    QCOMPARE(w.messages.texts(),
             QStringList{QStringLiteral("WriteFile function failed (win error code: 9)")});
    QVERIFY(w.get("GroupBox10")->isVisible());
    QVERIFY(!w.port.isConnected());
    QTest::qWait(20);
    QVERIFY(controller.received().isEmpty());
}

void TestLinkPort::closingWithNoPortStillCloses()
{
    LinkWindow w;
    w.usePort(missingPort());
    w.form.show();

    QVERIFY(w.form.close());

    QVERIFY(!w.form.isVisible());
    QVERIFY(!w.port.isConnected());
    QVERIFY(w.messages.requests.isEmpty());
}

QTEST_MAIN(TestLinkPort)
#include "tst_linkport.moc"
