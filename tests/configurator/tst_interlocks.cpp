// The live interlocks on the real window: each rule's states, their effect after a
// load without any click, the clock label, and no work when nothing changes.

#include "tests/configurator/tst_behaviour_window.h"

#include "settings/defaults.h"
#include "settings/programmes.h"
#include "settings/settingscodec.h"

#include <QAbstractSlider>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the enabled-state changes a set of widgets receives.
class EnabledChanges : public QObject
{
public:
    int count = 0;
    // The filter is installed on each widget given, and the object must outlive them or be removed
    // before they are destroyed.
    explicit EnabledChanges(const std::vector<QWidget*>& widgets)
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            ++count;
        // Returning false lets each event through, so counting never changes how the widgets
        // behave.
        return false;
    }
};

// Collects, for rows first to last of one 0-based timer, the on and off time editors and one box
// per weekday, in that order; rows are 1-based. When first is greater than last it returns
// nothing.
std::vector<QWidget*> rows(const BehaviourWindow& w, int timer, int first, int last)
{
    std::vector<QWidget*> controls;
    for (int row = first; row <= last; ++row) {
        const int j = timer * Programmes::PerTimer + row - 1;
        controls.push_back(w.widget(ProgrammeControls::onTimeEdit(j)));
        controls.push_back(w.widget(ProgrammeControls::offTimeEdit(j)));
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            controls.push_back(w.widget(ProgrammeControls::dayBox(j, d)));
    }
    return controls;
}

} // namespace

// A clock that asks the test for the time at every reading.
class FunctionClock : public Clock
{
public:
    explicit FunctionClock(std::function<QDateTime()> now) : m_now(std::move(now)) {}
    // Calls the function at each reading, so a test can return a fixed time or one that moves.
    QDateTime now() const override { return m_now(); }

private:
    std::function<QDateTime()> m_now;
};

