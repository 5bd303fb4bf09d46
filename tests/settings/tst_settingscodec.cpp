/*
 * Tests EncodeSettings and DecodeSettings, which move settings between a RecordingValues editor,
 * whose values are named like tempDayMin or on.3, and a SettingsImage of numbered text slots.
 * Encode tests first fill every slot with "x", so any slot the encoder leaves alone shows up, then
 * compare the listed slots. Decode tests start from an all-"0" image and compare the editor's
 * state afterwards. RecordingValues also records which names were set and in what order, so tests
 * can check that encode only reads, that decode visits settings in a fixed order, and how far it
 * gets before a ConversionError.
 */
#include "core/errors.h"
#include "settings/defaults.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"
#include "tests/support/recordingvalues.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// "slot=text" pairs into the image.
void put(SettingsImage& image, const QStringList& slots)
{
    // The text goes into the slot unchanged, so malformed text such as "25.5" reaches the decoder
    // as it is.
    for (const QString& s : slots) {
        const qsizetype eq = s.indexOf(u'=');
        image.setSlot(s.left(eq).toInt(), s.mid(eq + 1));
    }
}

SettingsImage zeroImage()
{
    // This is the base of every decode row, which the row tables describe as an all-"0" image.
    SettingsImage image;
    image.reset(0);
    return image;
}

void fill(SettingsImage& image, const QString& text)
{
    // Writes every slot from 0 to SlotCount - 1; with "x", a slot that an encode does not write
    // still reads "x".
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        image.setSlot(i, text);
}

QString nameOf(const QString& assignment)
{
    return assignment.left(assignment.indexOf(u'='));
}

QString dayBox(int j, int d)
{
    // Gives the name of programme j's box for day d; the rows also write these names directly as
    // day.j.d.
    return RecordingValues::dayName(j, d);
}

// Every general setting at a distinct value, and the slots that holds them.
const QStringList FullEditor = {
    "lightAOn=1005",      "lightAOff=1801",      "lightBOn=1302",       "lightBOff=1503",
    "phDayMin=695",       "phDayMax=705",        "phNightMin=700",      "phNightMax=899",
    "tempDayMin=255",     "tempDayMax=290",      "tempNightMin=151",    "tempNightMax=499",
    "phAlarm=250",        "tempAlarm=99",        "fanCycle=1",          "fanWork=1259",
    "fanPause=45",        "fanSpeed=255",        "hqiLamps=1",          "hqiDelay=30",
    "tempCorrection=-4",  "dayStart=704",        "nightStart=2359",     "pumpDayWork=106",
    "pumpDayPause=1207",  "pumpNightWork=8",     "pumpNightPause=1009", "kh=25",
    "ledDusk=2110",       "ledDawn=911",         "screenSaver=1",       "screenSaver.item=2",
    "nightThunder=1",     "nightThunder.item=0", "irControl=1",         "keySound=0",
    "temperatureProbe=1", "phProbe=0",           "lcdMode=1",           "lcdMode.item=1",
    "alarmSleep=59",      "extraModule=1",       "extraModule.item=0",  "timer1Output=1",
    "timer2Output=0",     "timer3Output=1",      "fanSynchro=0",        "fanMinimum=0",
};

// Expected slots after encoding FullEditor, and the image that decodes back to it. lightAOn 1005
// gives 14=10 and 15=5, tempCorrection -4 gives 64=9, and, with fanCycle on, fanWork 1259 gives
// 41=12 and 42=59.
const QStringList FullImage = {
    "1=0",   "3=75",  "14=10", "15=5",  "16=18",  "17=1",  "18=13", "19=2",   "20=15", "21=3",  "22=6",
    "23=95", "24=7",  "25=5",  "26=7",  "27=0",   "28=8",  "29=99", "30=25",  "31=5",  "32=29", "33=0",
    "34=15", "35=1",  "36=49", "37=9",  "38=250", "39=99", "41=12", "42=59",  "43=0",  "44=45", "45=18",
    "46=7",  "47=0",  "48=45", "49=0",  "55=1",   "56=30", "57=0",  "64=9",   "65=7",  "66=4",  "67=23",
    "68=59", "69=1",  "70=6",  "71=12", "72=7",   "73=0",  "74=8",  "75=10",  "76=9",  "77=0",  "78=0",
    "79=1",  "81=50", "82=25", "83=21", "84=10",  "85=9",  "86=11", "87=255", "89=3",  "90=1",  "91=0",
    "92=1",  "93=0",  "94=1",  "95=2",  "96=59",  "97=1",  "98=1",  "99=0",   "100=1",
};

