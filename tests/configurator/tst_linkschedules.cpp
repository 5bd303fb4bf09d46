// The window's controls bound to the controller session: what the switch, the buttons, the
// gauges and the clock panel show while the session talks, recorded through the line. The
// exact schedules are the session's own tests; the port opens a pseudo-terminal (or nothing).

#include "tests/configurator/tst_linkwindow.h"

#include "controls/dateedit.h"
#include "controls/timeedit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace {

// Drives a link window through its controls while a pseudo-terminal controller listens, and checks
// what reaches the line, what the message boxes ask and what each control shows afterwards. Each
// test builds a Recorded fixture (or its own pieces), connects with the switch, then starts an
// operation through the link behaviour or a simulated mouse or key event. ProbeLine records every
// write, can run a callback on each one, and can be set to fail at a given write. Checks compare
// the window's state summary, gauge and panel visibility, the port state and the bytes recorded.
// WriteFailed is the exact text the window must show when ProbeLine fails a write.
const QString WriteFailed = QStringLiteral("WriteFile function failed (win error code: 5)");

// The window connected over a pseudo-terminal, recording what the link writes.
struct Recorded
{
    // Declared before line and w, so the controller end exists before the window is pointed at it.
    ControllerEnd controller;
    ProbeLine line;
    // Built after line, so the window's pointer to it is valid from the start, and destroyed
    // before it.
    LinkWindow w{&line};

    // Every fixture starts pointed at the controller's slave path, so switching on opens a real
    // pseudo-terminal.
    Recorded() { w.usePort(controller.slavePath()); }
    bool connect()
    {
        // Clearing after the switch turns on drops the connect signal, so each test records only
        // what its own operation writes.
        const bool connected = w.switchOn();
        line.clear();
        return connected;
    }
};

} // namespace

// Test cases for the window's link operations; each slot that ends in _data supplies the rows for
// the slot of the same name without that suffix.
class TestLinkSchedules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectSendsSignalBeforeUnlocking();
    void connectFailingToOpen();
    void disconnectSaysGoodbye();
    void disconnectWithPortClosed();
    void goodbyeFailing();
    void upload();
    void uploadFailingMidStream();
    void inputDuringUploadSendsNothing_data();
    void inputDuringUploadSendsNothing();
    void closeDuringUploadWaitsForIt();
    void secondOperationInsideFirstsEnding_data();
    void secondOperationInsideFirstsEnding();
    void readRequest_data();
    void readRequest();
    void manualPanelOpens_data();
    void manualPanelOpens();
    void timeEntryUncoversSetButton_data();
    void timeEntryUncoversSetButton();
    void manualSet_data();
    void manualSet();
    void manualSetBadDate();
    void manualPanelExit();
    void factoryReset();
    void factoryResetCancelled();
    void goodbyeAtExit_data();
    void goodbyeAtExit();
};

void TestLinkSchedules::connectSendsSignalBeforeUnlocking()
{
    Recorded r;
    QVERIFY(r.controller.isValid());
    const QString disconnected = r.w.stateSummary();
    QStringList statesDuringSignal;
    // Records the window's summary as each byte of the connect signal is written, before that byte
    // counts as sent.
    r.line.onWrite = [&](const QByteArray&) { statesDuringSignal << r.w.stateSummary(); };

    QVERIFY(r.w.switchOn());

    QVERIFY(r.w.port.isConnected());
    // Not one control changes before the twentieth "!" is out.
    QCOMPARE(statesDuringSignal.size(), 20);
    // removeDuplicates returns how many entries it dropped: 19 of 20 means all twenty summaries
    // were identical.
    QCOMPARE(statesDuringSignal.removeDuplicates(), 19);
    QCOMPARE(statesDuringSignal.first(), disconnected);
    QVERIFY(r.w.stateSummary() != disconnected);
    QVERIFY(r.w.stateSummary().endsWith(QStringLiteral("Rozłącz z KELVOR 2")));
    QVERIFY(!r.w.get("Edit1")->isEnabled());
    QVERIFY(r.w.get("GroupBox14")->isEnabled());
    QVERIFY(r.w.get("Image1")->isVisibleTo(r.w.form.content()));
    QVERIFY(r.w.messages.requests.isEmpty());
}