class TestInterlocks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A box enables its dependent editors while checked; their values stay.
    void boxEnablesDependents_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("dependents");
        QTest::newRow("HQI delay") << "CheckBox1" << QStringList{"RxSpinEdit14", "Label12"};
        QTest::newRow("night thunder") << "CheckBox2" << QStringList{"RadioGroup2"};
        QTest::newRow("additional module") << "CheckBox3" << QStringList{"RadioGroup1"};
        QTest::newRow("LCD mode") << "CheckBox4" << QStringList{"RadioGroup3"};
        QTest::newRow("screen saver") << "CheckBox5" << QStringList{"RadioGroup4"};
    }
    void boxEnablesDependents()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, dependents);
        BehaviourWindow w;
        // A non-default HQI delay is set first, so toggling the boxes below can show that
        // dependents keep their values.
        w.editor().setValue(Setting::HqiDelay, 12);
        for (const QString& d : dependents)
            QVERIFY2(!ownEnabled(w.widget(d)), qPrintable(d));
        w.editor().setChecked(settingOf(box), true);
        for (const QString& d : dependents)
            QVERIFY2(ownEnabled(w.widget(d)), qPrintable(d));
        w.editor().setChecked(settingOf(box), false);
        for (const QString& d : dependents)
            QVERIFY2(!ownEnabled(w.widget(d)), qPrintable(d));
        QCOMPARE(w.editor().value(Setting::HqiDelay), 12);
    }

    // Fan mode: slider and its label for MIN. and CYKL, cycle times for CYKL only;
    // the label keeps the caption of the last mode other than SYNCHRO.
    void fanModeRules_data()
    {
        QTest::addColumn<QStringList>("modes"); // chosen in turn
        QTest::addColumn<bool>("sliderEnabled");
        QTest::addColumn<bool>("cycleEnabled");
        QTest::addColumn<QString>("caption");
        QTest::newRow("start") << QStringList{} << false << false << "Obroty wiatraka";
        QTest::newRow("CYKL") << QStringList{"RadioButton3"} << true << true << "Obroty wiatraka CYKL";
        QTest::newRow("MIN.") << QStringList{"RadioButton2"} << true << false << "MIN. obroty wiatraka";
        QTest::newRow("CYKL then SYNCHRO")
            << QStringList{"RadioButton3", "RadioButton1"} << false << false << "Obroty wiatraka CYKL";
        QTest::newRow("CYKL, MIN., SYNCHRO") << QStringList{"RadioButton3", "RadioButton2", "RadioButton1"}
                                             << false << false << "MIN. obroty wiatraka";
    }
    void fanModeRules()
    {
        QFETCH(QStringList, modes);
        QFETCH(bool, sliderEnabled);
        QFETCH(bool, cycleEnabled);
        BehaviourWindow w;
        // Modes are checked in the row's order, so the last non-SYNCHRO mode decides the label's
        // caption.
        for (const QString& mode : modes)
            w.editor().setChecked(settingOf(mode), true);
        for (const char* name : {"RxSlider1", "Label26"})
            QCOMPARE(ownEnabled(w.widget(QLatin1String(name))), sliderEnabled);
        for (const char* name : {"CurrencyEdit5", "CurrencyEdit6", "Label24", "Label25"})
            QCOMPARE(ownEnabled(w.widget(QLatin1String(name))), cycleEnabled);
        // QTEST fetches the "caption" column itself, which is why it was not QFETCHed.
        QTEST(w.get<QLabel>(QStringLiteral("Label26"))->text(), "caption");
    }

    void sliderHint_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("hint");
        QTest::newRow("0") << 0 << "0%";
        QTest::newRow("1") << 1 << "0%";
        QTest::newRow("2") << 2 << "1%";
        QTest::newRow("64") << 64 << "25%";
        QTest::newRow("128") << 128 << "50%";
        QTest::newRow("255") << 255 << "100%";
    }
    void sliderHint()
    {
        QFETCH(int, value);
        BehaviourWindow w;
        // Moving to 200 first makes the final value a change even when it equals the starting
        // value, so the hint is recomputed. The rows show how it rounds: 1 gives 0%, 2 gives 1%,
        // 64 gives 25%, 255 gives 100%.
        w.editor().setValue(Setting::FanSpeed, 200); // away first, then back
        w.editor().setValue(Setting::FanSpeed, value);
        QTEST(w.widget(QStringLiteral("RxSlider1"))->toolTip(), "hint");
    }

    void optionHints()
    {
        BehaviourWindow w;
        const QStringList boxes{"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9"};
        for (const QString& box : boxes)
            QCOMPARE(w.widget(box)->toolTip(), QStringLiteral("wyłącz"));
        // Unchecking only the temperature probe flips only CheckBox8's hint to "włącz"; the others
        // keep "wyłącz".
        w.editor().setChecked(Setting::TemperatureProbe, false);
        for (const QString& box : boxes)
            QCOMPARE(w.widget(box)->toolTip(),
                     box == u"CheckBox8" ? QStringLiteral("włącz") : QStringLiteral("wyłącz"));
    }

    // A timer used as a dedicated output: caption, greyed rows (values kept), untouched rows.
    void dedicatedTimers_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("timer");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("dedicated");
        QTest::addColumn<QString>("plain");
        QTest::newRow("UV lamp") << "CheckBox1018"
                                 << "GroupBox13" << 0 << 11 << QStringList{} << " 8. Lampa UV "
                                 << " 8. Timer 1 ";
        QTest::newRow("auto top-up") << "CheckBox1019"
                                     << "GroupBox1" << 1 << 1 << QStringList{"Label31", "Label130"}
                                     << " 9. Auto-Dolewka "
                                     << " 9. Timer 2 ";
        QTest::newRow("filter") << "CheckBox1020"
                                << "GroupBox9" << 2 << 11 << QStringList{} << " 10. Filtr "
                                << " 10. Timer 3 ";
    }
    void dedicatedTimers()
    {
        QFETCH(QString, box);
        QFETCH(QString, group);
        QFETCH(int, timer);
        QFETCH(int, firstRow);
        QFETCH(QStringList, headers);
        QFETCH(QString, dedicated);
        QFETCH(QString, plain);
        BehaviourWindow w;
        // The timer's last row, given a value to show that greying keeps values.
        const int lastJ = timer * Programmes::PerTimer + Programmes::PerTimer - 1;
        w.editor().setProgrammeTime(lastJ, Programmes::Edge::On, 123000);
        auto* title = w.get<QGroupBox>(group);
        QCOMPARE(title->title(), plain);

        w.editor().setChecked(settingOf(box), true);
        QCOMPARE(title->title(), dedicated);
        // Rows firstRow..48 are greyed and rows before it stay enabled; for auto top-up firstRow
        // is 1, so the whole timer is greyed and the second loop checks nothing.
        for (QWidget* c : rows(w, timer, firstRow, 48))
            QVERIFY2(!ownEnabled(c), qPrintable(c->objectName()));
        for (QWidget* c : rows(w, timer, 1, firstRow - 1))
            QVERIFY2(ownEnabled(c), qPrintable(c->objectName()));
        for (const QString& h : headers)
            QVERIFY(!ownEnabled(w.widget(h)));
        // The other timers are not touched.
        for (int other = 0; other < 3; ++other) {
            if (other != timer)
                for (QWidget* c : rows(w, other, 1, 48))
                    QVERIFY2(ownEnabled(c), qPrintable(c->objectName()));
        }
        QCOMPARE(w.editor().programmeTime(lastJ, Programmes::Edge::On), 123000);

        // Unchecking restores the plain title and re-enables every row and header.
        w.editor().setChecked(settingOf(box), false);
        QCOMPARE(title->title(), plain);
        for (QWidget* c : rows(w, timer, 1, 48))
            QVERIFY2(ownEnabled(c), qPrintable(c->objectName()));
        for (const QString& h : headers)
            QVERIFY(ownEnabled(w.widget(h)));
    }

    void filterHeader()
    {
        BehaviourWindow w;
        auto* header = w.get<QLabel>(QStringLiteral("Label278"));
        const QString on = QStringLiteral("Wlącz od................do");
        const QString off = QStringLiteral("Wylącz od...............do");
        QCOMPARE(header->text(), on);
        // Navy for the on caption, red for the off caption shown while the filter output is set.
        QCOMPARE(header->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 128));
        w.editor().setChecked(Setting::Timer3Output, true);
        QCOMPARE(header->text(), off);
        QCOMPARE(header->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
        w.editor().setChecked(Setting::Timer3Output, false);
        QCOMPARE(header->text(), on);
        QCOMPARE(header->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 128));
    }

    // A file that sets the filter box shows its effects at once, with no click and no tick.
    void loadShowsRulesAtOnce()
    {
        BehaviourWindow w;
        MessageLog log;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("filtr.kvr"));
        {
            SettingsImage image;
            fillDefaultImage(image);
            // The three slots set to "1" are expected, by the checks below, to show as the filter
            // output, the HQI delay editor enabled and CYKL fan mode.
            image.setSlot(100, QStringLiteral("1"));
            image.setSlot(55, QStringLiteral("1"));
            image.setSlot(79, QStringLiteral("1"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Slots 1 to 2047, each on its own CRLF line.
            for (int i = 1; i <= 2047; ++i)
                f.write(image.slot(i).toLatin1() + "\r\n");
        }
        w.dialogs->answer = path;
        w.behaviour->loadSettingsFile();
        // The load must raise no message at all.
        QCOMPARE(log.texts, QStringList());
        QCOMPARE(w.get<QGroupBox>(QStringLiteral("GroupBox9"))->title(), QStringLiteral(" 10. Filtr "));
        auto* header = w.get<QLabel>(QStringLiteral("Label278"));
        QCOMPARE(header->text(), QStringLiteral("Wylącz od...............do"));
        QCOMPARE(header->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
        for (QWidget* c : rows(w, 2, 11, 48))
            QVERIFY(!ownEnabled(c));
        // Dependents that a load enables are on without any click.
        QVERIFY(ownEnabled(w.widget(QStringLiteral("RxSpinEdit14"))));
        QVERIFY(ownEnabled(w.widget(QStringLiteral("CurrencyEdit5"))));
        QCOMPARE(w.get<QLabel>(QStringLiteral("Label26"))->text(), QStringLiteral("Obroty wiatraka CYKL"));
    }

    // The rules work on the controls' own state: once a disabled section is enabled,
    // what they set shows.
    void rulesRunWhileSectionsDisabled()
    {
        BehaviourWindow w;
        QWidget* section = w.widget(QStringLiteral("GroupBox7"));
        section->setEnabled(false);
        w.editor().setChecked(Setting::HqiLamps, true);
        // The section being disabled makes the widget read as disabled, even though the rule
        // already enabled it.
        QVERIFY(!w.widget(QStringLiteral("RxSpinEdit14"))->isEnabled());
        section->setEnabled(true);
        QVERIFY(w.widget(QStringLiteral("RxSpinEdit14"))->isEnabled());
    }

    // Applying the rules again with nothing changed must not touch any control.
    void repeatedTickChangesNothing()
    {
        BehaviourWindow w;
        // An enabled-state change reaches a control only while its section is enabled.
        w.unlock();
        // Two timers are put into dedicated use before counting starts, so the rules have greyed
        // rows to leave as they are.
        w.editor().setChecked(Setting::Timer1Output, true);
        w.editor().setChecked(Setting::Timer2Output, true);
        std::vector<QWidget*> watched;
        for (int t = 0; t < 3; ++t)
            for (QWidget* c : rows(w, t, 1, 48))
                watched.push_back(c);
        for (const char* name : {"RxSpinEdit14", "RadioGroup1", "RxSlider1", "Label26", "CurrencyEdit5"})
            watched.push_back(w.widget(QLatin1String(name)));
        EnabledChanges changes(watched);
        // Applied twice: the first call must already find every state correct, and the second must
        // too.
        w.behaviour->interlocks().applyInterlocks();
        w.behaviour->interlocks().applyInterlocks();
        QCOMPARE(changes.count, 0);
        w.editor().setChecked(Setting::Timer1Output, false);
        // Rows 11..48 are 38 rows of nine controls each (two time editors and seven day boxes), so
        // unchecking timer 1's output gives 342 enabled-state changes.
        QCOMPARE(changes.count, 38 * 9); // the rule did run: rows 11..48 of timer 1
    }

    void clockCaption_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("caption");
        const QDate sunday(2026, 12, 13);
        const char* days[] = {"nie", "pon", "wto", "sro", "czw", "pia", "sob"};
        // Day 0 is the Sunday, so the captions run from "nie" to "sob"; each has a leading space
        // and the time with zero-padded fields.
        for (int d = 0; d < 7; ++d)
            QTest::newRow(days[d]) << QDateTime(sunday.addDays(d), QTime(7, 5, 9))
                                   << QStringLiteral(" %1 07:05:09").arg(QLatin1String(days[d]));
        QTest::newRow("midnight") << QDateTime(sunday.addDays(1), QTime(0, 0, 0)) << " pon 00:00:00";
        QTest::newRow("last second") << QDateTime(sunday, QTime(23, 59, 59)) << " nie 23:59:59";
    }
    void clockCaption()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, caption);
        // The static formatting and the label are both checked for the same time.
        QCOMPARE(Interlocks::clockCaption(time), caption);
        BehaviourWindow w;
        w.behaviour->interlocks().setClock(std::make_unique<FunctionClock>([time] { return time; }));
        w.behaviour->interlocks().applyInterlocks();
        QCOMPARE(w.get<QLabel>(QStringLiteral("Label5"))->text(), caption);
    }

    // The label follows the clock by itself.
    void clockRefreshesItself()
    {
        BehaviourWindow w;
        int calls = 0;
        w.behaviour->interlocks().setClock(std::make_unique<FunctionClock>([&calls] {
            ++calls;
            // Each reading moves the seconds by one, so the label can change only if something
            // reads the clock again.
            return QDateTime(QDate(2026, 12, 14), QTime(12, 0, calls % 60));
        }));
        const QString first = w.get<QLabel>(QStringLiteral("Label5"))->text();
        // Waits up to ten seconds for the label to change with no call from the test.
        QTRY_VERIFY_WITH_TIMEOUT(w.get<QLabel>(QStringLiteral("Label5"))->text() != first, 10000);
    }
};

QTEST_MAIN(TestInterlocks)
#include "tst_interlocks.moc"