// Slots no setting uses; they hold "0" after every encode.
bool isUnused(int slot)
{
    // Slots 101 to 1031 lie between the general settings and the first programme at 1032; from
    // 2040 on they lie past the last programme, which ends at 2039 (1032 + 144 × 7 = 2040).
    return slot == 2 || (slot >= 4 && slot <= 13) || slot == 40 || (slot >= 50 && slot <= 54) ||
           (slot >= 58 && slot <= 63) || slot == 80 || slot == 88 || (slot >= 101 && slot <= 1031) ||
           slot >= 2040;
}

} // namespace

class TestSettingsCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encode_data();
    void encode();
    void encodeFullEditor();
    void encodeReset_data();
    void encodeReset();
    void decode_data();
    void decode();
    void decodeFullImage();
    void decodeStopsAtBadSlot_data();
    void decodeStopsAtBadSlot();
    void decodeOrder();
    void roundTripProgrammes();
    void defaultImage();
    void defaultsDecode();
};

// Each row sets a few editor values and lists the slots they must give; unlisted slots are not
// checked.
void TestSettingsCodec::encode_data()
{
    QTest::addColumn<QStringList>("editor");
    QTest::addColumn<QStringList>("slots");

    // Times are HHMM integers split into an hour slot and a minute slot: 705 gives 7 and 5.
    QTest::newRow("HHMM 07:05") << QStringList{"lightAOn=705"} << QStringList{"14=7", "15=5"};
    QTest::newRow("HHMM 23:59") << QStringList{"dayStart=2359"} << QStringList{"65=23", "66=59"};
    QTest::newRow("HHMM 00:00") << QStringList{"nightStart=0"} << QStringList{"67=0", "68=0"};
    // Values in tenths split into units and a tenths digit (255 gives 25 and 5); values in
    // hundredths split the same way (695 gives 6 and 95).
    QTest::newRow("units+tenths 25.5") << QStringList{"tempDayMin=255"} << QStringList{"30=25", "31=5"};
    QTest::newRow("units+tenths 25.0") << QStringList{"tempDayMin=250"} << QStringList{"30=25", "31=0"};
    QTest::newRow("units+hundredths 7.05") << QStringList{"phDayMax=705"} << QStringList{"24=7", "25=5"};
    QTest::newRow("units+hundredths 6.95") << QStringList{"phDayMin=695"} << QStringList{"22=6", "23=95"};
    QTest::newRow("units+hundredths 7.10") << QStringList{"phNightMax=710"} << QStringList{"28=7", "29=10"};
    // The alarm values keep their scaled integer in one slot: 250 stays 250.
    QTest::newRow("hundredths 0.53") << QStringList{"phAlarm=53"} << QStringList{"38=53"};
    QTest::newRow("hundredths 2.50") << QStringList{"phAlarm=250"} << QStringList{"38=250"};
    QTest::newRow("tenths 2.5") << QStringList{"tempAlarm=25"} << QStringList{"39=25"};
    // A correction is stored as itself when it is not negative and as 5 plus its size when
    // negative: -1 gives 6 and -5 gives 10, so 0..5 and 6..10 never overlap.
    QTest::newRow("correction 0.0") << QStringList{"tempCorrection=0"} << QStringList{"64=0"};
    QTest::newRow("correction +0.3") << QStringList{"tempCorrection=3"} << QStringList{"64=3"};
    QTest::newRow("correction +0.5") << QStringList{"tempCorrection=5"} << QStringList{"64=5"};
    QTest::newRow("correction -0.1") << QStringList{"tempCorrection=-1"} << QStringList{"64=6"};
    QTest::newRow("correction -0.3") << QStringList{"tempCorrection=-3"} << QStringList{"64=8"};
    QTest::newRow("correction -0.5") << QStringList{"tempCorrection=-5"} << QStringList{"64=10"};
    QTest::newRow("whole") << QStringList{"kh=25", "alarmSleep=59"} << QStringList{"82=25", "96=59"};
    QTest::newRow("HQI delay without HQI")
        << QStringList{"hqiLamps=0", "hqiDelay=30"} << QStringList{"55=0", "56=30"};
    // A flag writes 1 when set and 0 otherwise; timer2Output is not set here and gives 0.
    QTest::newRow("flags") << QStringList{"hqiLamps=1", "timer1Output=1", "timer3Output=1"}
                           << QStringList{"55=1", "98=1", "99=0", "100=1"};
    // Slots 91 to 94 are inverted: irControl set gives 91=0, and keySound left unset gives 92=1.
    QTest::newRow("inverted flags") << QStringList{"irControl=1", "phProbe=1"}
                                    << QStringList{"91=0", "92=1", "93=1", "94=0"};
    // A choice slot holds item + 1 when it is checked with an item chosen, so item 2 gives 3; it
    // holds 0 when unchecked or when no item (-1) is chosen.
    QTest::newRow("choice third item")
        << QStringList{"nightThunder=1", "nightThunder.item=2"} << QStringList{"90=3"};
    QTest::newRow("choice first item")
        << QStringList{"screenSaver=1", "screenSaver.item=0"} << QStringList{"89=1"};
    QTest::newRow("choice checked, no item")
        << QStringList{"nightThunder=1", "nightThunder.item=-1"} << QStringList{"90=0"};
    QTest::newRow("choice unchecked, item")
        << QStringList{"screenSaver=0", "screenSaver.item=1"} << QStringList{"89=0"};
    // Each choice writes only its own slot: nightThunder is untouched here and gives 90=0.
    QTest::newRow("choices each own slot")
        << QStringList{"extraModule=1",  "extraModule.item=0", "lcdMode=1",
                       "lcdMode.item=1", "screenSaver=1",      "screenSaver.item=2"}
        << QStringList{"97=1", "95=2", "89=3", "90=0"};
    // Only the chosen fan mode's settings reach the image and the rest are written as 0. Minimum
    // puts the speed in slot 1; cycle puts work and pause as HHMM times into 41 to 44 and the
    // speed in 87.
    QTest::newRow("fan SYNCHRO") << QStringList{"fanSynchro=1", "fanSpeed=200", "fanWork=1259", "fanPause=30"}
                                 << QStringList{"77=1", "78=0", "79=0", "1=0", "41=0",
                                                "42=0", "43=0", "44=0", "87=0"};
    QTest::newRow("fan MIN") << QStringList{"fanMinimum=1", "fanSpeed=200", "fanWork=1259", "fanPause=30"}
                             << QStringList{"77=0", "78=1", "79=0", "1=200", "41=0",
                                            "42=0", "43=0", "44=0", "87=0"};
    QTest::newRow("fan CYKL") << QStringList{"fanCycle=1", "fanSpeed=128", "fanWork=1259", "fanPause=30"}
                              << QStringList{"77=0",  "78=0", "79=1",  "1=0",   "41=12",
                                             "42=59", "43=0", "44=30", "87=128"};
    QTest::newRow("fan none") << QStringList{"fanSpeed=200", "fanWork=1259"}
                              << QStringList{"77=0", "78=0", "79=0", "1=0", "41=0", "42=0", "87=0"};
    // These slots get the same fixed values even when the editor holds nothing.
    QTest::newRow("fixed slots") << QStringList{} << QStringList{"3=75",  "45=18", "46=7", "47=0",
                                                                 "48=45", "49=0",  "57=0", "81=50"};
    // Programme j takes seven slots from 1032 + 7j: on hour, minute and second, off hour, minute
    // and second, then a day mask where day d adds 2 to the power 6 - d, so day 0 adds 64 and day
    // 6 adds 1, 65 in all.
    QTest::newRow("programme Sunday+Saturday")
        << QStringList{"on.0=123400", "off.0=123515", "day.0.0=1", "day.0.6=1"}
        << QStringList{"1032=12", "1033=34", "1034=0", "1035=12", "1036=35", "1037=15", "1038=65"};
    QTest::newRow("programme empty") << QStringList{} << QStringList{"1039=0", "1040=0", "1041=0", "1042=0",
                                                                     "1043=0", "1044=0", "1045=0"};
    QTest::newRow("programme every day") << QStringList{"day.1.0=1", "day.1.1=1", "day.1.2=1", "day.1.3=1",
                                                        "day.1.4=1", "day.1.5=1", "day.1.6=1"}
                                         << QStringList{"1045=127"};
    // Programme 48 starts at 1032 + 7 × 48 = 1368; days 1 to 5 give 32 + 16 + 8 + 4 + 2 = 62.
    QTest::newRow("timer 2 first, Monday to Friday, 00:00:05")
        << QStringList{"on.48=5", "day.48.1=1", "day.48.2=1", "day.48.3=1", "day.48.4=1", "day.48.5=1"}
        << QStringList{"1368=0", "1369=0", "1370=5", "1374=62"};
    // Programme 143 ends at slot 2039; off 7099 splits into 0, 70 and 99 as it stands.
    QTest::newRow("timer 3 last, odd minutes kept")
        << QStringList{"on.143=235959", "off.143=7099", "day.143.6=1"}
        << QStringList{"2033=23", "2034=59", "2035=59", "2036=0", "2037=70", "2038=99", "2039=1"};
}