void TestLinkSchedules::connectFailingToOpen()
{
    ControllerEnd controller;
    ProbeLine line;
    LinkWindow w(&line);
    const QString disconnected = w.stateSummary();
    // A port path that cannot be opened, so switchOn must fail with the open error shown.
    w.usePort(missingPort());

    QVERIFY(!w.switchOn());
    QCOMPARE(w.messages.texts().size(), 1);
    QCOMPARE(w.messages.texts().first().section(u'\n', 0, 0),
             QStringLiteral("Unable to open com port (win error code: 2)"));
    QVERIFY(w.messages.texts().first().contains(QStringLiteral("nie istnieje")));
    // The switch is left on after the failure; the next check shows that turning it off still
    // sends nothing.
    QVERIFY(w.rxSwitch()->isOn());
    QCOMPARE(w.stateSummary(), disconnected);
    QVERIFY(line.recorded().steps().isEmpty());

    // Off finds the port closed: nothing is sent, the disconnected state is applied again.
    w.rxSwitch()->setOn(false);
    QVERIFY(line.recorded().steps().isEmpty());
    QCOMPARE(w.stateSummary(), disconnected);
    // Still the single open-error message: the off step adds no message box of its own.
    QCOMPARE(w.messages.requests.size(), 1);

    // On again retries, here with a port that opens.
    w.usePort(controller.slavePath());
    QVERIFY(w.switchOn());
    QCOMPARE(line.recorded().bytes(), QByteArray(20, '!'));
}

void TestLinkSchedules::disconnectSaysGoodbye()
{
    Recorded r;
    const QString disconnected = r.w.stateSummary();
    QVERIFY(r.connect());
    // Shown by hand so the check after disconnecting proves that turning the switch off hides the
    // gauge.
    r.w.get<Gauge>("Gauge1")->show();

    r.w.rxSwitch()->setOn(false);

    // The goodbye frame goes out twice, 18 bytes in all.
    QCOMPARE(r.line.recorded().bytes(), QByteArray("*endwork#*endwork#"));
    QVERIFY(!r.w.port.isConnected());
    QVERIFY(!r.w.get("Gauge1")->isVisibleTo(r.w.form.content()));
    QCOMPARE(r.w.stateSummary(), disconnected);
    QVERIFY(r.w.messages.requests.isEmpty());
}

void TestLinkSchedules::disconnectWithPortClosed()
{
    Recorded r;
    const QString disconnected = r.w.stateSummary();
    QVERIFY(r.connect());
    // Closing the port behind the window's back makes the switch's off path find no open port.
    r.w.port.close();

    r.w.rxSwitch()->setOn(false);

    QVERIFY(r.line.recorded().steps().isEmpty());
    QCOMPARE(r.w.stateSummary(), disconnected);
    QVERIFY(r.w.messages.requests.isEmpty());
}

// A port whose writes fail still ends closed, with the window disconnected and the error shown.
void TestLinkSchedules::goodbyeFailing()
{
    Recorded r;
    const QString disconnected = r.w.stateSummary();
    QVERIFY(r.connect());
    // The tenth write fails, partway into the first goodbye frame, so the disconnect path meets a
    // write error.
    r.line.failAtWrite(10);

    r.w.rxSwitch()->setOn(false);

    QVERIFY(!r.w.port.isConnected());
    QCOMPARE(r.w.stateSummary(), disconnected);
    QCOMPARE(r.w.messages.texts(), QStringList{WriteFailed});

    // Connecting again starts over on a fresh port.
    QVERIFY(r.w.switchOn());
}

