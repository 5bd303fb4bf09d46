// Settings changed by their stable names go through the configurator's rules: a change is
// taken only when the window would hold exactly the value asked and change nothing else.

#include "settings/defaults.h"
#include "settings/settingschanges.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"
#include "settings/settingsrules.h"
#include "settings/settingsvalues.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// The settings a configurator holds after reading the default image with `slots` changed.
SettingsValues readWith(const QStringList& slots)
{
    SettingsImage image;
    fillDefaultImage(image);
    for (const QString& s : slots) {
        // Text before the first '=' is the slot number and the rest is the text, so "95=2" sets
        // slot 95 to 2.
        const qsizetype eq = s.indexOf(u'=');
        image.setSlot(s.left(eq).toInt(), s.mid(eq + 1));
    }
    // The values come from the rules' loading of the image, so each row starts from what the
    // configurator would hold, not from raw slots.
    return SettingsRules::loadedSettings(image);
}

QJsonObject object(const char* json)
{
    // Text that fails to parse, or that is not an object, gives an empty object, which read()
    // treats like "{}".
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestSettingChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // before lists slot edits to the default image, changes is the JSON given, and state is the
    // part of stateOf() that must match afterwards; keys missing from state are not checked.
    void taken_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<QByteArray>("state"); // what the settings then say of themselves
        QTest::newRow("a temperature") << QStringList{} << QByteArray(R"({"day_temperature_min": 25.5})")
                                       << QByteArray(R"({"day_temperature_min": 25.5})");
        QTest::newRow("a pH limit, exactly") << QStringList{} << QByteArray(R"({"day_ph_max": 7.02})")
                                             << QByteArray(R"({"day_ph_max": 7.02})");
        // min 30 alone would sit above the default max of 29.0, so this is accepted only because
        // the new max 31 is weighed together with it.
        QTest::newRow("both of a pair, first above the old second")
            << QStringList{} << QByteArray(R"({"day_temperature_max": 31, "day_temperature_min": 30})")
            << QByteArray(R"({"day_temperature_min": 30, "day_temperature_max": 31})");
        QTest::newRow("a time") << QStringList{} << QByteArray(R"({"day_start": "08:15"})")
                                << QByteArray(R"({"day_start": "08:15"})");
        // Choosing cycle brings that mode's settings into the state: fan_speed was not given and
        // reads 0.
        QTest::newRow("fan mode brings its settings")
            << QStringList{} << QByteArray(R"({"fan_mode": "cycle", "fan_work": "02:30"})")
            << QByteArray(R"({"fan_mode": "cycle", "fan_work": "02:30", "fan_speed": 0})");
        QTest::newRow("a choice") << QStringList{} << QByteArray(R"({"lcd_mode": "large_clock"})")
                                  << QByteArray(R"({"lcd_mode": "large_clock"})");
        // "95=2" first sets lcd_mode to an item, so that turning it off is a real change.
        QTest::newRow("a choice off") << QStringList{"95=2"} << QByteArray(R"({"lcd_mode": "off"})")
                                      << QByteArray(R"({"lcd_mode": "off"})");
        QTest::newRow("an inverted box") << QStringList{} << QByteArray(R"({"key_sound": false})")
                                         << QByteArray(R"({"key_sound": false})");
        // kh moves all four pH limits, so each limit is given at the value kh would set; the state
        // checks only two of them.
        QTest::newRow("kh with the limits it sets")
            << QStringList{}
            << QByteArray(R"({"kh": 10, "day_ph_max": 7.3, "day_ph_min": 7.0, "night_ph_min": 7.05,
                              "night_ph_max": 7.35})")
            << QByteArray(R"({"kh": 10, "day_ph_min": 7.0, "night_ph_max": 7.35})");
        // The window holds a band's second limit above the first only as its bottom is stepped.
        QTest::newRow("a band narrower than its margin")
            << QStringList{} << QByteArray(R"({"day_temperature_max": 25.2})")
            << QByteArray(R"({"day_temperature_min": 25.0, "day_temperature_max": 25.2})");
    }
    // read() turns the JSON into changes, apply() applies them to the loaded values and returns
    // the reasons for refusal, empty when the change is taken, and stateOf() reports the values
    // under their stable names.
    void taken()
    {
        QFETCH(QStringList, before);
        QFETCH(QByteArray, changes);
        QFETCH(QByteArray, state);
        QList<SettingChanges::Change> read;
        QStringList reasons;
        QVERIFY2(SettingChanges::read(object(changes), &read, &reasons), qPrintable(reasons.join(u'\n')));
        SettingsValues values = readWith(before);
        reasons = SettingChanges::apply(values, read);
        QVERIFY2(reasons.isEmpty(), qPrintable(reasons.join(u'\n')));
        const QJsonObject now = SettingChanges::stateOf(values);
        const QJsonObject expected = object(state);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(now.value(it.key()), it.value());
        // What is sent decodes back to the same.
        SettingsImage image;
        // Encoding with 0 as the third argument, as an upload does, and reading the state back
        // from the image must give the same object, so the codec loses or alters no taken change.
        EncodeSettings(image, values, 0);
        QCOMPARE(SettingChanges::stateOf(image), now);
    }

    // reasons is the exact list apply() must return, in order; the values must then be unchanged.
    void refused_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("out of range") << QStringList{} << QByteArray(R"({"day_temperature_min": 50})")
                                      << QStringList{"day_temperature_min 50.0 °C is outside 15.0..49.0 °C"};
        QTest::newRow("time pair closer than its margin")
            << QStringList{} << QByteArray(R"({"night_start": "12:00"})")
            << QStringList{"night_start 12:00 must be at least 06:00 after day_start (07:00)"};
        // A window loading it would move the second time.
        QTest::newRow("first of a time pair too near the second")
            << QStringList{} << QByteArray(R"({"day_start": "14:00"})")
            << QStringList{
                   "night_start 19:00 must be at least 06:00 after day_start (14:00) (change it too)"};
        QTest::newRow("minutes") << QStringList{} << QByteArray(R"({"day_start": "07:61"})")
                                 << QStringList{"day_start 07:61: minutes and seconds go up to 59"};
        // kh 10 alone would move each pH limit away from its default, so there is one reason per
        // limit, giving the old and the new value.
        QTest::newRow("kh alone moves the pH limits")
            << QStringList{} << QByteArray(R"({"kh": 10})")
            << QStringList{
                   "day_ph_min would change from 6.95 pH to 7.00 pH with it, set from kh 10 (change it too)",
                   "day_ph_max would change from 7.05 pH to 7.30 pH with it, set from kh 10 (change it too)",
                   "night_ph_min would change from 7.00 pH to 7.05 pH with it, set from kh 10 (change it "
                   "too)",
                   "night_ph_max would change from 7.10 pH to 7.35 pH with it, set from kh 10 (change it "
                   "too)"};
        // "97=2" first turns on an extra module, so checking the option that excludes it would
        // turn the module off.
        QTest::newRow("an exclusive option")
            << QStringList{"97=2"} << QByteArray(R"({"timer_2_output": true})")
            << QStringList{
                   "extra_module would change from user_module_1 to off with it, unchecked by the option "
                   "it excludes (change it too)"};
        QTest::newRow("a fan mode's setting in another mode")
            << QStringList{} << QByteArray(R"({"fan_speed": 100})")
            << QStringList{"fan_speed is kept only while fan_mode is minimum or cycle"};
    }
    // The copy made before apply() lets the test check that a refusal leaves every setting
    // unchanged, not only those named in the changes.
    void refused()
    {
        QFETCH(QStringList, before);
        QFETCH(QByteArray, changes);
        QFETCH(QStringList, reasons);
        QList<SettingChanges::Change> read;
        QStringList why;
        QVERIFY2(SettingChanges::read(object(changes), &read, &why), qPrintable(why.join(u'\n')));
        SettingsValues values = readWith(before);
        const SettingsValues unchanged = values;
        why = SettingChanges::apply(values, read);
        QCOMPARE(why, reasons);
        QCOMPARE(SettingChanges::stateOf(values), SettingChanges::stateOf(unchanged));
    }

    // Rows that read() itself rejects before any values are involved.
    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("nothing") << QByteArray("{}") << QStringList{"no changes given"};
        QTest::newRow("unknown name") << QByteArray(R"({"dayTemperatureMin": 25})")
                                      << QStringList{"no setting is named \"dayTemperatureMin\""};
        QTest::newRow("too many decimals") << QByteArray(R"({"day_temperature_min": 25.55})")
                                           << QStringList{"day_temperature_min takes at most 1 decimals"};
        QTest::newRow("number as text") << QByteArray(R"({"day_temperature_min": "25"})")
                                        << QStringList{"day_temperature_min must be a number"};
        // 1e300 is valid JSON, yet it gets the same reason as text, so a number too large to hold
        // counts as no number.
        QTest::newRow("huge") << QByteArray(R"({"kh": 1e300})") << QStringList{"kh must be a number"};
        QTest::newRow("time as number")
            << QByteArray(R"({"day_start": 700})") << QStringList{"day_start must be a time HH:MM"};
        QTest::newRow("unknown item")
            << QByteArray(R"({"lcd_mode": "duże znaki zegara"})")
            << QStringList{"lcd_mode must be one of off, large_readings, large_clock, cycle"};
        QTest::newRow("unknown fan mode") << QByteArray(R"({"fan_mode": "CYKL"})")
                                          << QStringList{"fan_mode must be one of synchro, minimum, cycle"};
        QTest::newRow("fan mode button off")
            << QByteArray(R"({"fan_mode_cycle": false})")
            << QStringList{"fan_mode_cycle can only be chosen (true); choose another fan mode with fan_mode"};
        QTest::newRow("box as number")
            << QByteArray(R"({"hqi_lamps": 1})") << QStringList{"hqi_lamps must be true or false"};
        // Both faults are reported, not just the first, and kh comes before nope because
        // QJsonObject iterates its keys in sorted order.
        QTest::newRow("each reason") << QByteArray(R"({"nope": 1, "kh": "x"})")
                                     << QStringList{"kh must be a number", "no setting is named \"nope\""};
    }
    void unreadable()
    {
        QFETCH(QByteArray, changes);
        QFETCH(QStringList, reasons);
        QList<SettingChanges::Change> read;
        QStringList why;
        // read() returns false and fills the reasons; the list of changes is not inspected.
        QVERIFY(!SettingChanges::read(object(changes), &read, &why));
        QCOMPARE(why, reasons);
    }
};

QTEST_GUILESS_MAIN(TestSettingChanges)
#include "tst_settingchanges.moc"