void TestSettingsCodec::encode()
{
    QFETCH(QStringList, editor);
    QFETCH(QStringList, slots);
    RecordingValues e;
    e.apply(editor);
    SettingsImage image;
    fill(image, QStringLiteral("x"));
    EncodeSettings(image, e, 1);
    for (const QString& s : slots) {
        const qsizetype eq = s.indexOf(u'=');
        // Compares whole "slot=text" strings, so a failure message shows which slot differs.
        QCOMPARE(s.left(eq) + u'=' + image.slot(s.left(eq).toInt()), s);
    }
    // The record is empty after apply(), so any entry here would come from the encoder setting an
    // editor value.
    QVERIFY(e.calls().isEmpty()); // encode only reads
}

void TestSettingsCodec::encodeFullEditor()
{
    RecordingValues e;
    e.apply(FullEditor);
    SettingsImage image;
    fill(image, QStringLiteral("x"));
    EncodeSettings(image, e, 1);

    // Index 0 stays empty because slot 0 is checked in encodeReset instead.
    QStringList expected(1032);
    for (int i = 1; i < 1032; ++i)
        expected[i] = QStringLiteral("%1=0").arg(i);
    for (const QString& s : FullImage)
        expected[s.left(s.indexOf(u'=')).toInt()] = s;
    const QRegularExpression plain(QStringLiteral("^(0|[1-9][0-9]*)$"));
    for (int i = 1; i < SettingsImage::SlotCount; ++i) {
        // Every slot from 1 on, programmes included, must be a plain non-negative integer without
        // leading zeros or stray text.
        QVERIFY2(plain.match(image.slot(i)).hasMatch(), qPrintable(QString::number(i)));
        if (i < 1032)
            QCOMPARE(QString::number(i) + u'=' + image.slot(i), expected[i]);
        if (isUnused(i))
            QCOMPARE(image.slot(i), QStringLiteral("0"));
    }
}