void TestLinkSchedules::upload()
{
    Recorded r;
    const QString disconnected = r.w.stateSummary();
    QVERIFY(r.connect());
    auto* gauge = r.w.get<Gauge>("Gauge2");
    // A stale value, so the check at slot 0 proves the upload resets the gauge to 0.
    gauge->setProgress(77);

    // What the gauge shows as each slot goes out: the value set after the slot before it.
    QList<int> gaugeAtSlot;
    bool visibleDuringStream = true;
    int written = 0;
    r.line.onWrite = [&](const QByteArray&) {
        ++written;
        // written is counted before this line, so the 19th write gives slot 0: writes 1 to 18 are
        // the two 9-byte frames.
        const int slot = written - 19; // after the wake-up frame and "*catchit#"
        if (slot >= 0 && slot < SettingsImage::SlotCount) {
            gaugeAtSlot << gauge->progress();
            visibleDuringStream = visibleDuringStream && gauge->isVisibleTo(r.w.form.content());
        }
        // One write past the last slot is the first byte of the goodbye, by which time the gauge
        // must be hidden.
        if (slot == SettingsImage::SlotCount) // the goodbye's first "*"
            QVERIFY(!gauge->isVisibleTo(r.w.form.content()));
    };

    r.w.link->sendSettings();

    // Eighteen header writes, one write per slot and eighteen goodbye writes, so the header and
    // goodbye go out one byte per write.
    QCOMPARE(written, 18 + SettingsImage::SlotCount + 18);
    QVERIFY(visibleDuringStream);
    QCOMPARE(gaugeAtSlot.size(), SettingsImage::SlotCount);
    QCOMPARE(gaugeAtSlot.at(0), 0);
    QCOMPARE(gaugeAtSlot.at(1), 0);
    // A slot shows the value set after the slot before it; these rows agree with 100 × (slot − 1)
    // / 2047 rounded down, e.g. 100 × 1023 / 2047 = 49.
    QCOMPARE(gaugeAtSlot.at(1024), 49);
    QCOMPARE(gaugeAtSlot.at(2047), 99);
    QVERIFY(!gauge->isVisibleTo(r.w.form.content()));
    QCOMPARE(gauge->progress(), 100);

    // The connection is over.
    QVERIFY(!r.w.rxSwitch()->isOn());
    QVERIFY(!r.w.port.isConnected());
    QCOMPARE(r.w.stateSummary(), disconnected);
    QVERIFY(r.w.messages.requests.isEmpty());
}

void TestLinkSchedules::uploadFailingMidStream()
{
    Recorded r;
    QVERIFY(r.connect());
    const QString connected = r.w.stateSummary();
    // Write 1019 fails; 1019 − 19 = slot 1000, so slots 0 to 999 went out.
    r.line.failAtWrite(18 + 1001); // slot 1000

    r.w.link->sendSettings();

    QCOMPARE(r.w.messages.texts(), QStringList{WriteFailed});
    auto* gauge = r.w.get<Gauge>("Gauge2");
    QVERIFY(gauge->isVisibleTo(r.w.form.content()));
    // The last value set was after slot 999: 100 × 999 / 2047 = 48, and the gauge stays visible
    // after the failure.
    QCOMPARE(gauge->progress(), 100 * 999 / 2047);
    QVERIFY(r.w.rxSwitch()->isOn());
    QVERIFY(r.w.port.isConnected());
    // A failed upload leaves the connection and every control as they were before it started.
    QCOMPARE(r.w.stateSummary(), connected);

    // Off and on again, the send button takes clicks once more instead of the stale gauge.
    auto* button = r.w.get("SpeedButton3");
    const QPoint middle = button->geometry().center();
    // While the gauge is left showing it sits over the send button, so a click at the button's
    // centre lands on the gauge.
    QVERIFY(button->parentWidget()->childAt(middle) != button);
    r.w.rxSwitch()->setOn(false);
    QVERIFY(!gauge->isVisibleTo(r.w.form.content()));
    QVERIFY(r.connect());
    QCOMPARE(button->parentWidget()->childAt(middle), button);
}

namespace {

// The whole upload as the line must see it, whatever the user does meanwhile.
QByteArray uploadBytes(const QStringList& encoded)
{
    // The wake-up frame and the upload command, then every slot as the window encodes it,
    // zero-filled and in Latin-1, then the double goodbye.
    QByteArray bytes("*ccccccc#*catchit#");
    for (const QString& slot : encoded)
        bytes += Schedules::zeroFilled(slot).toLatin1();
    return bytes + "*endwork#*endwork#";
}

} // namespace

void TestLinkSchedules::inputDuringUploadSendsNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::newRow("send again") << QStringLiteral("SpeedButton3") << QStringLiteral("click");
    QTest::newRow("read") << QStringLiteral("SpeedButton4") << QStringLiteral("click");
    QTest::newRow("clock") << QStringLiteral("SpeedButton5") << QStringLiteral("click");
    QTest::newRow("factory reset") << QStringLiteral("SpeedButton7") << QStringLiteral("click");
    QTest::newRow("switch") << QStringLiteral("RxSwitch1") << QStringLiteral("click");
    QTest::newRow("switch by key") << QStringLiteral("RxSwitch1") << QStringLiteral("space");
    QTest::newRow("clock label") << QStringLiteral("Label5") << QStringLiteral("double click");
}

