// The configurator against kelvor-sim: what one sends, the other keeps and answers back.

#include "tests/configurator/tst_linkwindow.h"

#include "configurator/historyrecorder.h"
#include "settings/defaults.h"
#include "settings/history.h"
#include "settings/programmes.h"
#include "settings/settingsfile.h"
#include "settings/settingsvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Time pairs the window keeps in order: the second at least `margin` (HHMM) after the first.
struct OrderedTimes
{
    const char* first;
    const char* second;
    int margin;
};
const OrderedTimes OrderedClocks[] = {
    {"CurrencyEdit1", "CurrencyEdit2", 600},
    {"CurrencyEdit7", "CurrencyEdit8", 100},
    {"CurrencyEdit9", "CurrencyEdit10", 100},
    {"CurrencyEdit11", "CurrencyEdit12", 100},
};
// Work and pause times, MMSS up to 12:59.
const char* const Durations[] = {"CurrencyEdit3", "CurrencyEdit4",  "CurrencyEdit5",
                                 "CurrencyEdit6", "CurrencyEdit13", "CurrencyEdit14"};

struct Range
{
    const char* control;
    int low;
    int high;
};
const Range Spins[] = {
    {"RxSpinEdit5", 0, 99},  {"RxSpinEdit6", -5, 5},  {"RxSpinEdit11", 0, 250},
    {"RxSpinEdit14", 1, 30}, {"RxSpinEdit15", 0, 59}, {"RxSlider1", 0, 255},
};
// Bands: the maximum at least 0.5 (temperatures) or 0.05 (pH) above the minimum.
struct Band
{
    const char* minimum;
    const char* maximum;
    Range limits;
};
const Band TemperatureBands[] = {
    {"RxSpinEdit1", "RxSpinEdit2", {nullptr, 150, 499}},
    {"RxSpinEdit3", "RxSpinEdit4", {nullptr, 150, 499}},
};
const Band PhBands[] = {
    {"RxSpinEdit7", "RxSpinEdit8", {nullptr, 400, 899}},
    {"RxSpinEdit9", "RxSpinEdit10", {nullptr, 400, 899}},
};
const char* const Flags[] = {"CheckBox1", "CheckBox6",    "CheckBox7",   "CheckBox8",
                             "CheckBox9", "CheckBox1018", "CheckBox1020"};
struct Choice
{
    const char* box;
    const char* group;
};
const Choice Choices[] = {
    {"CheckBox2", "RadioGroup2"},
    {"CheckBox3", "RadioGroup1"},
    {"CheckBox4", "RadioGroup3"},
    {"CheckBox5", "RadioGroup4"},
};
const char* const FanModes[] = {"RadioButton1", "RadioButton2", "RadioButton3"};

// A random state the window keeps as it is set: every value within its control's range,
// times of day with hours below 24 and minutes and seconds below 60, pairs in the window's
// order. Returns what each control must hold afterwards.
class RandomState
{
public:
    explicit RandomState(quint32 seed) : m_random(seed) {}