void TestSettingsCodec::encodeReset_data()
{
    // The third argument of EncodeSettings decides slot 0: 1 leaves it as it was and 0 writes "0".
    QTest::addColumn<int>("firstReset");
    QTest::addColumn<QString>("slot0");
    QTest::newRow("save keeps slot 0") << 1 << "x";
    QTest::newRow("upload resets slot 0") << 0 << "0";
}

void TestSettingsCodec::encodeReset()
{
    QFETCH(int, firstReset);
    QFETCH(QString, slot0);
    RecordingValues e;
    e.apply(FullEditor);
    SettingsImage image;
    fill(image, QStringLiteral("x"));
    EncodeSettings(image, e, firstReset);
    QCOMPARE(image.slot(0), slot0);
    // Slots from 2040 to the end are written as "0" in both rows.
    for (int i = 2040; i < SettingsImage::SlotCount; ++i)
        QCOMPARE(image.slot(i), QStringLiteral("0"));

    // Right after start every slot is empty.
    SettingsImage fresh;
    EncodeSettings(fresh, RecordingValues(), firstReset);
    // In a fresh image slot 0 stays an empty string unless it is reset, while slots 2 and 3 are
    // written in both rows.
    QCOMPARE(fresh.slot(0), firstReset == 0 ? QStringLiteral("0") : QString());
    QCOMPARE(fresh.slot(2), QStringLiteral("0"));
    QCOMPARE(fresh.slot(3), QStringLiteral("75"));
}

