// Decoding into the real window: the consequences of the decode order and the
// defaults button.

#include "tests/configurator/tst_behaviour_window.h"

#include "controls/radiogroup.h"
#include "controls/slider.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"
#include "core/errors.h"
#include "settings/defaults.h"
#include "settings/programmes.h"
#include "settings/settingscodec.h"

#include <QTest>

using Slots = QList<QPair<int, QString>>;
// Registers the slot list with Qt's meta-type system, which QTest data columns and QFETCH of a
// Slots value need.
Q_DECLARE_METATYPE(Slots)

namespace {
// Writes each (slot, text) pair into the image in list order, so a later pair for the same slot
// overwrites an earlier one; an empty list leaves the image as it was.
void put(SettingsImage& image, const Slots& slots)
{
    for (const auto& [slot, text] : slots)
        image.setSlot(slot, text);
}
} // namespace

// Each test builds the whole window and runs DecodeSettings or loadDefaults through it, so the
// handlers between controls fire while values arrive and the results show the decode order, not
// just the stored values.
class TestDecode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An image may ask for the chosen fan mode to be unchecked; the buttons stay
    // exclusive afterwards.
    void adapterUnchecksChosenRadioButton()
    {
        BehaviourWindow w;
        SettingsEditor& e = w.editor();
        // A fresh window starts with SYNCHRO chosen, so unchecking it below leaves the fan group
        // with no button checked.
        QVERIFY(e.isChecked(Setting::FanSynchro));
        e.setChecked(Setting::FanSynchro, false);
        for (const char* b : {"RadioButton1", "RadioButton2", "RadioButton3"})
            QVERIFY2(!e.isChecked(settingOf(QLatin1String(b))), b);
        // Checking two buttons in turn after the all-clear state shows exclusivity survived it:
        // the second check clears the first.
        e.setChecked(Setting::FanCycle, true);
        e.setChecked(Setting::FanMinimum, true);
        QVERIFY(!e.isChecked(Setting::FanCycle));
        QVERIFY(e.isChecked(Setting::FanMinimum));
    }

    // A name the window does not have, or a control of another kind, is a fault of
    // the caller and says which name it was.
    void adapterRejectsUnknownControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("no such control") << "CurrencyEdit999";
        QTest::newRow("label has no value") << "Label5";
    }
    void adapterRejectsUnknownControls()
    {
        QFETCH(QString, control);
        BehaviourWindow w;
        QString error;
        // Both rows expect a std::logic_error whose text contains the name; if nothing throws,
        // error stays empty and the check fails.
        try {
            w.lookup.control<SpinEdit>(control)->setValue(1);
        } catch (const std::logic_error& e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(control), qPrintable(error));
    }

    // pH limits come from the image only while the KH they belong to is the one shown;
    // a different KH recomputes them after they were read.
    void phLimitsFollowKh_data()
    {
        QTest::addColumn<int>("khShown");
        QTest::addColumn<QString>("khInImage");
        QTest::addColumn<QList<int>>("ph"); // RxSpinEdit7..10 in hundredths
        // When slot 82 holds a KH other than the shown one, the band is recomputed from the new
        // KH, giving the same numbers as the KH handler alone (KH 10 gives 700, 730, 705, 735).
        QTest::newRow("KH differs") << 0 << "10" << QList<int>{700, 730, 705, 735};
        QTest::newRow("KH differs, 1") << 0 << "1" << QList<int>{600, 630, 605, 635};
        QTest::newRow("KH back to 0") << 10 << "0" << QList<int>{695, 705, 700, 710};
        // With KH unchanged the image's pairs of slots are kept: 22/23 "5","12" give 512, and
        // 28/29 "6","1" give 601, so the second slot counts hundredths.
        QTest::newRow("KH unchanged") << 10 << "10" << QList<int>{512, 580, 533, 601};
        QTest::newRow("KH 0 unchanged") << 0 << "0" << QList<int>{512, 580, 533, 601};
    }
    void phLimitsFollowKh()
    {
        QFETCH(int, khShown);
        QFETCH(QString, khInImage);
        QFETCH(QList<int>, ph);
        BehaviourWindow w;
        // Set before decoding, so the decode has a shown KH to compare slot 82 against.
        w.editor().setValue(Setting::Kh, khShown);
        // Without a full image the first empty numeric slot would end the decode with a conversion
        // error, as conversionErrorStopsDecode shows.
        fillDefaultImage(w.image);
        put(w.image,
            {{22, "5"}, {23, "12"}, {24, "5"}, {25, "80"}, {26, "5"}, {27, "33"}, {28, "6"}, {29, "1"}});
        w.image.setSlot(82, khInImage);
        DecodeSettings(w.image, w.editor());
        const char* spins[] = {"RxSpinEdit7", "RxSpinEdit8", "RxSpinEdit9", "RxSpinEdit10"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.get<SpinEdit>(QLatin1String(spins[i]))->value(), ph[i]);
    }

    // The second time of a pair is set after its partner and held to the bound the
    // partner's new value gives.
    void secondTimeRaisedToPartner_data()
    {
        QTest::addColumn<Slots>("slots");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("expected");
        // Slots 65/66 give day start 7:00 and 67/68 night start 12:00; the bound is day plus 6 h,
        // 13:00, so the night start is raised to 1300.
        QTest::newRow("night before day + 6 h")
            << Slots{{65, "7"}, {66, "0"}, {67, "12"}, {68, "0"}} << "CurrencyEdit2" << 1300;
        QTest::newRow("night after bound kept")
            << Slots{{65, "7"}, {66, "0"}, {67, "13"}, {68, "30"}} << "CurrencyEdit2" << 1330;
        // Light A on 10:00 bounds its off time at 11:00, so 10:30 becomes 1100; light B on 13:15
        // likewise raises 8:00 to 1415.
        QTest::newRow("light A off") << Slots{{14, "10"}, {15, "0"}, {16, "10"}, {17, "30"}}
                                     << "CurrencyEdit8" << 1100;
        QTest::newRow("light B off") << Slots{{18, "13"}, {19, "15"}, {20, "8"}, {21, "0"}}
                                     << "CurrencyEdit10" << 1415;
        // For the LED pair, slots 85/86 hold the partner: 20:00 bounds CurrencyEdit12 at 21:00,
        // raising 06:00 to 2100.
        QTest::newRow("LED dusk") << Slots{{85, "20"}, {86, "0"}, {83, "6"}, {84, "0"}} << "CurrencyEdit12"
                                  << 2100;
        // A partner at 23:00 would give a bound past 23:59, which is no bound, so 06:00 stays 600.
        QTest::newRow("no bound past 22:59")
            << Slots{{85, "23"}, {86, "0"}, {83, "6"}, {84, "0"}} << "CurrencyEdit12" << 600;
    }
    void secondTimeRaisedToPartner()
    {
        QFETCH(Slots, slots);
        QFETCH(QString, edit);
        QFETCH(int, expected);
        BehaviourWindow w;
        // The defaults go in first so only the listed slots differ from a known image.
        fillDefaultImage(w.image);
        put(w.image, slots);
        DecodeSettings(w.image, w.editor());
        QCOMPARE(w.get<TimeEdit>(edit)->value(), expected);
    }

    // "Modul dodatkowy" is decoded before the auto top-up box, whose click unchecks it
    // again; the module's chosen item stays.
    void autoTopUpWinsOverModule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("topUp");
        QTest::addColumn<bool>("moduleChecked");
        QTest::addColumn<bool>("topUpChecked");
        QTest::addColumn<int>("item");
        // Slot 97 chooses the module item (value n gives item n-1) and slot 99 the top-up box;
        // with top-up on, the module box ends unchecked while its item stays.
        QTest::newRow("module 1 + top-up") << "1"
                                           << "1" << false << true << 0;
        QTest::newRow("module 2 + top-up") << "2"
                                           << "1" << false << true << 1;
        QTest::newRow("module 3 + top-up") << "3"
                                           << "1" << false << true << 2;
        QTest::newRow("module alone") << "2"
                                      << "0" << true << false << 1;
        // Module "0" chooses no item, so the group reads -1.
        QTest::newRow("top-up alone") << "0"
                                      << "1" << false << true << -1;
    }
    void autoTopUpWinsOverModule()
    {
        QFETCH(QString, module);
        QFETCH(QString, topUp);
        BehaviourWindow w;
        fillDefaultImage(w.image);
        w.image.setSlot(97, module);
        w.image.setSlot(99, topUp);
        DecodeSettings(w.image, w.editor());
        QTEST(w.get<QAbstractButton>(QStringLiteral("CheckBox3"))->isChecked(), "moduleChecked");
        QTEST(w.get<QAbstractButton>(QStringLiteral("CheckBox1019"))->isChecked(), "topUpChecked");
        QTEST(w.get<RadioGroup>(QStringLiteral("RadioGroup1"))->itemIndex(), "item");
    }

    // Every value the defaults put into a control, after the editor was moved away from them.
    void defaultsSetEveryValue_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // value is what the editor holds, shown what the control displays: times as hhmm (1000 is
        // "10:00") or hhmmss, spins scaled per control (695 is "6.95", 250 is "25.0").
        const struct
        {
            const char* control;
            int value;
            const char* shown;
        } rows[] = {
            {"CurrencyEdit7", 1000, "10:00"},   {"CurrencyEdit8", 1800, "18:00"},
            {"CurrencyEdit9", 1300, "13:00"},   {"CurrencyEdit10", 1500, "15:00"},
            {"RxSpinEdit7", 695, "6.95"},       {"RxSpinEdit8", 705, "7.05"},
            {"RxSpinEdit9", 700, "7.00"},       {"RxSpinEdit10", 710, "7.10"},
            {"RxSpinEdit1", 250, "25.0"},       {"RxSpinEdit2", 290, "29.0"},
            {"RxSpinEdit3", 250, "25.0"},       {"RxSpinEdit4", 270, "27.0"},
            {"RxSpinEdit11", 20, "0.20"},       {"RxSpinEdit5", 25, "2.5"},
            {"RxSpinEdit14", 1, "1"},           {"CurrencyEdit1", 700, "07:00"},
            {"CurrencyEdit2", 1900, "19:00"},   {"CurrencyEdit12", 2100, "21:00"},
            {"CurrencyEdit11", 900, "09:00"},   {"RxSpinEdit15", 15, "15"},
            {"RxSpinEdit6", 0, "0.0"},          {"CurrencyEdit3", 0, "00:00"},
            {"CurrencyEdit4", 0, "00:00"},      {"CurrencyEdit13", 0, "00:00"},
            {"CurrencyEdit14", 0, "00:00"},     {"RxSpinEdit12", 0, "0"},
            {"CurrencyEdit15", 0, "00:00:00"},  {"CurrencyEdit206", 0, "00:00:00"},
            {"CurrencyEdit302", 0, "00:00:00"},
        };
        // Each row is named after its control, so a failing row names it.
        for (const auto& r : rows)
            QTest::newRow(r.control) << r.control << r.value << r.shown;
    }
    void defaultsSetEveryValue()
    {
        QFETCH(QString, control);
        QFETCH(int, value);
        QFETCH(QString, shown);
        BehaviourWindow w;
        MessageLog log;
        scramble(w);
        // Guards the test itself: a scrambled value equal to the default would let the later
        // comparison pass without loadDefaults doing anything.
        QVERIFY(valueShownBy(w.editor(), control) != value);
        w.behaviour->loadDefaults();
        // MessageLog catches any message box, so loading the defaults must raise none.
        QCOMPARE(log.texts, QStringList());
        QCOMPARE(valueShownBy(w.editor(), control), value);
        // qobject_cast yields null for a control that is not a TimeEdit, which then is read as a
        // SpinEdit.
        if (auto* time = qobject_cast<TimeEdit*>(w.widget(control)))
            QCOMPARE(time->formattedText(), shown);
        else
            QCOMPARE(w.get<SpinEdit>(control)->text(), shown);
    }

    void defaultsSetEveryBox()
    {
        BehaviourWindow w;
        MessageLog log;
        scramble(w);
        w.behaviour->loadDefaults();
        QCOMPARE(log.texts, QStringList());
        // RadioButton1 was cleared by scramble checking RadioButton2, so finding it checked shows
        // the defaults chose it again.
        for (const char* box : {"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9", "RadioButton1"})
            QVERIFY2(w.editor().isChecked(settingOf(QLatin1String(box))), box);
        for (const char* box :
             {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox1018", "CheckBox1019",
              "CheckBox1020", "RadioButton2", "RadioButton3"})
            QVERIFY2(!w.editor().isChecked(settingOf(QLatin1String(box))), box);
        // scramble set every group to item 1; the defaults must bring each back to no item.
        for (const char* group : {"RadioGroup1", "RadioGroup2", "RadioGroup3", "RadioGroup4"})
            QCOMPARE(w.editor().itemIndex(settingOf(QLatin1String(group))), -1);
        for (int j = 0; j < Programmes::Count; ++j) {
            QCOMPARE(w.editor().programmeTime(j, Programmes::Edge::On), 0);
            QCOMPARE(w.editor().programmeTime(j, Programmes::Edge::Off), 0);
            for (int d = 0; d < Programmes::DaysPerWeek; ++d)
                QVERIFY(!w.editor().isDayChecked(j, d));
        }
        // Slot 0 is not the defaults' business.
        QVERIFY(w.image.slot(0).isEmpty());
    }

    // A bound left from the window's previous state does not touch the incoming
    // night start: the defaults come back as they are, with the bound they imply.
    void defaultsIgnoreStaleNightBound()
    {
        BehaviourWindow w;
        auto* day = w.get<TimeEdit>(QStringLiteral("CurrencyEdit1"));
        auto* night = w.get<TimeEdit>(QStringLiteral("CurrencyEdit2"));
        day->setValue(1400);
        // Day 14:00 plus 6 h puts the night bound at 20:00 as soon as the night start is set.
        night->setValue(2100); // touching the night start moves its bound to 20:00
        QCOMPARE(night->minValue(), 2000);
        w.behaviour->loadDefaults();
        QCOMPARE(day->value(), 700);
        // 19:00 lies below the stale 20:00 bound yet arrives unchanged, and the bound is
        // recomputed from day 7:00 to 13:00.
        QCOMPARE(night->value(), 1900);
        QCOMPARE(night->formattedText(), QStringLiteral("19:00"));
        QCOMPARE(night->minValue(), 1300);
    }

    // The defaults choose "SYNCHRO", which stores neither the slider nor the cycle times.
    void defaultsLeaveCycleSettings()
    {
        BehaviourWindow w;
        // Choosing cycle and moving its values first shows that loading the defaults, which switch
        // to SYNCHRO, leaves these three values as they were.
        w.editor().setChecked(Setting::FanCycle, true);
        w.editor().setValue(Setting::FanSpeed, 128);
        w.editor().setValue(Setting::FanWork, 130);
        w.editor().setValue(Setting::FanPause, 1245);
        w.behaviour->loadDefaults();
        QVERIFY(w.editor().isChecked(Setting::FanSynchro));
        QVERIFY(!w.editor().isChecked(Setting::FanCycle));
        QCOMPARE(w.editor().value(Setting::FanSpeed), 128);
        QCOMPARE(w.editor().value(Setting::FanWork), 130);
        QCOMPARE(w.editor().value(Setting::FanPause), 1245);
    }

    // A numeric slot that is no integer ends the decode there; what was set before stays.
    void conversionErrorStopsDecode_data()
    {
        QTest::addColumn<Slots>("slots");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("dayStart");
        QTest::addColumn<int>("nightStart");
        // Every slot of a fresh image is empty, so the first numeric read fails on ''; nothing was
        // set, and day and night starts keep the window's starting 700 and 1900.
        QTest::newRow("fresh image") << Slots{} << "'' is not a valid integer value" << 700 << 1900;
        // Day start 8:15 is set from slots 65/66, then "x" in slot 67 stops the decode before the
        // night start.
        QTest::newRow("after day start")
            << Slots{{65, "8"}, {66, "15"}, {67, "x"}} << "'x' is not a valid integer value" << 815 << 1900;
        // A trailing space is rejected too; night start 21:00 is set before slot 14, the light A
        // on hour, fails.
        QTest::newRow("space after digits") << Slots{{65, "8"}, {66, "15"}, {67, "21"}, {68, "0"}, {14, "9 "}}
                                            << "'9 ' is not a valid integer value" << 815 << 2100;
    }
    void conversionErrorStopsDecode()
    {
        QFETCH(Slots, slots);
        QFETCH(QString, message);
        BehaviourWindow w;
        put(w.image, slots);
        QString caught;
        try {
            DecodeSettings(w.image, w.editor());
        } catch (const ConversionError& e) {
            caught = e.text();
        }
        QCOMPARE(caught, message);
        QTEST(w.editor().value(Setting::DayStart), "dayStart");
        QTEST(w.editor().value(Setting::NightStart), "nightStart");
        // In every row the decode stops before light A on is set, so it keeps 1000; in the last
        // row its own slot is the one that fails.
        QCOMPARE(w.editor().value(Setting::LightAOn), 1000); // not reached
    }

