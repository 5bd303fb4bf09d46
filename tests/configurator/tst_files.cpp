// The file and defaults buttons on the real window: save, load, their gauges,
// the file-name label, and their errors.

#include "tests/configurator/tst_behaviour_window.h"

#include "controls/gauge.h"
#include "controls/radiogroup.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"
#include "settings/programmes.h"
#include "settings/settingscodec.h"
#include "tests/configurator/windowstates.h"
#include "tests/support/hostilefiles.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Every editor value the window holds, by control name.
QMap<QString, int> snapshot(const QWidget& content)
{
    // Collects the values into a map keyed by object name, so two snapshots compare control by
    // control and a failure can name the control that differs.
    QMap<QString, int> values;
    // Walks every descendant, not only direct children, because the editors sit inside nested
    // panels of the scroll content.
    for (QWidget* w : content.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // Unnamed widgets and children whose names start with "qt_" are skipped, so only named
        // controls of the window enter the map.
        if (name.isEmpty() || name.startsWith(u"qt_"))
            continue;
        // The casts are tried in this order and the first match wins, so each widget is stored
        // once. A checkable button stores 0 or 1, and a button that cannot be checked is left out.
        if (auto* e = qobject_cast<TimeEdit*>(w))
            values.insert(name, e->value());
        else if (auto* s = qobject_cast<SpinEdit*>(w))
            values.insert(name, s->value());
        else if (auto* s = qobject_cast<QAbstractSlider*>(w))
            values.insert(name, s->value());
        else if (auto* g = qobject_cast<RadioGroup*>(w))
            values.insert(name, g->itemIndex());
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            values.insert(name, b->isChecked());
    }
    // An empty map means no named editor was found under the given widget.
    return values;
}

// A state that survives encode and decode: no choice box without its item, the fan
// in "CYKL" so the slider and cycle times are stored, every programme different.
void vary(SettingsEditor& e)
{
    const struct
    {
        const char* control;
        int value;
    } values[] = {
        {"CurrencyEdit1", 630},  {"CurrencyEdit2", 2015},  {"CurrencyEdit7", 745},  {"CurrencyEdit8", 2130},
        {"CurrencyEdit9", 1215}, {"CurrencyEdit10", 1645}, {"CurrencyEdit11", 830}, {"CurrencyEdit12", 2045},
        {"CurrencyEdit3", 15},   {"CurrencyEdit4", 1259},  {"CurrencyEdit13", 45},  {"CurrencyEdit14", 130},
        {"RxSpinEdit1", 238},    {"RxSpinEdit2", 287},     {"RxSpinEdit3", 241},    {"RxSpinEdit4", 266},
        {"RxSpinEdit5", 37},     {"RxSpinEdit6", -4},      {"RxSpinEdit11", 53},    {"RxSpinEdit14", 17},
        {"RxSpinEdit15", 42},    {"RxSpinEdit12", 10},     {"RxSpinEdit7", 690},    {"RxSpinEdit8", 745},
        {"RxSpinEdit9", 710},    {"RxSpinEdit10", 760},    {"RxSlider1", 128},      {"CurrencyEdit5", 115},
        {"CurrencyEdit6", 1230},
    };
    // The fan cycle box is set before the values, because the slider and cycle times are only
    // stored while the fan is in "CYKL".
    e.setChecked(Setting::FanCycle, true);
    // settingOf turns each control name into its Setting, so the table can list editors by the
    // names the window uses.
    for (const auto& v : values)
        e.setValue(settingOf(QLatin1String(v.control)), v.value);
    const struct
    {
        const char* box;
        const char* group;
        int item;
    } choices[] = {
        {"CheckBox2", "RadioGroup2", 2}, {"CheckBox3", "RadioGroup1", 0}, {"CheckBox4", "RadioGroup3", 1}};
    // Each choice box is checked together with an item of its group, so no checked box is left
    // without an item.
    for (const auto& c : choices) {
        e.setChecked(settingOf(QLatin1String(c.box)), true);
        e.setItemIndex(settingOf(QLatin1String(c.group)), c.item);
    }
    // These boxes are forced on and the next two forced off, so each box has a known state
    // whatever the defaults were.
    for (const char* box : {"CheckBox1", "CheckBox7", "CheckBox9", "CheckBox1018", "CheckBox1020"})
        e.setChecked(settingOf(QLatin1String(box)), true);
    for (const char* box : {"CheckBox6", "CheckBox8"})
        e.setChecked(settingOf(QLatin1String(box)), false);
    // Programme times are hhmmss integers: hours times 10000, plus minutes times 100, plus
    // seconds. For j = 3 the on time is 3*10000 + 21*100 + 39 = 32139, which is 03:21:39. The off
    // time is 8*10000 + 33*100 + 9 = 83309, which is 08:33:09.
    for (int j = 0; j < Programmes::Count; ++j) {
        e.setProgrammeTime(j, Programmes::Edge::On, (j % 24) * 10000 + (j * 7 % 60) * 100 + j * 13 % 60);
        e.setProgrammeTime(j, Programmes::Edge::Off,
                           ((j + 5) % 24) * 10000 + (j * 11 % 60) * 100 + j * 3 % 60);
        // The mask stays in 0..127, seven bits tested against each day's weight, and it changes
        // from programme to programme. For j = 0 the mask is 5, and for j = 1 it is 42.
        const int mask = (j * 37 + 5) % 128;
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            e.setDayChecked(j, d, mask & Programmes::dayWeight(d));
    }
}