// Each row starts the editor from before, decodes an all-"0" image with slots laid over it, and
// checks only the names in after.
void TestSettingsCodec::decode_data()
{
    QTest::addColumn<QStringList>("before"); // editor state before the decode
    QTest::addColumn<QStringList>("slots");  // on top of an all-"0" image
    QTest::addColumn<QStringList>("after");

    QTest::newRow("HHMM") << QStringList{} << QStringList{"14=7", "15=5"} << QStringList{"lightAOn=705"};
    // Leading zeros still parse: "07" gives kh 7, and "08" with "05" give 805.
    QTest::newRow("leading zeros") << QStringList{} << QStringList{"82=07", "16=08", "17=05"}
                                   << QStringList{"kh=7", "lightAOff=805"};
    QTest::newRow("units+tenths") << QStringList{} << QStringList{"30=25", "31=5", "36=49", "37=9"}
                                  << QStringList{"tempDayMin=255", "tempNightMax=499"};
    QTest::newRow("units+hundredths") << QStringList{} << QStringList{"22=6", "23=95", "24=7", "25=5"}
                                      << QStringList{"phDayMin=695", "phDayMax=705"};
    QTest::newRow("tenths and hundredths")
        << QStringList{} << QStringList{"38=53", "39=25"} << QStringList{"phAlarm=53", "tempAlarm=25"};
    // Decoding undoes the correction mapping: 8 gives -3 and 10 gives -5, 3 stays 3, and a
    // negative -2 passes through unchanged.
    QTest::newRow("correction 8") << QStringList{} << QStringList{"64=8"} << QStringList{"tempCorrection=-3"};
    QTest::newRow("correction 3") << QStringList{} << QStringList{"64=3"} << QStringList{"tempCorrection=3"};
    QTest::newRow("correction 10") << QStringList{} << QStringList{"64=10"}
                                   << QStringList{"tempCorrection=-5"};
    QTest::newRow("correction -2") << QStringList{} << QStringList{"64=-2"}
                                   << QStringList{"tempCorrection=-2"};
    QTest::newRow("flag 1") << QStringList{} << QStringList{"55=1", "98=1"}
                            << QStringList{"hqiLamps=1", "timer1Output=1", "timer2Output=0"};
    // A flag is set only by the exact text "1": "01" and " 1" clear it, even when it was set
    // before.
    QTest::newRow("flag 01") << QStringList{"hqiLamps=1"} << QStringList{"55=01"}
                             << QStringList{"hqiLamps=0"};
    QTest::newRow("flag space 1") << QStringList{"timer3Output=1"} << QStringList{"100= 1"}
                                  << QStringList{"timer3Output=0"};
    // Inverted slots turn their setting on only at exactly "0", so "00" and "x" turn it off; these
    // slots are matched as text, which is why "x" raises no error.
    QTest::newRow("inverted flags") << QStringList{"keySound=1"} << QStringList{"92=1", "93=00", "94=x"}
                                    << QStringList{"irControl=1", "keySound=0", "temperatureProbe=0",
                                                   "phProbe=0"};
    QTest::newRow("choice 3") << QStringList{} << QStringList{"90=3"}
                              << QStringList{"nightThunder=1", "nightThunder.item=2"};
    // A choice slot of 0 unchecks the choice and clears the item to -1; 4, past the items, and
    // "01" do the same.
    QTest::newRow("choice 0 clears item")
        << QStringList{"screenSaver=1", "screenSaver.item=1"} << QStringList{"89=0"}
        << QStringList{"screenSaver=0", "screenSaver.item=-1"};
    QTest::newRow("choice out of range") << QStringList{"lcdMode=1", "lcdMode.item=0"} << QStringList{"95=4"}
                                         << QStringList{"lcdMode=0", "lcdMode.item=-1"};
    QTest::newRow("choice 01") << QStringList{} << QStringList{"97=01"}
                               << QStringList{"extraModule=0", "extraModule.item=-1"};
    // When no fan button slot is 1, every fan setting keeps the editor's value and slots 1, 87, 41
    // and 42 are ignored.
    QTest::newRow("fan none keeps") << QStringList{"fanCycle=1", "fanSpeed=77", "fanWork=100", "fanPause=200"}
                                    << QStringList{"1=5", "87=6", "41=1", "42=1"}
                                    << QStringList{"fanSynchro=0", "fanMinimum=0", "fanCycle=1",
                                                   "fanSpeed=77",  "fanWork=100",  "fanPause=200"};
    // In synchro only the buttons change; speed and work keep their old values.
    QTest::newRow("fan SYNCHRO keeps slider")
        << QStringList{"fanCycle=1", "fanSpeed=77", "fanWork=100"}
        << QStringList{"77=1", "1=5", "87=6", "41=1"}
        << QStringList{"fanSynchro=1", "fanMinimum=0", "fanCycle=0", "fanSpeed=77", "fanWork=100"};
    // In minimum mode the speed comes from slot 1, not slot 87.
    QTest::newRow("fan MIN") << QStringList{"fanSynchro=1", "fanSpeed=77", "fanWork=100"}
                             << QStringList{"78=1", "1=200", "87=6", "41=1"}
                             << QStringList{"fanSynchro=0", "fanMinimum=1", "fanCycle=0", "fanSpeed=200",
                                            "fanWork=100"};
    // In cycle mode the speed comes from slot 87, and work and pause come from their time slots:
    // 12 and 59 give 1259.
    QTest::newRow("fan CYKL") << QStringList{"fanSynchro=1", "fanSpeed=77"}
                              << QStringList{"79=1", "1=5", "87=128", "41=12", "42=59", "43=0", "44=30"}
                              << QStringList{"fanSynchro=0", "fanMinimum=0", "fanCycle=1",
                                             "fanSpeed=128", "fanWork=1259", "fanPause=30"};
    // With slots 77 and 78 both 1, minimum wins, with speed 5 from slot 1.
    QTest::newRow("fan several, later wins")
        << QStringList{} << QStringList{"77=1", "78=1", "1=5", "87=128"}
        << QStringList{"fanSynchro=0", "fanMinimum=1", "fanCycle=0", "fanSpeed=5"};
    // Programme times come back as HHMMSS (12, 34, 0 give 123400); off.0 was 5 and its zero slots
    // set it to 0.
    QTest::newRow("programme times") << QStringList{"off.0=5"} << QStringList{"1032=12", "1033=34", "1034=0"}
                                     << QStringList{"on.0=123400", "off.0=0"};
    QTest::newRow("programme odd minutes")
        << QStringList{} << QStringList{"2036=0", "2037=70", "2038=99"} << QStringList{"off.143=7099"};
    // Hour 999999 times 10000 overflows int, and the result is clamped to 2147483647 rather than
    // wrapped.
    QTest::newRow("programme huge hour clamps to int")
        << QStringList{} << QStringList{"1032=999999"} << QStringList{"on.0=2147483647"};

    // Each mask row checks one programme's mask slot, 1032 + 7j + 6, starting from days 0 and 6
    // set so that a change on any day can be seen; days[d] is the expected box for day d.
    const auto mask = [](int j, const QString& text, const QString& days) {
        QStringList after;
        for (int d = 0; d < 7; ++d)
            after << dayBox(j, d) + u'=' + days[d];
        QTest::addRow("mask %s", qPrintable(text))
            << QStringList{dayBox(j, 0) + u"=1", dayBox(j, 6) + u"=1"}
            << QStringList{QStringLiteral("%1=%2").arg(1032 + 7 * j + 6).arg(text)} << after;
    };
    mask(0, "127", "1111111");
    // Mask 1 is day 6 alone, so bit 0 stands for the last day.
    mask(0, "1", "0000001");
    mask(0, "65", "1000001");
    mask(1, "62", "0111110");
    mask(47, "0", "0000000");
    // Values outside 0..127 decode too: 200 gives days 0 to 5 and -1 gives none.
    mask(96, "200", "1111110");
    mask(143, "-1", "0000000");
}