    QMap<QString, int> applyTo(SettingsEditor& editor)
    {
        m_editor = &editor;
        for (const OrderedTimes& p : OrderedClocks) {
            int first, second;
            do {
                first = clock();
                second = clock();
            } while (second < first + p.margin);
            set(p.first, first);
            // Up first, so a bound left by the start values cannot clamp the real value.
            setValueShownBy(editor, QLatin1String(p.second), 2359);
            set(p.second, second);
        }
        for (const char* name : Durations)
            set(name, 100 * between(0, 12) + between(0, 59));
        for (const Range& r : Spins)
            set(r.control, between(r.low, r.high));
        for (const Band& b : TemperatureBands)
            setBand(b, 5);
        // A changed KH recomputes the pH bands, on a download too (it is set after them): a
        // band of its own only comes back while the KH stays 0, as in a new window.
        const int kh = m_random.bounded(2) ? 0 : between(1, 25);
        set("RxSpinEdit12", kh);
        for (const Band& b : PhBands) {
            if (kh == 0) {
                setBand(b, 5);
            } else {
                for (const char* name : {b.minimum, b.maximum})
                    m_expected[QLatin1String(name)] = valueShownBy(editor, QLatin1String(name));
            }
        }
        for (const char* name : Flags)
            check(name, m_random.bounded(2));
        for (const Choice& c : Choices) {
            const int item = between(-1, 2);
            choose(c, item);
        }
        // The extra module and the automatic top-up exclude each other: at most one is checked.
        const bool topUp = m_random.bounded(2);
        if (topUp)
            choose(Choices[1], -1);
        check("CheckBox1019", topUp);
        // The slider and the cycle times are kept only under the fan modes that use them.
        const int fanMode = between(0, 2);
        for (int k = 0; k < 3; ++k)
            check(FanModes[k], k == fanMode);
        if (fanMode == 0)
            m_expected.remove(QStringLiteral("RxSlider1"));
        if (fanMode != 2) {
            m_expected.remove(QStringLiteral("CurrencyEdit5"));
            m_expected.remove(QStringLiteral("CurrencyEdit6"));
        }
        for (int j = 0; j < Programmes::Count; ++j) {
            set(ProgrammeControls::onTimeEdit(j), 100 * clock() + between(0, 59));
            set(ProgrammeControls::offTimeEdit(j), 100 * clock() + between(0, 59));
            for (int d = 0; d < Programmes::DaysPerWeek; ++d)
                check(ProgrammeControls::dayBox(j, d), m_random.bounded(2));
        }
        return m_expected;
    }

private:
    int between(int low, int high) { return low + int(m_random.bounded(high - low + 1)); }
    int clock() { return 100 * between(0, 23) + between(0, 59); }
    void set(const QString& name, int value)
    {
        setValueShownBy(*m_editor, name, value);
        m_expected[name] = value;
    }
    void set(const char* name, int value) { set(QLatin1String(name), value); }
    void check(const QString& name, bool on)
    {
        setBoxChecked(*m_editor, name, on);
        m_expected[name] = on;
    }
    void check(const char* name, bool on) { check(QLatin1String(name), on); }
    // A box whose group has no item chosen stays unchecked.
    void choose(const Choice& c, int item)
    {
        check(c.box, item >= 0);
        m_editor->setItemIndex(settingOf(QLatin1String(c.group)), item);
        m_expected[QLatin1String(c.group)] = item;
    }
    void setBand(const Band& b, int margin)
    {
        const int low = between(b.limits.low, b.limits.high - margin);
        set(b.minimum, low);
        set(b.maximum, between(low + margin, b.limits.high));
    }

    QRandomGenerator m_random;
    SettingsEditor* m_editor = nullptr;
    QMap<QString, int> m_expected;
};

// What the window holds of `expected`'s controls, in the same form.
QMap<QString, int> held(SettingsEditor& editor, const QMap<QString, int>& expected)
{
    QMap<QString, int> found;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString& name = it.key();
        if (name.startsWith(u"RadioGroup"))
            found[name] = editor.itemIndex(settingOf(name));
        else if (name.startsWith(u"CheckBox") || name.startsWith(u"RadioButton"))
            found[name] = isBoxChecked(editor, name);
        else
            found[name] = valueShownBy(editor, name);
    }
    return found;
}

} // namespace

class TestLinkSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void uploadThenReadBack();
    void historyKeepsWhatWasSentAndRead();
    void randomStatesRoundTrip_data();
    void randomStatesRoundTrip();
    void sessionWithoutWindow();
    void readWhileFramesStream();
    void clockSyncReachesController();

private:
    // What the simulator has received so far: its record holds one line per character,
    // the character last.
    QByteArray received() const;
    // Waits until what the simulator received ends with the goodbye.
    bool receivedGoodbye(int after) const;

    QProcess m_sim;
    QString m_port;
    QString m_record;
};