// A file that cannot be opened gives an empty array, so the comparison that follows fails instead
// of the test crashing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using SlotTexts = QMap<int, QByteArray>;

// Every line, the last one included, ends in CR LF, as in the files the save writes. A failed open
// ends only this helper and records the failure against the calling test.
void writeLines(const QString& path, const QByteArrayList& lines)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (const QByteArray& line : lines)
        f.write(line + "\r\n");
}

// The file the defaults give: every slot "0" but these.
QByteArray defaultsFile()
{
    const QMap<int, QByteArray> nonZero = {
        {3, "75"},  {14, "10"}, {16, "18"}, {18, "13"}, {20, "15"}, {22, "6"},  {23, "95"}, {24, "7"},
        {25, "5"},  {26, "7"},  {28, "7"},  {29, "10"}, {30, "25"}, {32, "29"}, {34, "25"}, {36, "27"},
        {38, "20"}, {39, "25"}, {45, "18"}, {46, "7"},  {48, "45"}, {56, "1"},  {65, "7"},  {67, "19"},
        {77, "1"},  {81, "50"}, {83, "21"}, {85, "9"},  {96, "15"},
    };
    QByteArray file;
    // Gives 2047 lines, each ending in CR LF, so the text ends with a line break and holds exactly
    // 2047 CR LF pairs.
    for (int i = 1; i <= 2047; ++i)
        file += nonZero.value(i, "0") + "\r\n";
    return file;
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT
private:
    // One temporary folder holds every file the tests write. It also serves as the current folder
    // and as HOME, so nothing is written outside it.
    QTemporaryDir m_dir;
    QString m_startFolder;

    // Every test file name is resolved inside the temporary folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a valid temporary folder, every later path would point nowhere, so the whole run
        // stops here.
        QVERIFY(m_dir.isValid());
        m_startFolder = QDir::currentPath();
        // The current folder is where the dialogs start, so the expected tooltips and last folders
        // in the tests equal the temporary folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // No documents folder unless a test makes one: the dialogs start in the current folder.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        // The config home also points into the temporary folder, so no settings from the real
        // user's environment reach the dialogs.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    // Restores the working folder before the temporary folder is removed at destruction.
    void cleanupTestCase() { QDir::setCurrent(m_startFolder); }

    // The panel's buttons run their handlers once connected.
    void panelButtonsRunHandlers()
    {
        BehaviourWindow w;
        MessageLog log;
        // The window is unlocked before the clicks, and the test then checks that the buttons
        // reach their handlers.
        w.unlock();
        // The stub dialogs return this path, so the save button writes the file that the open
        // button reads back next.
        w.dialogs->answer = path(QStringLiteral("clicked.kvr"));
        // The save button asks one dialog and writes the chosen file.
        QTest::mouseClick(w.get<QAbstractButton>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
        QCOMPARE(w.dialogs->calls, 1);
        QVERIFY(QFile::exists(w.dialogs->answer));

        // The alarm sleep is changed to 33 before the load, so a value of 15 afterwards shows the
        // handler replaced it with the value stored in the file.
        w.editor().setValue(Setting::AlarmSleep, 33);
        QTest::mouseClick(w.get<QAbstractButton>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
        QCOMPARE(w.dialogs->calls, 2);
        QCOMPARE(w.editor().value(Setting::AlarmSleep), 15);

        w.editor().setValue(Setting::AlarmSleep, 33);
        // This button makes no dialog call, yet it still restores 15, the value the defaults give
        // for the alarm sleep.
        QTest::mouseClick(w.get<QAbstractButton>(QStringLiteral("SpeedButton6")), Qt::LeftButton);
        QCOMPARE(w.dialogs->calls, 2);
        QCOMPARE(w.editor().value(Setting::AlarmSleep), 15);
        // No message may appear during any of the three handlers.
        QCOMPARE(log.texts, QStringList());
    }

    // The start values are the defaults, so both give the same file, byte for byte.
    void saveWritesEveryLine_data()
    {
        QTest::addColumn<bool>("defaultsFirst");
        QTest::newRow("right after start") << false;
        QTest::newRow("after defaults") << true;
    }
    void saveWritesEveryLine()
    {
        QFETCH(bool, defaultsFirst);
        BehaviourWindow w;
        MessageLog log;
        // One row saves the start state and the other saves after an explicit load of the
        // defaults. Both must produce the same bytes.
        if (defaultsFirst)
            w.behaviour->loadDefaults();
        w.dialogs->answer = path(QStringLiteral("my_set.kvr"));
        w.behaviour->saveSettingsFile();
        QCOMPARE(log.texts, QStringList());
        const QByteArray saved = readAll(w.dialogs->answer);
        // The line count is checked on its own first, so a wrong number of lines is reported
        // separately from a content mismatch.
        QCOMPARE(saved.count("\r\n"), 2047);
        QCOMPARE(saved, defaultsFile());
        // Slot 0 stays empty because the save encodes from slot 1 onward.
        QVERIFY(w.image.slot(0).isEmpty()); // the save resets from slot 1
        auto* gauge = w.get<Gauge>(QStringLiteral("Gauge4"));
        // After a successful save the progress gauge is hidden again but left at 100.
        QVERIFY(gauge->isHidden());
        QCOMPARE(gauge->progress(), 100);
        // The label shows only the file name, while its tooltip holds the folder in native
        // separators.
        QCOMPARE(w.get<QLabel>(QStringLiteral("RxLabel1"))->text(), QStringLiteral("my_set.kvr"));
        QCOMPARE(w.get<QLabel>(QStringLiteral("RxLabel1"))->toolTip(),
                 QDir::toNativeSeparators(m_dir.path()));
        // The save stores the chosen folder as the place where the next dialog will start.
        QCOMPARE(w.dialogs->lastFolder, QDir::toNativeSeparators(m_dir.path()));
    }

    void saveThenLoadGivesBackTheEditor()
    {
        BehaviourWindow w;
        MessageLog log;
        // A varied state is used so that a load which restored only the defaults could not pass.
        vary(w.editor());
        // This snapshot is taken before the save and is the reference the load must give back.
        const QMap<QString, int> before = snapshot(w.content);
        w.dialogs->answer = path(QStringLiteral("varied.kvr"));
        w.behaviour->saveSettingsFile();

        w.behaviour->loadDefaults();
        // The same KH as saved, so the loaded pH limits are kept as they are.
        w.editor().setValue(Setting::Kh, 10);
        // Guards the test itself: if the reset left the editors unchanged, the load would have
        // nothing to prove.
        QVERIFY(snapshot(w.content) != before);
        QSignalSpy loaded(w.behaviour, &EditorBehaviour::settingsFileLoaded);
        w.behaviour->loadSettingsFile();

        QCOMPARE(log.texts, QStringList());
        const QMap<QString, int> after = snapshot(w.content);
        // Only the keys from the saved snapshot are checked. A key missing after the load reads as
        // 0 and fails with the control's name.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        // The loaded signal fires exactly once for one successful load.
        QCOMPARE(loaded.count(), 1);
        auto* gauge = w.get<Gauge>(QStringLiteral("Gauge3"));
        QVERIFY(gauge->isHidden());
        QCOMPARE(gauge->progress(), 100);
    }

    // Lines past the file's end leave their slots as they were; the gauge shows the share read.
    void shortFileKeepsLaterSlots_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("progress");
        // The expected values fit lines*100/2047, rounded down and capped at 100: 20 lines give
        // 0.97, shown as 0; 21 give 1.03, shown as 1; 2046 give 99.95, shown as 99; and 2050 lines
        // give 100.
        QTest::newRow("20 lines") << 20 << 0;
        QTest::newRow("21 lines") << 21 << 1;
        QTest::newRow("2039 lines") << 2039 << 99;
        QTest::newRow("2046 lines") << 2046 << 99;
        QTest::newRow("2050 lines") << 2050 << 100;
    }
    void shortFileKeepsLaterSlots()
    {
        QFETCH(int, lines);
        BehaviourWindow w;
        MessageLog log;
        // The defaults fill every slot, so the slots that a short file never reaches still hold
        // readable values.
        w.behaviour->loadDefaults(); // every slot readable
        // This is the on-hour slot of programme 66, late enough that only the longer files reach
        // it.
        const int onHourSlot = Programmes::firstSlot(66);
        // The image is set to 9 by hand, so a changed hour proves the file overwrote it, and an
        // unchanged hour proves it did not.
        w.image.setSlot(onHourSlot, QStringLiteral("9")); // kept unless the file reaches it
        QByteArrayList content;
        for (int i = 1; i <= lines; ++i)
            content << (i == 65 ? "8" : i == onHourSlot ? "11" : "0");
        writeLines(path(QStringLiteral("short.kvr")), content);
        w.dialogs->answer = path(QStringLiteral("short.kvr"));
        w.behaviour->loadSettingsFile();
        QCOMPARE(log.texts, QStringList());
        QTEST(w.get<Gauge>(QStringLiteral("Gauge3"))->progress(), "progress");
        // With fewer than 65 lines the day start keeps its default of 7:00. Otherwise it reads
        // 8:00 from the file.
        QCOMPARE(w.editor().value(Setting::DayStart), lines >= 65 ? 800 : 700);
        // Dividing the hhmmss time by 10000 leaves the hour.
        QCOMPARE(w.editor().programmeTime(66, Programmes::Edge::On) / 10000, lines >= onHourSlot ? 11 : 9);
    }

    // An edit still being typed in when the save button is pressed: the file and an
    // upload of the same window store the same slots, whether the save dialog takes
    // the focus (which ends the typing) or not, and only values the edit would keep.
    // One-slot tenths and hundredths drop the digits beyond the spin's decimals, pairs
    // of units and a fraction round the fraction; minutes and seconds stay below 60.
    void saveWhileTyped_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("dialogTakesFocus");
        const struct
        {
            const char* name;
            QString control;
            int slot;
            const char* keys;
            QStringList stored;
        } rows[] = {
            {"alarm, tenths", "RxSpinEdit5", 39, "2.57", {"25"}},
            {"pH alarm, hundredths", "RxSpinEdit11", 38, "0.537", {"53"}},
            {"correction", "RxSpinEdit6", 64, "0.37", {"3"}},
            {"negative correction", "RxSpinEdit6", 64, "-0.37", {"8"}},
            // Not the "5" of 5 + 0.5, which would read back as +0.5.
            {"negative correction below a tenth", "RxSpinEdit6", 64, "-0.05", {"0"}},
            {"temperature, units and tenths", "RxSpinEdit1", 30, "25.47", {"25", "5"}},
            {"pH, units and hundredths", "RxSpinEdit8", 24, "7.057", {"7", "6"}},
            {"KH below its range", "RxSpinEdit12", 82, "-3", {"0"}},
            {"temperature alarm above its range", "RxSpinEdit5", 39, "12", {"99"}},
            {"alarm sleep above its range", "RxSpinEdit15", 96, "99", {"59"}},
            {"correction below its range", "RxSpinEdit6", 64, "-3", {"10"}},
            {"light off, 75 minutes", "CurrencyEdit8", 16, "2275", {"22", "59"}},
            {"pump cycle, 99 seconds", "CurrencyEdit3", 69, "0199", {"1", "59"}},
            {"programme time, 70 minutes 99 seconds",
             ProgrammeControls::onTimeEdit(0),
             Programmes::firstSlot(0),
             "7099",
             {"0", "59", "59"}},
        };
        // Each row runs twice, once with the dialog leaving the focus alone and once with the
        // dialog taking it.
        for (const auto& r : rows) {
            for (const bool focus : {false, true})
                QTest::addRow("%s%s", r.name, focus ? ", dialog takes the focus" : "")
                    << r.control << r.slot << r.keys << r.stored << focus;
        }
    }
    void saveWhileTyped()
    {
        QFETCH(QString, control);
        QFETCH(QString, keys);
        QFETCH(int, slot);
        QFETCH(QStringList, stored);
        QFETCH(bool, dialogTakesFocus);
        BehaviourWindow w;
        MessageLog log;
        w.unlock();
        // The window must be shown and active before the edit can really hold the keyboard focus
        // that the typing needs.
        w.form.show();
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QWidget* edit = w.widget(control);
        // The edit is scrolled into view before it receives the focus.
        w.form.scrollArea()->ensureWidgetVisible(edit);
        // The text is selected after focusing, so the typed keys replace the current value instead
        // of being added to it.
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(edit->hasFocus());
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->selectAll();
        else
            qobject_cast<SpinEdit*>(edit)->selectAll();
        // The keys are only typed, not confirmed, so the edit is still being typed in when the
        // save starts.
        QTest::keyClicks(edit, keys);

        // This image is what an upload would send at this moment. The test then requires it to
        // match the file.
        SettingsImage upload;
        EncodeSettings(upload, w.editor(), 0);
        if (dialogTakesFocus)
            w.dialogs->onOpen = [edit] { edit->clearFocus(); };
        w.dialogs->answer = path(QStringLiteral("typed.kvr"));
        QTest::mouseClick(w.get<QAbstractButton>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
        QCOMPARE(log.texts, QStringList());
        // Confirms that each row really ran with the focus state it names.
        QCOMPARE(edit->hasFocus(), !dialogTakesFocus);
        // Splitting on LF leaves CR at each line end, which trimmed() removes. File line n holds
        // slot n, so slot + i sits at index slot + i - 1.
        const QList<QByteArray> lines = readAll(w.dialogs->answer).split('\n');
        QStringList saved;
        QStringList sent;
        for (int i = 0; i < stored.size(); ++i) {
            // value() gives an empty entry beyond the end of the file, which then fails the
            // comparison instead of reading out of range.
            saved << QString::fromLatin1(lines.value(slot + i - 1).trimmed());
            sent << upload.slot(slot + i);
        }
        QCOMPARE(saved, stored);
        QCOMPARE(sent, stored);
    }

    // With the day start at 17:59 or later the night start's lower bound falls away;
    // its upper bound stays, so a typed 9999 is still stored as 23:59.
    void nightStartKeepsItsTopWithoutLowerBound()
    {
        BehaviourWindow w;
        // A day start of 18:00 is past 17:59, which removes the night start's lower bound.
        w.editor().setValue(Setting::DayStart, 1800);
        auto* night = w.get<TimeEdit>(QStringLiteral("CurrencyEdit2"));
        // setText puts the 9999 straight into the edit with no key handling, which matches how a
        // typed value would arrive.
        night->setText(QStringLiteral("9999"));
        // A minimum at or above the maximum shows that the lower bound is gone.
        QVERIFY(night->minValue() >= night->maxValue());
        SettingsImage image;
        EncodeSettings(image, w.editor(), 0);
        // The night start's hour and minute go to slots 67 and 68, so 9999 is capped at 23 hours
        // and 59 minutes.
        QCOMPARE(image.slot(67), QStringLiteral("23"));
        QCOMPARE(image.slot(68), QStringLiteral("59"));
    }

    void cancelChangesOnlyTheHint_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("load") << false;
    }
    void cancelChangesOnlyTheHint()
    {
        QFETCH(bool, save);
        BehaviourWindow w;
        MessageLog log;
        // An empty answer makes the stub dialog act as if Cancel was pressed.
        w.dialogs->answer.clear();
        auto* label = w.get<QLabel>(QStringLiteral("RxLabel1"));
        // Before any dialog has run, the tooltip holds this initial folder text.
        QCOMPARE(label->toolTip(), QStringLiteral("C:\\"));
        QSignalSpy loaded(w.behaviour, &EditorBehaviour::settingsFileLoaded);
        // Save and load run the same path here: one dialog, then a cancel.
        save ? w.behaviour->saveSettingsFile() : w.behaviour->loadSettingsFile();
        QCOMPARE(w.dialogs->calls, 1);
        // Even after a cancel, the tooltip moves to the folder the dialog showed.
        QCOMPARE(label->toolTip(), QDir::toNativeSeparators(m_dir.path()));
        // The label falls back to "*.*" when no file was chosen.
        QCOMPARE(label->text(), QStringLiteral("*.*"));
        QVERIFY(w.get<Gauge>(QStringLiteral("Gauge3"))->isHidden());
        QVERIFY(w.get<Gauge>(QStringLiteral("Gauge4"))->isHidden());
        // Slot 3 holds 75 after any encode, so an empty slot here shows the cancelled save never
        // encoded.
        QVERIFY(w.image.slot(3).isEmpty());
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(log.texts, QStringList());
    }

    // The first dialog starts in the current folder, or, started from the menu (which makes
    // the program's own folder the current one), in the documents folder; the next one
    // where the last file was picked.
    void dialogsStartInTheCurrentFolderThenInTheLastOne_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("from a terminal") << false;
        QTest::newRow("from the menu") << true;
    }
    void dialogsStartInTheCurrentFolderThenInTheLastOne()
    {
        QFETCH(bool, fromMenu);
        // Both folders are created inside the temporary folder, which is also HOME.
        const QString documents = path(QStringLiteral("Documents"));
        const QString elsewhere = path(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(documents));
        QVERIFY(QDir().mkpath(elsewhere));
        // The guard removes both folders even after a failed check, so later tests again run
        // without a documents folder.
        const auto cleanup = qScopeGuard([&] {
            QDir(documents).removeRecursively();
            QDir(elsewhere).removeRecursively();
        });
        // The expected first folder is the documents folder when started from the menu, and the
        // current folder otherwise.
        const QString first = fromMenu ? documents : QDir::currentPath();
        BehaviourWindow w;
        w.behaviour->files().setStartInDocuments(fromMenu);
        MessageLog log;
        auto* label = w.get<QLabel>(QStringLiteral("RxLabel1"));
        w.dialogs->answer.clear();
        // A cancelled load is enough to record where the first dialog started.
        w.behaviour->loadSettingsFile();
        QCOMPARE(w.dialogs->lastFolder, QDir::toNativeSeparators(first));
        QCOMPARE(label->toolTip(), QDir::toNativeSeparators(first));

        // The save picks a file in another folder. The path is split into folder and file name by
        // the handler.
        w.dialogs->answer = elsewhere + QStringLiteral("/picked.kvr");
        w.behaviour->saveSettingsFile();
        // This save dialog still started in the first folder, because the folder recorded is the
        // one the dialog started in.
        QCOMPARE(w.dialogs->lastFolder, QDir::toNativeSeparators(first));
        w.behaviour->loadSettingsFile();
        // The next dialog opens in the folder of the file picked last.
        QCOMPARE(w.dialogs->lastFolder, QDir::toNativeSeparators(elsewhere));
        QCOMPARE(label->toolTip(), QDir::toNativeSeparators(elsewhere));
        QCOMPARE(log.texts, QStringList());
    }

    // The real dialogs: their filters, the folder given, the name proposed first and
    // the name chosen last proposed again.
    void qtDialogsProposeNames_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("save") << true << "my_set" << QStringList{"Pliki ustawień Kelvor2 (*.kvr)"} << "kvr";
        QTest::newRow("open") << false << "my_set1.kvr"
                              << QStringList{"Pliki ustawień Kelvor2 (*.kvr)", "All files (*.*)"} << "";
    }
    void qtDialogsProposeNames()
    {
        QFETCH(bool, save);
        QFETCH(QString, proposed);
        // Uses the real Qt dialogs with no parent, not the stub from the window.
        QtFileDialogs dialogs(nullptr);
        // run() blocks inside the modal dialog until the timer's code accepts or rejects it.
        auto run = [&] {
            return save ? dialogs.saveFileName(m_dir.path()) : dialogs.openFileName(m_dir.path());
        };

        QString shownName;
        QStringList shownFilters;
        QString shownSuffix;
        QString shownFolder;
        // Answers the dialog once it is up: notes what it shows, then types a name or cancels.
        auto answer = [&](const QString& typed) {
            // A zero timer runs once the dialog's own event loop is running, which is when the
            // dialog is the active modal widget. The typed text is captured by value so it
            // outlives the call to answer.
            QTimer::singleShot(0, [&, typed] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                // A failing check inside the timer ends only this lambda. The dialog then stays
                // open and the test hangs instead of failing.
                QVERIFY(dialog);
                shownFolder = dialog->directory().path();
                shownFilters = dialog->nameFilters();
                shownSuffix = dialog->defaultSuffix();
                // The name field is found by its object name, and its text is the name proposed
                // before any typing.
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                shownName = edit->text();
                if (typed.isEmpty()) {
                    // A rejected dialog returns an empty string, which the second run expects.
                    dialog->reject();
                } else {
                    // As the user types: into the focused name field, which drops the proposal.
                    dialog->activateWindow();
                    edit->setFocus();
                    // QTRY_VERIFY waits until the field really holds the focus, because the window
                    // activation happens asynchronously.
                    QTRY_VERIFY(edit->hasFocus());
                    edit->selectAll();
                    QTest::keyClicks(edit, typed);
                    // Return accepts the dialog with the typed name, which the dialog returns
                    // joined with the folder.
                    QTest::keyClick(edit, Qt::Key_Return);
                }
            });
        };

        // The timer is queued before run(), so it fires inside the dialog's loop.
        answer(QStringLiteral("lato.kvr"));
        QCOMPARE(run(), m_dir.filePath(QStringLiteral("lato.kvr")));
        QCOMPARE(shownName, proposed);
        QCOMPARE(shownFolder, m_dir.path());
        QTEST(shownFilters, "filters");
        QTEST(shownSuffix, "suffix");

        // The second dialog is cancelled, and it must propose the name chosen in the first one.
        answer(QString());
        QCOMPARE(run(), QString());
        QCOMPARE(shownName, QStringLiteral("lato.kvr"));
    }

    void fileNameWithoutFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows") << "C:\\Akwarium\\lato.kvr"
                                 << "lato.kvr";
        QTest::newRow("unix") << "/home/ala/zima.kvr"
                              << "zima.kvr";
        QTest::newRow("mixed") << "C:/a\\b/c.kvr"
                               << "c.kvr";
        QTest::newRow("no folder") << "my_set.kvr"
                                   << "my_set.kvr";
    }
    void fileNameWithoutFolder()
    {
        QFETCH(QString, path);
        // The "mixed" row shows that whichever separator comes last, slash or backslash, ends the
        // folder part.
        QTEST(FileHandlers::fileNameOf(path), "name");
    }

    // A failing step ends the handler there: the label keeps the new name, the gauge
    // stays visible, the image keeps what was already done.
    // A file without a single setting is refused and changes nothing: not the label,
    // the image, the gauge or any editor.
    void fileWithoutSettingsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("line ends only") << QByteArray("\r\n\r\n\r");
        QTest::newRow("blanks") << QByteArray("  \r\n \r\n");
    }
    void fileWithoutSettingsRefused()
    {
        QFETCH(QByteArray, bytes);
        BehaviourWindow w;
        MessageLog log;
        // A known prior state is set up: the defaults loaded, an 8:15 day start, and a label text
        // that the refusal must not change.
        w.behaviour->loadDefaults();
        w.editor().setValue(Setting::DayStart, 815);
        w.get<QLabel>(QStringLiteral("RxLabel1"))->setText(QStringLiteral("before.kvr"));
        QFile f(path(QStringLiteral("nothing.kvr")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bytes are written without any added line ends, so each row is tested exactly as
        // given.
        f.write(bytes);
        f.close();
        const QMap<QString, int> editors = snapshot(w.content);
        // A full copy of the image is kept so every slot can be compared afterwards.
        const SettingsImage image = w.image;
        QSignalSpy loaded(w.behaviour, &EditorBehaviour::settingsFileLoaded);

        w.dialogs->answer = f.fileName();
        w.behaviour->loadSettingsFile();
        QCOMPARE(
            log.texts,
            QStringList{QStringLiteral(
                "Plik nothing.kvr nie zawiera żadnych ustawień. Ustawienia w oknie nie zostały zmienione.")});
        QCOMPARE(w.get<QLabel>(QStringLiteral("RxLabel1"))->text(), QStringLiteral("before.kvr"));
        // Every slot, slot 0 included, must be untouched.
        for (int i = 0; i < SettingsImage::SlotCount; ++i)
            QCOMPARE(w.image.slot(i), image.slot(i));
        // isVisibleTo the content shows that the gauge was never shown, not just hidden again
        // afterwards.
        QVERIFY(!w.get<Gauge>(QStringLiteral("Gauge3"))->isVisibleTo(&w.content));
        QCOMPARE(snapshot(w.content), editors);
        QCOMPARE(loaded.count(), 0);
    }

    // Valid data comes back exactly, whatever bounds the window's previous state left:
    // a time pair's bound follows the incoming partner, a spin maximum's bound left by
    // an earlier down step does not clamp the incoming value.
    void loadIgnoresStaleBounds_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("firstBefore");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("secondBefore");
        QTest::addColumn<SlotTexts>("texts");
        QTest::addColumn<int>("firstLoaded");
        QTest::addColumn<int>("secondLoaded");
        // The time pairs take an hour slot and then a minute slot. For example, light A's slots 14
        // and 15 hold 8 and 30, which must load as 830.
        QTest::newRow("night start") << "CurrencyEdit1" << 1400 << "CurrencyEdit2" << 2100
                                     << SlotTexts{{65, "7"}, {66, "0"}, {67, "19"}, {68, "0"}} << 700 << 1900;
        QTest::newRow("light A off") << "CurrencyEdit7" << 2000 << "CurrencyEdit8" << 2200
                                     << SlotTexts{{14, "8"}, {15, "30"}, {16, "9"}, {17, "45"}} << 830 << 945;
        QTest::newRow("dusk") << "CurrencyEdit11" << 2000 << "CurrencyEdit12" << 2300
                              << SlotTexts{{85, "6"}, {86, "0"}, {83, "7"}, {84, "0"}} << 600 << 700;
        // The spin pairs take units and then tenths, so 25 and 2 in slots 32 and 33 load as 252.
        QTest::newRow("temperature max after a down step")
            << "RxSpinEdit1" << 400 << "RxSpinEdit2" << 410
            << SlotTexts{{30, "25"}, {31, "0"}, {32, "25"}, {33, "2"}} << 250 << 252;
        QTest::newRow("pH max after a down step")
            << "RxSpinEdit7" << 800 << "RxSpinEdit8" << 810
            << SlotTexts{{22, "6"}, {23, "50"}, {24, "6"}, {25, "52"}} << 650 << 652;
    }
    void loadIgnoresStaleBounds()
    {
        QFETCH(QString, first);
        QFETCH(int, firstBefore);
        QFETCH(QString, second);
        QFETCH(int, secondBefore);
        QFETCH(SlotTexts, texts);
        BehaviourWindow w;
        MessageLog log;
        w.behaviour->loadDefaults();
        // These values leave bounds behind that would clamp the incoming values if the load
        // respected them.
        w.editor().setValue(settingOf(first), firstBefore);
        w.editor().setValue(settingOf(second), secondBefore);
        // A down step of a spin maximum moves its bound up to the minimum + margin.
        if (auto* spin = w.get<QWidget>(second)->inherits("SpinEdit") ? w.get<SpinEdit>(second) : nullptr) {
            spin->stepBy(-1);
            // Confirms that a bound above the first control's old value is really present before
            // the load.
            QVERIFY(spin->minValue() > firstBefore);
        } else {
            QVERIFY(w.get<TimeEdit>(second)->minValue() > firstBefore);
        }
        // Splitting on LF leaves an empty element after the final CR LF, and a CR at the end of
        // each line. Both are removed here.
        QByteArrayList lines = defaultsFile().split('\n');
        lines.removeLast();
        for (QByteArray& l : lines)
            l.chop(1);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            lines[it.key() - 1] = it.value();
        writeLines(path(QStringLiteral("valid.kvr")), lines);

        w.dialogs->answer = path(QStringLiteral("valid.kvr"));
        w.behaviour->loadSettingsFile();
        QCOMPARE(log.texts, QStringList());
        QTEST(w.editor().value(settingOf(first)), "firstLoaded");
        QTEST(w.editor().value(settingOf(second)), "secondLoaded");
        // And the save writes it as it came.
        w.dialogs->answer = path(QStringLiteral("again.kvr"));
        w.behaviour->saveSettingsFile();
        // The written lines joined with CR LF, plus a final CR LF, must equal the new file byte
        // for byte.
        QCOMPARE(readAll(path(QStringLiteral("again.kvr"))), lines.join("\r\n") + "\r\n");
    }

    // Seeded random states the window accepts come back slot for slot through a save
    // and a load into another window, which holds another random state before each load.
    void saveThenLoadRoundTrip()
    {
        BehaviourWindow source;
        BehaviourWindow target;
        MessageLog log;
        // The target starts from the defaults, then gets a different random state before each
        // load.
        target.behaviour->loadDefaults();
        const QString file = path(QStringLiteral("roundtrip.kvr"));
        source.dialogs->answer = file;
        target.dialogs->answer = file;
        // Seeds 1 to 300 make the random states repeatable, so a failure names a seed that can be
        // rerun.
        for (quint32 seed = 1; seed <= 300; ++seed) {
            QRandomGenerator rng(seed);
            WindowStates::fill(rng, source.editor(), source.lookup);
            source.behaviour->saveSettingsFile();
            // The bitwise complement of the seed gives the target a state unlike the source, so
            // slots the load skipped would show up as differences.
            QRandomGenerator other(~seed);
            WindowStates::fill(other, target.editor(), target.lookup);
            target.behaviour->loadSettingsFile();
            QCOMPARE(log.texts, QStringList());
            SettingsImage back;
            // The state the target reached is encoded again and compared slot by slot with the
            // image the source's save produced.
            EncodeSettings(back, target.editor(), 1);
            // The loop starts at slot 1 because the save encodes from slot 1, leaving slot 0
            // empty.
            for (int i = 1; i < SettingsImage::SlotCount; ++i) {
                if (back.slot(i) != source.image.slot(i))
                    QFAIL(qPrintable(QStringLiteral("seed %1, slot %2: saved %3, came back %4")
                                         .arg(seed)
                                         .arg(i)
                                         .arg(source.image.slot(i), back.slot(i))));
            }
        }
    }

    void errorsStopTheHandler_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArrayList>("lines"); // written first unless the file is in a missing folder
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<bool>("loadedSignal");
        QTest::newRow("load, missing file")
            << false << "nothing/missing.kvr" << QByteArrayList{} << "File not found" << 700 << false;
        QByteArrayList hugeBadValue(65, "0");
        hugeBadValue[64] = QByteArray(3 << 20, 'x');
        QTest::newRow("load, huge bad value quoted by its beginning")
            << false << "huge.kvr" << hugeBadValue
            << "'" + QString(40, u'x') + QChar(0x2026) + "' is not a valid integer value" << 700 << true;
        QByteArrayList lines66(66, "0");
        lines66[64] = "5";
        lines66[65] = "30";
        QTest::newRow("load, 66 lines after start")
            << false << "short66.kvr" << lines66 << "'' is not a valid integer value" << 530 << true;
        QTest::newRow("save, missing folder")
            << true << "nothing/out.kvr" << QByteArrayList{} << "File not found" << 700 << false;
    }
    void errorsStopTheHandler()
    {
        QFETCH(bool, save);
        QFETCH(QString, file);
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, message);
        BehaviourWindow w;
        MessageLog log;
        // A name with a slash points into the missing "nothing" folder, so no file is written
        // first.
        if (!file.contains(u'/'))
            writeLines(path(file), lines);
        w.dialogs->answer = path(file);
        QSignalSpy loaded(w.behaviour, &EditorBehaviour::settingsFileLoaded);
        save ? w.behaviour->saveSettingsFile() : w.behaviour->loadSettingsFile();
        QCOMPARE(log.texts, QStringList{message});
        // The label already shows the new file name when the failing step ends the handler.
        QCOMPARE(w.get<QLabel>(QStringLiteral("RxLabel1"))->text(), FileHandlers::fileNameOf(file));
        // The gauge of the failing handler stays shown, as it was when the step failed.
        QVERIFY(w.get<Gauge>(save ? QStringLiteral("Gauge4") : QStringLiteral("Gauge3"))
                    ->isVisibleTo(&w.content));
        QTEST(w.editor().value(Setting::DayStart), "dayStart");
        // The loaded signal count is reduced to a bool to match the expected column.
        QTEST(loaded.count() == 1, "loadedSignal");
        // The save encodes into the image before opening the file, so slot 3 holds the default 75
        // even though the write failed.
        if (save)
            QCOMPARE(w.image.slot(3), QStringLiteral("75")); // encoded before the file failed
    }

    // What is no settings file is refused at once with what it is, read into nothing:
    // the window and the image keep what they held.
    void loadRefusesWhatIsNoSettingsFile_data() { HostileFiles::addRows(); }
    void loadRefusesWhatIsNoSettingsFile()
    {
        QFETCH(int, kind);
        // The hostile file gets its own temporary folder, so whatever it is stays apart from the
        // test folder.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("set.kvr"));
        // The kind column chooses what is made at the path in place of a settings file.
        QVERIFY(HostileFiles::make(kind, file));
        BehaviourWindow w;
        MessageLog log;
        // The defaults give a known state, which the refused load must leave unchanged.
        w.behaviour->files().loadDefaults();
        const QMap<QString, int> before = snapshot(w.content);
        // Slot 65 holds the day start hour, the first value a load would change.
        const QString slot65 = w.image.slot(65);
        w.dialogs->answer = file;
        QSignalSpy loaded(w.behaviour, &EditorBehaviour::settingsFileLoaded);
        w.behaviour->loadSettingsFile();
        // The message depends on the kind of file, so each kind is named by what it is.
        QCOMPARE(log.texts, QStringList{HostileFiles::settingsFileError(kind)});
        QCOMPARE(snapshot(w.content), before);
        QCOMPARE(w.image.slot(65), slot65);
        QCOMPARE(loaded.count(), 0);
    }
};

// QTEST_MAIN creates the application that the windows and dialogs need. The moc include is
// required because the class with Q_OBJECT lives in this source file.
QTEST_MAIN(TestFiles)
#include "tst_files.moc"