void TestSettingsCodec::decode()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, slots);
    QFETCH(QStringList, after);
    SettingsImage image = zeroImage();
    put(image, slots);
    RecordingValues e;
    e.apply(before);
    DecodeSettings(image, e);
    for (const QString& a : after)
        QCOMPARE(e.state(nameOf(a)), a);
}

// The reverse of encodeFullEditor: FullImage on a zero image must give back every FullEditor
// value, choice items and fan buttons included.
void TestSettingsCodec::decodeFullImage()
{
    SettingsImage image = zeroImage();
    put(image, FullImage);
    RecordingValues e;
    DecodeSettings(image, e);
    for (const QString& a : FullEditor)
        QCOMPARE(e.state(nameOf(a)), a);
}

// A slot that is not an integer makes decode throw. set holds names reached before the bad slot
// and untouched holds names that must not be reached, which pins where in the order each slot is
// read.
void TestSettingsCodec::decodeStopsAtBadSlot_data()
{
    QTest::addColumn<QStringList>("slots"); // on top of an all-"0" image
    QTest::addColumn<QString>("bad");       // the text the error names
    QTest::addColumn<QStringList>("set");   // controls set before the bad slot
    QTest::addColumn<QStringList>("untouched");

    // dayStart and nightThunder are decoded before the temperatures, and 25.5 in slot 30 stops
    // decoding before tempDayMin is set.
    QTest::newRow("decimal point") << QStringList{"65=7", "30=25.5"} << "25.5"
                                   << QStringList{"dayStart", "nightThunder", "nightThunder.item"}
                                   << QStringList{"tempDayMin", "tempDayMax", "fanSynchro", "on.0"};
    // "5 " is refused, though flag slots take stray text without error; slot 31 is tempDayMin's
    // tenths, so ledDawn is set and tempDayMin is not.
    QTest::newRow("trailing space") << QStringList{"31=5 "} << "5 " << QStringList{"ledDawn"}
                                    << QStringList{"tempDayMin", "tempAlarm"};
    // With slot 79 at 1 the cycle test reads slot 42, so x there stops decoding after the buttons
    // but before fanWork.
    QTest::newRow("cycle time after fan buttons")
        << QStringList{"79=1", "42=x"} << "x" << QStringList{"fanCycle", "fanSynchro"}
        << QStringList{"fanWork", "fanPause", "phDayMin"};
    // 1040 (1032 + 7) is the first slot of programme 1: programme 0 is done and programme 1 is not
    // begun.
    QTest::newRow("programme time") << QStringList{"1040=-"} << "-"
                                    << QStringList{"timer3Output", "on.0", "day.0.6"}
                                    << QStringList{"on.1", "day.1.0", "on.2"};
    // 1e2 in programme 1's mask slot: its times are set but none of its day boxes, so the mask is
    // parsed before any box is set.
    QTest::newRow("programme mask") << QStringList{"1045=1e2"} << "1e2" << QStringList{"on.1", "off.1"}
                                    << QStringList{"day.1.0", "day.1.6", "on.2"};
}