// Halfway through the stream the user works a control that would send something; the line
// carries the upload alone, and the control does nothing afterwards either.
void TestLinkSchedules::inputDuringUploadSendsNothing()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    Recorded r;
    r.w.form.show();
    QVERIFY(r.connect());
    const QByteArray expected = uploadBytes(r.w.encoded());
    QWidget* target = r.w.form.control<QWidget>(control);
    QVERIFY(target);
    int written = 0;
    r.line.onWrite = [&](const QByteArray&) {
        // Acts on the 1018th write, slot 999, with the upload still streaming.
        if (++written != 18 + 1000)
            return;
        if (action == u"click")
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, 3));
        else if (action == u"space")
            QTest::keyClick(target, Qt::Key_Space);
        else
            QTest::mouseDClick(target, Qt::LeftButton, {}, QPoint(3, 3));
    };

    r.w.link->sendSettings();
    // Lets queued events run, so anything the control triggered late would also reach the line
    // before the checks.
    QTest::qWait(50);

    QCOMPARE(r.line.recorded().bytes().size(), expected.size());
    QVERIFY(r.line.recorded().bytes() == expected);
    QVERIFY(r.w.messages.requests.isEmpty());
    QVERIFY(!r.w.rxSwitch()->isOn());
    QVERIFY(!r.w.port.isConnected());
    // The clock panel must not have opened, for the clock button row and the clock label row
    // alike.
    QVERIFY(!r.w.get("GroupBox10")->isVisible());
}

// A close asked halfway waits: the whole upload and its goodbye, then the goodbye of the exit.
void TestLinkSchedules::closeDuringUploadWaitsForIt()
{
    Recorded r;
    r.w.form.show();
    QVERIFY(r.connect());
    // After the upload and its goodbye the window closes, which writes the goodbye once more.
    const QByteArray expected = uploadBytes(r.w.encoded()) + "*endwork#*endwork#";
    int written = 0;
    bool closedAtOnce = true;
    r.line.onWrite = [&](const QByteArray&) {
        if (++written == 18 + 1000)
            closedAtOnce = r.w.form.close();
    };

    r.w.link->sendSettings();

    QVERIFY(!closedAtOnce);
    // The window closes later, once the upload has ended, without another close call from the
    // test.
    QTRY_VERIFY(!r.w.form.isVisible());
    QCOMPARE(r.line.recorded().bytes().size(), expected.size());
    QVERIFY(r.line.recorded().bytes() == expected);
    QVERIFY(!r.w.port.isConnected());
    QVERIFY(r.w.messages.requests.isEmpty());
}

void TestLinkSchedules::secondOperationInsideFirstsEnding_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("read") << QStringLiteral("read");
    QTest::newRow("clock") << QStringLiteral("clock");
    QTest::newRow("send") << QStringLiteral("send");
    QTest::newRow("switch off") << QStringLiteral("switch off");
}

// Another operation asked while the upload's goodbye is ending, before the window has its
// result: nothing more goes out, and the upload's result still reaches the window whole.
void TestLinkSchedules::secondOperationInsideFirstsEnding()
{
    QFETCH(QString, second);
    Recorded r;
    r.w.form.show();
    QVERIFY(r.connect());
    // A second, never connected fixture gives the disconnected summary, because r is already
    // connected at this point.
    const QString disconnected = [&] {
        Recorded other;
        return other.w.stateSummary();
    }();
    const QByteArray expected = uploadBytes(r.w.encoded());
    bool asked = false;
    // Scopes the connection to this test, so the lambda that captures locals by reference is
    // disconnected when the test returns.
    QObject context;
    // uploadFinished fires while the upload is still ending, so the second request arrives before
    // the window has taken the upload's result.
    QObject::connect(&r.w.link->session(), &ControllerSession::uploadFinished, &context, [&] {
        asked = true;
        LinkBehaviour& link = *r.w.link;
        if (second == u"read")
            link.readSettings();
        else if (second == u"clock")
            link.setClockFromPc();
        else if (second == u"send")
            link.sendSettings();
        else
            link.disconnectAtSwitch();
    });

    r.w.link->sendSettings();

    QVERIFY(asked);
    // The second request left nothing running: the link is idle once sendSettings returns.
    QVERIFY(!r.w.link->isBusy());
    QTest::qWait(100);
    // Exactly the upload: the second operation sent no byte, even after the event queue has had
    // time to run.
    QVERIFY(r.line.recorded().bytes() == expected);
    QVERIFY(r.w.messages.requests.isEmpty());
    QVERIFY(!r.w.port.isConnected());
    QCOMPARE(r.w.stateSummary(), disconnected);
    QVERIFY(!r.w.get("Gauge2")->isVisibleTo(r.w.form.content()));
    // The window takes the next operation.
    QVERIFY(r.connect());
    r.w.link->setClockFromPc();
    QVERIFY(r.line.recorded().bytes().contains("*gettime140509"));
}