void TestLinkSim::init()
{
    m_record = QDir::temp().filePath(
        QStringLiteral("kelvor-linksim-%1.rec").arg(QCoreApplication::applicationPid()));
    m_sim.start(QStringLiteral(KELVOR_SIM), {QStringLiteral("--fast"), QStringLiteral("--record"), m_record});
    QVERIFY(m_sim.waitForStarted());
    QTRY_VERIFY(m_sim.canReadLine());
    m_port = QString::fromLocal8Bit(m_sim.readLine()).trimmed();
    QVERIFY(m_port.startsWith(u'/'));
}

void TestLinkSim::cleanup()
{
    m_sim.terminate();
    m_sim.waitForFinished(3000);
    QFile::remove(m_record);
}

void TestLinkSim::uploadThenReadBack()
{
    LinkWindow w;
    w.usePort(m_port);
    w.editor().setValue(Setting::DayStart, 615);
    w.editor().setValue(Setting::PhDayMin, 655);
    w.editor().setProgrammeTime(100, Programmes::Edge::On, 101010);
    w.editor().setDayChecked(100, 6, true);
    w.editor().setChecked(Setting::KeySound, false);
    const QStringList sent = w.encoded();

    QVERIFY(w.switchOn());
    w.link->sendSettings();
    QVERIFY(!w.port.isConnected());

    // Something else in the window, then the controller's copy read back over it.
    w.editor().setValue(Setting::DayStart, 800);
    w.editor().setProgrammeTime(100, Programmes::Edge::On, 0);
    w.editor().setChecked(Setting::KeySound, true);
    QVERIFY(w.encoded() != sent);
    QVERIFY(w.switchOn());
    w.link->readSettings();
    QTRY_VERIFY_WITH_TIMEOUT(w.link->session().dump().lineCount() >= SettingsImage::SlotCount, 10000);
    QTRY_VERIFY(!w.get("Gauge1")->isVisibleTo(w.form.content()));

    QCOMPARE(w.encoded(), sent);
    QVERIFY(w.messages.requests.isEmpty());
    w.rxSwitch()->setOn(false);
}

namespace {

// The newest history file, slot for slot against the image.
QString differenceToNewest(SettingsHistory& history, const SettingsImage& image)
{
    const auto entries = history.entries();
    if (entries.isEmpty())
        return QStringLiteral("nothing kept");
    const QStringList lines = readSettingsLines(entries.first().path, {});
    if (lines.size() != SettingsFile::LineCount)
        return QStringLiteral("%1 lines").arg(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i) != image.slot(i + 1))
            return QStringLiteral("slot %1: %2 kept, %3 in the image")
                .arg(i + 1)
                .arg(lines.at(i), image.slot(i + 1));
    }
    return {};
}

} // namespace