void TestSettingsCodec::decodeStopsAtBadSlot()
{
    QFETCH(QStringList, slots);
    QFETCH(QString, bad);
    QFETCH(QStringList, set);
    QFETCH(QStringList, untouched);
    SettingsImage image = zeroImage();
    put(image, slots);
    RecordingValues e;
    try {
        DecodeSettings(image, e);
        QFAIL("no conversion error");
    } catch (const ConversionError& err) {
        QCOMPARE(err.text(), QStringLiteral("'%1' is not a valid integer value").arg(bad));
    }
    // calledNames() records every name set before the throw, which shows how far decoding went.
    const QStringList called = e.calledNames();
    for (const QString& c : set)
        QVERIFY2(called.contains(c), qPrintable(c));
    for (const QString& c : untouched)
        QVERIFY2(!called.contains(c), qPrintable(c));
}

void TestSettingsCodec::decodeOrder()
{
    // Slots 78 and 79 both "1", so both fan tests that read further slots run.
    SettingsImage image = zeroImage();
    put(image, {"78=1", "79=1"});
    RecordingValues e;
    DecodeSettings(image, e);

    // One line per step; step 6 runs the tests of slots 78 and 79.
    // clang-format off
    QStringList expected = {
        "dayStart", "nightStart", "lightAOn", "lightAOff", "lightBOn", "lightBOff",
        "hqiLamps", "hqiDelay",
        "ledDawn", "ledDusk",
        "nightThunder", "nightThunder.item",
        "tempDayMin", "tempDayMax", "tempNightMin", "tempNightMax", "tempAlarm", "tempCorrection",
        "fanMinimum", "fanSynchro", "fanCycle", "fanSpeed",
        "fanCycle", "fanSynchro", "fanMinimum", "fanWork", "fanPause", "fanSpeed",
        "phDayMin", "phDayMax", "phNightMin", "phNightMax", "phAlarm",
        "pumpDayWork", "pumpDayPause", "pumpNightWork", "pumpNightPause",
        "kh",
        "extraModule", "extraModule.item", "lcdMode", "lcdMode.item", "screenSaver", "screenSaver.item",
        "irControl", "keySound", "temperatureProbe", "phProbe",
        "alarmSleep",
        "timer1Output", "timer2Output", "timer3Output",
    };
    // clang-format on
    for (int j = 0; j < 144; ++j) {
        // After the general settings, each of the 144 programmes is read in turn: on, off, then
        // its seven day boxes.
        expected << QStringLiteral("on.%1").arg(j) << QStringLiteral("off.%1").arg(j);
        for (int d = 0; d < 7; ++d)
            expected << dayBox(j, d);
    }
    QCOMPARE(e.calledNames(), expected);
    // Counting the list, index 18 is the first fanMinimum and index 22 the second fanCycle;
    // calls() carries values too, so this checks that both were read from their slots as 1.
    QCOMPARE(e.calls().value(18), QStringLiteral("fanMinimum=1"));
    QCOMPARE(e.calls().value(22), QStringLiteral("fanCycle=1"));
}