void TestLinkSchedules::readRequest_data()
{
    QTest::addColumn<bool>("gaugeShown");
    QTest::newRow("gauge hidden") << false;
    QTest::newRow("gauge left shown") << true;
}

void TestLinkSchedules::readRequest()
{
    QFETCH(bool, gaugeShown);
    Recorded r;
    QVERIFY(r.connect());
    r.w.link->readSettings();
    // The controller answers the first read with two lines, so a read is underway with data
    // already in the session's dump.
    QVERIFY(r.controller.send("12\r\n34\r\n"));
    QTRY_COMPARE(r.w.link->session().dump().lineCount(), 2);
    r.line.clear();
    auto* gauge = r.w.get<Gauge>("Gauge1");
    gauge->setProgress(37);
    // The row sets visibility by hand, so the check below proves a repeated read leaves the
    // gauge's visibility as it found it.
    gauge->setVisible(gaugeShown);

    r.w.link->readSettings();

    // A repeated read sends the wake-up frame and the read command again; no goodbye follows while
    // the read is pending.
    QCOMPARE(r.line.recorded().bytes(), QByteArray("*ccccccc#*getfrom#"));
    // The repeated read resets the stale value of 37.
    QCOMPARE(gauge->progress(), 0);
    QCOMPARE(gauge->isVisibleTo(r.w.form.content()), gaugeShown);
    QVERIFY(r.w.link->isReadPending());
    QVERIFY(r.w.port.isConnected());
    QVERIFY(r.w.messages.requests.isEmpty());
}

void TestLinkSchedules::manualPanelOpens_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QDate>("entered");
    QTest::addColumn<QDate>("shown");
    QTest::newRow("empty: today") << true << QDate() << QDate(2026, 12, 16);
    // A date already entered is kept when the panel opens.
    QTest::newRow("a date kept") << true << QDate(2025, 3, 2) << QDate(2025, 3, 2);
    // The label lies in the locked control panel: nothing opens, the date stays empty.
    QTest::newRow("disconnected: stays closed") << false << QDate() << QDate();
}

void TestLinkSchedules::manualPanelOpens()
{
    QFETCH(bool, connected);
    QFETCH(QDate, entered);
    QFETCH(QDate, shown);
    Recorded r;
    r.w.form.show();
    // Without connecting, the panel holding the label stays locked, and the double click is
    // expected to open nothing.
    if (connected)
        QVERIFY(r.connect());
    auto* date = r.w.get<DateEdit>("DateEdit1");
    if (entered.isValid())
        date->setDate(entered);
    QVERIFY(!r.w.get("GroupBox10")->isVisible());

    QTest::mouseDClick(r.w.get("Label5"), Qt::LeftButton);

    QCOMPARE(r.w.get("GroupBox10")->isVisible(), connected);
    // An empty date edit reports no date; value_or maps it to an invalid QDate so it compares with
    // the empty row.
    QCOMPARE(date->date().value_or(QDate()), shown);
    QVERIFY(r.line.recorded().steps().isEmpty());
}

void TestLinkSchedules::timeEntryUncoversSetButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exitShown");
    // Five digits leave the exit button showing; six digits, a leading zero included, hide it.
    QTest::newRow("five digits") << "12300" << true;
    QTest::newRow("six digits") << "123000" << false;
    QTest::newRow("leading zero") << "093000" << false;
    QTest::newRow("one digit") << "1" << true;
}