void TestLinkSim::historyKeepsWhatWasSentAndRead()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    LinkWindow w;
    // Chosen in the window, as the history names the controller by it.
    w.form.choosePort(m_port);
    SettingsHistory& history = w.link->history().history();
    QCOMPARE(history.folder(), data.path() + QStringLiteral("/kelvor/history"));
    // The download is kept as received (the controller writes its numbers its own way).
    QVERIFY(w.switchOn());
    w.link->readSettings();
    QTRY_VERIFY_WITH_TIMEOUT(!w.link->isReadPending(), 10000);
    QCOMPARE(history.entries().size(), 1);
    QCOMPARE(history.entries().first().operation, SettingsHistory::Operation::Download);
    // Among the images of the controller on this port.
    QCOMPARE(history.entries().first().controller, QFileInfo(m_port).fileName());
    QCOMPARE(differenceToNewest(history, w.form.image()), QString());

    // Kept as encoded, not as the stream filled the window's image with zeros.
    w.editor().setProgrammeTime(7, Programmes::Edge::Off, 123456);
    SettingsImage sent;
    EncodeSettings(sent, w.editor(), 0);
    QVERIFY(w.switchOn());
    w.link->sendSettings();
    QCOMPARE(history.entries().size(), 2);
    QCOMPARE(history.entries().first().operation, SettingsHistory::Operation::Upload);
    QCOMPARE(differenceToNewest(history, sent), QString());

    // What was sent, read back, is the same image: not kept twice.
    w.editor().setProgrammeTime(7, Programmes::Edge::Off, 0);
    QVERIFY(w.switchOn());
    w.link->readSettings();
    QTRY_VERIFY_WITH_TIMEOUT(!w.link->isReadPending(), 10000);
    QCOMPARE(w.editor().programmeTime(7, Programmes::Edge::Off), 123456);
    QCOMPARE(history.entries().size(), 2);
    QVERIFY(w.messages.requests.isEmpty());
    w.rxSwitch()->setOn(false);
    // The window shows what was read: closing keeps nothing more.
    w.form.close();
    QCOMPARE(history.entries().size(), 2);
    qunsetenv("XDG_DATA_HOME");
}

void TestLinkSim::randomStatesRoundTrip_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {7u, 1031u, 65521u})
        QTest::addRow("seed %u", seed) << seed;
}

// Whatever the window accepts comes back slot for slot, read into a window that never held it.
void TestLinkSim::randomStatesRoundTrip()
{
    QFETCH(quint32, seed);
    LinkWindow source;
    source.usePort(m_port);
    const QMap<QString, int> state = RandomState(seed).applyTo(source.editor());
    QCOMPARE(held(source.editor(), state), state);
    const QStringList sent = source.encoded();
    QVERIFY(source.switchOn());
    source.link->sendSettings();
    QVERIFY(!source.port.isConnected());
    QVERIFY(source.messages.requests.isEmpty());

    LinkWindow target;
    target.usePort(m_port);
    QVERIFY(target.encoded() != sent);
    QVERIFY(target.switchOn());
    target.link->readSettings();
    QTRY_VERIFY_WITH_TIMEOUT(!target.link->isReadPending(), 10000);
    QVERIFY(target.messages.requests.isEmpty());

    const QStringList received = target.encoded();
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        QVERIFY2(received.at(i) == sent.at(i),
                 qPrintable(QStringLiteral("slot %1: %2, sent %3").arg(i).arg(received.at(i), sent.at(i))));
    QCOMPARE(held(target.editor(), state), state);
    target.rxSwitch()->setOn(false);
}

QByteArray TestLinkSim::received() const
{
    QFile record(m_record);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QByteArray received;
    for (const QByteArray& line : record.readAll().split('\n'))
        if (const QList<QByteArray> fields = line.split('\t'); fields.size() >= 3)
            received += fields.at(2);
    return received;
}

bool TestLinkSim::receivedGoodbye(int after) const
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QByteArray r = received();
        if (r.size() > after && r.endsWith("*endwork#*endwork#"))
            return true;
        QTest::qWait(20);
    }
    return false;
}