void TestSettingsCodec::roundTripProgrammes()
{
    RecordingValues e;
    QStringList programmes;
    for (int j = 0; j < 144; ++j) {
        // Every programme gets distinct values: for j = 5, on is 50554 and off is 235954, and day
        // d is bit d of j, so the 144 programmes cover many masks. Encoding and then decoding must
        // give each value back.
        const int on = (j % 24) * 10000 + (j % 60) * 100 + (59 - j % 60);
        programmes << QStringLiteral("on.%1=%2").arg(j).arg(on)
                   << QStringLiteral("off.%1=%2").arg(j).arg(235959 - j);
        for (int d = 0; d < 7; ++d)
            programmes << dayBox(j, d) + QStringLiteral("=%1").arg((j >> d) & 1);
    }
    e.apply(programmes);
    SettingsImage image;
    EncodeSettings(image, e, 0);
    RecordingValues back;
    DecodeSettings(image, back);
    for (const QString& p : programmes)
        QCOMPARE(back.state(nameOf(p)), p);
}

void TestSettingsCodec::defaultImage()
{
    SettingsImage image;
    fill(image, QStringLiteral("x"));
    // The x fill shows that fillDefaultImage leaves slot 0 as it was and writes every other slot,
    // with 0 unless the slot is listed below.
    fillDefaultImage(image);
    const QStringList defaults = {
        "3=75",  "14=10", "15=0", "16=18", "17=0",  "18=13", "19=0",  "20=15", "21=0",  "22=6", "23=95",
        "24=7",  "25=5",  "26=7", "27=0",  "28=7",  "29=10", "30=25", "31=0",  "32=29", "33=0", "34=25",
        "35=0",  "36=27", "37=0", "38=20", "39=25", "45=18", "46=7",  "48=45", "56=1",  "65=7", "66=0",
        "67=19", "68=0",  "77=1", "81=50", "83=21", "84=0",  "85=9",  "86=0",  "96=15",
    };
    QStringList expected(SettingsImage::SlotCount);
    for (int i = 1; i < SettingsImage::SlotCount; ++i)
        expected[i] = QStringLiteral("%1=0").arg(i);
    for (const QString& s : defaults)
        expected[s.left(s.indexOf(u'=')).toInt()] = s;
    QCOMPARE(image.slot(0), QStringLiteral("x"));
    for (int i = 1; i < SettingsImage::SlotCount; ++i)
        QCOMPARE(QString::number(i) + u'=' + image.slot(i), expected[i]);
}

void TestSettingsCodec::defaultsDecode()
{
    SettingsImage image;
    fillDefaultImage(image);
    // The editor starts away from the defaults, so each checked value shows that it came from the
    // image: slot 77 at 1 selects synchro and clears fanCycle, and extraModule, on.0 and day.0.6
    // return to 0.
    RecordingValues e;
    e.apply(
        {"fanCycle=1", "fanSpeed=77", "fanWork=1259", "fanPause=30", "extraModule=1", "on.0=5", "day.0.6=1"});
    DecodeSettings(image, e);
    const QStringList after = {
        "lightAOn=1000",
        "lightAOff=1800",
        "lightBOn=1300",
        "lightBOff=1500",
        "phDayMin=695",
        "phDayMax=705",
        "phNightMin=700",
        "phNightMax=710",
        "tempDayMin=250",
        "tempDayMax=290",
        "tempNightMin=250",
        "tempNightMax=270",
        "phAlarm=20",
        "tempAlarm=25",
        "hqiDelay=1",
        "dayStart=700",
        "nightStart=1900",
        "fanSynchro=1",
        "fanMinimum=0",
        "fanCycle=0",
        "ledDusk=2100",
        "ledDawn=900",
        "alarmSleep=15",
        "tempCorrection=0",
        "hqiLamps=0",
        "extraModule=0",
        "extraModule.item=-1",
        "irControl=1",
        "keySound=1",
        "temperatureProbe=1",
        "phProbe=1",
        "timer1Output=0",
        "kh=0",
        "on.0=0",
        "day.0.6=0",
        // not read in SYNCHRO mode
        "fanSpeed=77",
        "fanWork=1259",
        "fanPause=30",
    };
    for (const QString& a : after)
        QCOMPARE(e.state(nameOf(a)), a);
}

QTEST_GUILESS_MAIN(TestSettingsCodec)
#include "tst_settingscodec.moc"