void TestLinkSchedules::timeEntryUncoversSetButton()
{
    QFETCH(QString, typed);
    QFETCH(bool, exitShown);
    Recorded r;
    r.w.form.show();
    auto* entry = r.w.get<TimeEdit>("CurrencyEdit303");
    // Starts the exit button in the opposite state to the one expected, so the check proves typing
    // set it.
    r.w.get("SpeedButton8")->setVisible(!exitShown);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    // Delivers the focus-in directly, so the entry's focus handling runs whichever window is
    // active.
    QCoreApplication::sendEvent(entry, &focusIn);
    // Select-all and backspace empty the entry before the digits are typed.
    QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(entry, Qt::Key_Backspace);
    QTest::keyClicks(entry, typed);

    QCOMPARE(entry->entryText(), typed);
    QCOMPARE(r.w.get("SpeedButton8")->isVisibleTo(r.w.get("GroupBox10")), exitShown);
}

void TestLinkSchedules::manualSet_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("argument"); // empty: nothing sent

    // The argument is the six typed digits followed by a weekday digit, 0 for this Sunday and 3
    // for the Wednesday row.
    QTest::newRow("12:30:00 on a Sunday") << "123000" << QDate(2026, 12, 13) << QByteArray("1230000");
    QTest::newRow("empty date: today, a Wednesday") << "235959" << QDate() << QByteArray("2359593");
    // An impossible time sends nothing, shows a message and leaves the panel open.
    QTest::newRow("impossible time refused") << "996199" << QDate(2026, 12, 13) << QByteArray("refused");
}

void TestLinkSchedules::manualSet()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(QByteArray, argument);
    Recorded r;
    r.w.form.show();
    QVERIFY(r.connect());
    r.w.link->openClockPanel();
    auto* dateEdit = r.w.get<DateEdit>("DateEdit1");
    // Empties the date edit, so the row without a date leaves it empty.
    dateEdit->setText(QString());
    if (date.isValid())
        dateEdit->setDate(date);
    auto* entry = r.w.get<TimeEdit>("CurrencyEdit303");
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QCoreApplication::sendEvent(entry, &focusIn);
    QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(entry, typed);
    QCOMPARE(entry->entryText(), typed);
    // With six digits typed the exit button is hidden, and the set button, clicked next, is the
    // one to use.
    QVERIFY(!r.w.get("SpeedButton8")->isVisibleTo(r.w.get("GroupBox10")));

    QTest::mouseClick(r.w.get<QAbstractButton>("SpeedButton9"), Qt::LeftButton);
    // Returns once the click's work has finished, so the checks see the line and the panel after
    // the set.
    QVERIFY(r.w.settle());

    if (argument == "refused") {
        QVERIFY(r.line.recorded().steps().isEmpty());
        QCOMPARE(r.w.messages.requests.size(), 1);
        QVERIFY(r.w.messages.texts().first().startsWith(QStringLiteral("Niepoprawny czas: 996199.")));
        QVERIFY(r.w.get("GroupBox10")->isVisible());
        return;
    }
    QCOMPARE(r.line.recorded().bytes(), "*gettime" + argument + "#");
    QVERIFY(!r.w.get("GroupBox10")->isVisible());
    QVERIFY(r.w.messages.requests.isEmpty());
}

void TestLinkSchedules::manualSetBadDate()
{
    Recorded r;
    r.w.form.show();
    QVERIFY(r.connect());
    r.w.link->openClockPanel();
    auto* dateEdit = r.w.get<DateEdit>("DateEdit1");
    // With this format the text parses field by field; the 31st of February fails only as a date.
    dateEdit->setDateFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setText(QStringLiteral("2026-02-31"));
    // A valid time, so the only fault the set can report is the date.
    r.w.get<TimeEdit>("CurrencyEdit303")->setValue(123000);

    r.w.link->setClockByHand();

    QCOMPARE(r.w.messages.texts(), QStringList{QStringLiteral("'2026-02-31' is not a valid date")});
    QVERIFY(r.line.recorded().steps().isEmpty());
    QVERIFY(r.w.get("GroupBox10")->isVisible());
}