// A session without a window reads the controller's settings into the settings values and
// sends them back: the controller receives the very bytes the window sent, and the session
// plays the window's schedule, pause for pause.
void TestLinkSim::sessionWithoutWindow()
{
    const quint32 seed = 1031;
    LinkWindow window;
    window.usePort(m_port);
    RandomState(seed).applyTo(window.editor());
    QVERIFY(window.switchOn());
    window.link->sendSettings();
    QVERIFY(!window.port.isConnected());
    QVERIFY(receivedGoodbye(0));
    const QByteArray fromWindow = received();
    QCOMPARE(fromWindow.size(), 20 + 18 + 3 * SettingsImage::SlotCount + 18);

    SerialPort port;
    port.setPort(m_port);
    SettingsImage image;
    SettingsValues values;
    BlockingSession session(port, port, image, values);
    QSignalSpy complete(&session, &ControllerSession::dumpComplete);
    session.open();
    session.readSettings();
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 10000);
    session.close();
    SettingsImage read;
    EncodeSettings(read, values, 0);
    const QStringList sent = window.encoded();
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        QVERIFY2(read.slot(i) == sent.at(i),
                 qPrintable(QStringLiteral("slot %1: %2, sent %3").arg(i).arg(read.slot(i), sent.at(i))));

    QVERIFY(receivedGoodbye(fromWindow.size()));
    const int before = int(received().size());
    session.open();
    session.sendSettings();
    QVERIFY(!port.isConnected());
    QVERIFY(receivedGoodbye(before));
    QCOMPARE(received().mid(before), fromWindow);

    // The same upload recorded from both: every write and pause alike.
    RecordingLine windowLine;
    LinkWindow recorded(&windowLine);
    recorded.usePort(m_port);
    RandomState(seed).applyTo(recorded.editor());
    QVERIFY(recorded.switchOn());
    windowLine.clear();
    recorded.link->sendSettings();
    RecordingLine sessionLine;
    BlockingSession quiet(port, sessionLine, image, values);
    quiet.open();
    sessionLine.clear();
    quiet.sendSettings();
    QCOMPARE(sessionLine.recorded().steps().size(), 2 * (18 + SettingsImage::SlotCount + 18));
    QCOMPARE(firstDifference(sessionLine.recorded(), windowLine.recorded()), QString());
    QVERIFY(window.messages.requests.isEmpty());
    QVERIFY(recorded.messages.requests.isEmpty());
}

// A controller that streams status frames until the connect signal: a session without a
// window that connects and reads at once gets the settings, not a frame in front of them.
void TestLinkSim::readWhileFramesStream()
{
    QProcess streaming;
    streaming.start(QStringLiteral(KELVOR_SIM), {QStringLiteral("--frames"), QStringLiteral("--fast")});
    QVERIFY(streaming.waitForStarted());
    QTRY_VERIFY(streaming.canReadLine());
    const QString streamingPort = QString::fromLocal8Bit(streaming.readLine()).trimmed();
    SettingsImage factory;
    factory.reset(0);
    fillDefaultImage(factory);

    SerialPort port;
    port.setPort(streamingPort);
    SettingsImage image;
    SettingsValues values;
    BlockingSession session(port, port, image, values);
    QSignalSpy complete(&session, &ControllerSession::dumpComplete);
    // Each round waits for frames to come again after the last goodbye: one may be waiting
    // in the port, one on its way when the connect signal goes out.
    for (int round = 0; round < 3; ++round) {
        QTest::qWait(1100);
        for (int i = 0; i < SettingsImage::SlotCount; ++i)
            image.setSlot(i, QStringLiteral("?"));
        session.open();
        session.readSettings();
        QTRY_VERIFY_WITH_TIMEOUT(!session.isReadPending(), 15000);
        session.close();
        for (int i = 0; i < SettingsImage::SlotCount; ++i)
            QVERIFY2(image.slot(i) == factory.slot(i),
                     qPrintable(QStringLiteral("round %1, slot %2: %3, the controller holds %4")
                                    .arg(round)
                                    .arg(i)
                                    .arg(image.slot(i), factory.slot(i))));
        QCOMPARE(complete.size(), round + 1);
    }
    streaming.terminate();
    QVERIFY(streaming.waitForFinished(3000));
}

void TestLinkSim::clockSyncReachesController()
{
    LinkWindow w;
    w.usePort(m_port);
    QVERIFY(w.switchOn());
    w.link->setClockFromPc();
    w.rxSwitch()->setOn(false);

    QVERIFY(receivedGoodbye(0));
    QCOMPARE(received(), QByteArray(20, '!') + "*ccccccc#*gettime1405093#*endwork#*endwork#");
}

QTEST_MAIN(TestLinkSim)
#include "tst_linksim.moc"