private:
    // Moves every setting away from its default.
    static void scramble(BehaviourWindow& w)
    {
        SettingsEditor& e = w.editor();
        const struct
        {
            const char* control;
            int value;
        } values[] = {
            {"CurrencyEdit1", 530},      {"CurrencyEdit2", 2230},    {"CurrencyEdit7", 800},
            {"CurrencyEdit8", 2000},     {"CurrencyEdit9", 1100},    {"CurrencyEdit10", 2300},
            {"CurrencyEdit11", 600},     {"CurrencyEdit12", 2200},   {"RxSpinEdit1", 220},
            {"RxSpinEdit2", 310},        {"RxSpinEdit3", 210},       {"RxSpinEdit4", 300},
            {"RxSpinEdit5", 40},         {"RxSpinEdit6", -3},        {"RxSpinEdit11", 53},
            {"RxSpinEdit14", 12},        {"RxSpinEdit15", 40},       {"CurrencyEdit3", 15},
            {"CurrencyEdit4", 30},       {"CurrencyEdit13", 45},     {"CurrencyEdit14", 100},
            {"RxSpinEdit12", 12},        {"CurrencyEdit15", 123400}, {"CurrencyEdit206", 80000},
            {"CurrencyEdit302", 235959},
        };
        // setValueShownBy also accepts programme controls, but every name here is a setting's
        // control.
        for (const auto& v : values)
            setValueShownBy(e, QLatin1String(v.control), v.value);
        // KH 12 set the pH band; move it again.
        e.setValue(Setting::PhDayMin, 610);
        e.setValue(Setting::PhDayMax, 820);
        e.setValue(Setting::PhNightMin, 620);
        e.setValue(Setting::PhNightMax, 830);
        // Checking RadioButton2 unchecks RadioButton1, and checking CheckBox3 after CheckBox1019's
        // partner rules leaves the module box on; defaultsSetEveryBox expects all of them
        // reversed.
        for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox4", "CheckBox5", "CheckBox1018",
                                "CheckBox1020", "CheckBox3", "RadioButton2", "CheckBox10", "CheckBox1017"})
            setBoxChecked(e, QLatin1String(box), true);
        for (const char* box : {"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9"})
            setBoxChecked(e, QLatin1String(box), false);
        // Item 1 in each group, so the defaults must reset every group to -1.
        for (const char* group : {"RadioGroup1", "RadioGroup2", "RadioGroup3", "RadioGroup4"})
            e.setItemIndex(settingOf(QLatin1String(group)), 1);
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot with its
// data rows.
QTEST_MAIN(TestDecode)
#include "tst_decode.moc"