void TestLinkSchedules::manualPanelExit()
{
    Recorded r;
    r.w.form.show();
    QVERIFY(r.connect());
    r.w.link->openClockPanel();
    QVERIFY(r.w.get("SpeedButton8")->isVisibleTo(r.w.get("GroupBox10")));

    QTest::mouseClick(r.w.get<QAbstractButton>("SpeedButton8"), Qt::LeftButton);

    QVERIFY(!r.w.get("GroupBox10")->isVisible());
    QVERIFY(r.line.recorded().steps().isEmpty());
}

void TestLinkSchedules::factoryReset()
{
    Recorded r;
    const QString disconnected = r.w.stateSummary();
    QVERIFY(r.connect());
    // A changed setting, so the final check shows the reset leaves the window's own values
    // untouched.
    r.w.editor().setValue(Setting::DayStart, 645);
    const QStringList before = r.w.encoded();

    r.w.link->factoryReset();

    // The default answer lets the reset go ahead after the one confirmation box.
    QCOMPARE(r.w.messages.requests.size(), 1);
    const Messages::Request& box = r.w.messages.requests.first();
    QCOMPARE(box.text, QStringLiteral("Czy napewno chcesz zapisać w pamięci wartości domyślne ?\r\n"
                                      "             Aktualne ustawienia zostaną skasowane ..."));
    QCOMPARE(box.caption, QStringLiteral(" Ustawienie wartości domyślnych"));
    QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);

    // Wake-up frame, the reset command, then the double goodbye that ends the connection.
    QCOMPARE(r.line.recorded().bytes(), QByteArray("*ccccccc#*default#*endwork#*endwork#"));
    QVERIFY(!r.w.rxSwitch()->isOn());
    QVERIFY(!r.w.port.isConnected());
    QCOMPARE(r.w.stateSummary(), disconnected);
    // Resetting the controller does not change what the window would upload.
    QCOMPARE(r.w.encoded(), before);
}

void TestLinkSchedules::factoryResetCancelled()
{
    Recorded r;
    QVERIFY(r.connect());
    const QString connected = r.w.stateSummary();
    // Cancel at the confirmation sends nothing and keeps the connection and every control as
    // before.
    r.w.messages.answer = QMessageBox::Cancel;

    r.w.link->factoryReset();

    QCOMPARE(r.w.messages.requests.size(), 1);
    QVERIFY(r.line.recorded().steps().isEmpty());
    QVERIFY(r.w.rxSwitch()->isOn());
    QVERIFY(r.w.port.isConnected());
    QCOMPARE(r.w.stateSummary(), connected);
}

void TestLinkSchedules::goodbyeAtExit_data()
{
    QTest::addColumn<QString>("portState");
    QTest::addColumn<int>("failingWrite");
    QTest::addColumn<QByteArray>("sent");
    const QByteArray goodbye("*endwork#*endwork#");
    // A failing write of 0 means no write fails: the full goodbye goes out.
    QTest::newRow("connected") << "open" << 0 << goodbye;
    // The window never connects, so closing it has no goodbye to send.
    QTest::newRow("no port to open") << "missing" << 0 << QByteArray();
    // The fourth write fails, so only the first three goodbye bytes reach the line and closing
    // still goes ahead.
    QTest::newRow("writes failing") << "open" << 4 << goodbye.left(3);
}

// Closing the window says goodbye when it can, and always closes the window and the port.
void TestLinkSchedules::goodbyeAtExit()
{
    QFETCH(QString, portState);
    QFETCH(int, failingWrite);
    QFETCH(QByteArray, sent);
    Recorded r;
    r.w.form.show();
    // Connects first, so failAtWrite below counts only the writes made while the window closes.
    if (portState == u"open")
        QVERIFY(r.connect());
    if (portState == u"missing")
        r.w.usePort(missingPort());
    r.line.failAtWrite(failingWrite);

    // With no upload running, close is accepted at once, even when the goodbye fails or is never
    // sent.
    QVERIFY(r.w.form.close());

    QVERIFY(!r.w.form.isVisible());
    QCOMPARE(r.line.recorded().bytes(), sent);
    QVERIFY(!r.w.port.isConnected());
    QVERIFY(r.w.messages.requests.isEmpty());
}

QTEST_MAIN(TestLinkSchedules)
#include "tst_linkschedules.moc"
