#include "core/errors.h"
#include "settings/defaults.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"
#include "tests/support/mapeditor.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// "slot=text" pairs into the image.
void put(SettingsImage& image, const QStringList& slots)
{
    for (const QString& s : slots) {
        const qsizetype eq = s.indexOf(u'=');
        image.setSlot(s.left(eq).toInt(), s.mid(eq + 1));
    }
}

SettingsImage zeroImage()
{
    SettingsImage image;
    image.reset(0);
    return image;
}

void fill(SettingsImage& image, const QString& text)
{
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        image.setSlot(i, text);
}

QString controlName(const QString& assignment)
{
    return assignment.left(assignment.indexOf(u'='));
}

QString dayBox(int j, int d)
{
    return QStringLiteral("CheckBox%1").arg(10 + 7 * j + d);
}

// Every general setting at a distinct value, and the slots that holds them.
const QStringList FullEditor = {
    "CurrencyEdit7=1005",  "CurrencyEdit8=1801", "CurrencyEdit9=1302",  "CurrencyEdit10=1503",
    "RxSpinEdit7=695",     "RxSpinEdit8=705",    "RxSpinEdit9=700",     "RxSpinEdit10=899",
    "RxSpinEdit1=255",     "RxSpinEdit2=290",    "RxSpinEdit3=151",     "RxSpinEdit4=499",
    "RxSpinEdit11=250",    "RxSpinEdit5=99",     "RadioButton3=1",      "CurrencyEdit5=1259",
    "CurrencyEdit6=45",    "RxSlider1=255",      "CheckBox1=1",         "RxSpinEdit14=30",
    "RxSpinEdit6=-4",      "CurrencyEdit1=704",  "CurrencyEdit2=2359",  "CurrencyEdit3=106",
    "CurrencyEdit4=1207",  "CurrencyEdit13=8",   "CurrencyEdit14=1009", "RxSpinEdit12=25",
    "CurrencyEdit12=2110", "CurrencyEdit11=911", "CheckBox5=1",         "RadioGroup4=2",
    "CheckBox2=1",         "RadioGroup2=0",      "CheckBox6=1",         "CheckBox7=0",
    "CheckBox8=1",         "CheckBox9=0",        "CheckBox4=1",         "RadioGroup3=1",
    "RxSpinEdit15=59",     "CheckBox3=1",        "RadioGroup1=0",       "CheckBox1018=1",
    "CheckBox1019=0",      "CheckBox1020=1",     "RadioButton1=0",      "RadioButton2=0",
};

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

void TestSettingsCodec::encode_data()
{
    QTest::addColumn<QStringList>("editor");
    QTest::addColumn<QStringList>("slots");

    QTest::newRow("HHMM 07:05") << QStringList{"CurrencyEdit7=705"} << QStringList{"14=7", "15=5"};
    QTest::newRow("HHMM 23:59") << QStringList{"CurrencyEdit1=2359"} << QStringList{"65=23", "66=59"};
    QTest::newRow("HHMM 00:00") << QStringList{"CurrencyEdit2=0"} << QStringList{"67=0", "68=0"};
    QTest::newRow("units+tenths 25.5") << QStringList{"RxSpinEdit1=255"} << QStringList{"30=25", "31=5"};
    QTest::newRow("units+tenths 25.0") << QStringList{"RxSpinEdit1=250"} << QStringList{"30=25", "31=0"};
    QTest::newRow("units+hundredths 7.05") << QStringList{"RxSpinEdit8=705"} << QStringList{"24=7", "25=5"};
    QTest::newRow("units+hundredths 6.95") << QStringList{"RxSpinEdit7=695"} << QStringList{"22=6", "23=95"};
    QTest::newRow("units+hundredths 7.10") << QStringList{"RxSpinEdit10=710"} << QStringList{"28=7", "29=10"};
    QTest::newRow("hundredths 0.53") << QStringList{"RxSpinEdit11=53"} << QStringList{"38=53"};
    QTest::newRow("hundredths 2.50") << QStringList{"RxSpinEdit11=250"} << QStringList{"38=250"};
    QTest::newRow("tenths 2.5") << QStringList{"RxSpinEdit5=25"} << QStringList{"39=25"};
    QTest::newRow("correction 0.0") << QStringList{"RxSpinEdit6=0"} << QStringList{"64=0"};
    QTest::newRow("correction +0.3") << QStringList{"RxSpinEdit6=3"} << QStringList{"64=3"};
    QTest::newRow("correction +0.5") << QStringList{"RxSpinEdit6=5"} << QStringList{"64=5"};
    QTest::newRow("correction -0.1") << QStringList{"RxSpinEdit6=-1"} << QStringList{"64=6"};
    QTest::newRow("correction -0.3") << QStringList{"RxSpinEdit6=-3"} << QStringList{"64=8"};
    QTest::newRow("correction -0.5") << QStringList{"RxSpinEdit6=-5"} << QStringList{"64=10"};
    QTest::newRow("whole") << QStringList{"RxSpinEdit12=25", "RxSpinEdit15=59"}
                           << QStringList{"82=25", "96=59"};
    QTest::newRow("HQI delay without HQI")
        << QStringList{"CheckBox1=0", "RxSpinEdit14=30"} << QStringList{"55=0", "56=30"};
    QTest::newRow("flags") << QStringList{"CheckBox1=1", "CheckBox1018=1", "CheckBox1020=1"}
                           << QStringList{"55=1", "98=1", "99=0", "100=1"};
    QTest::newRow("inverted flags") << QStringList{"CheckBox6=1", "CheckBox9=1"}
                                    << QStringList{"91=0", "92=1", "93=1", "94=0"};
    QTest::newRow("choice third item") << QStringList{"CheckBox2=1", "RadioGroup2=2"} << QStringList{"90=3"};
    QTest::newRow("choice first item") << QStringList{"CheckBox5=1", "RadioGroup4=0"} << QStringList{"89=1"};
    QTest::newRow("choice checked, no item")
        << QStringList{"CheckBox2=1", "RadioGroup2=-1"} << QStringList{"90=0"};
    QTest::newRow("choice unchecked, item")
        << QStringList{"CheckBox5=0", "RadioGroup4=1"} << QStringList{"89=0"};
    QTest::newRow("choices each own slot") << QStringList{"CheckBox3=1",   "RadioGroup1=0", "CheckBox4=1",
                                                          "RadioGroup3=1", "CheckBox5=1",   "RadioGroup4=2"}
                                           << QStringList{"97=1", "95=2", "89=3", "90=0"};
    QTest::newRow("fan SYNCHRO") << QStringList{"RadioButton1=1", "RxSlider1=200", "CurrencyEdit5=1259",
                                                "CurrencyEdit6=30"}
                                 << QStringList{"77=1", "78=0", "79=0", "1=0", "41=0",
                                                "42=0", "43=0", "44=0", "87=0"};
    QTest::newRow("fan MIN") << QStringList{"RadioButton2=1", "RxSlider1=200", "CurrencyEdit5=1259",
                                            "CurrencyEdit6=30"}
                             << QStringList{"77=0", "78=1", "79=0", "1=200", "41=0",
                                            "42=0", "43=0", "44=0", "87=0"};
    QTest::newRow("fan CYKL") << QStringList{"RadioButton3=1", "RxSlider1=128", "CurrencyEdit5=1259",
                                             "CurrencyEdit6=30"}
                              << QStringList{"77=0",  "78=0", "79=1",  "1=0",   "41=12",
                                             "42=59", "43=0", "44=30", "87=128"};
    QTest::newRow("fan none") << QStringList{"RxSlider1=200", "CurrencyEdit5=1259"}
                              << QStringList{"77=0", "78=0", "79=0", "1=0", "41=0", "42=0", "87=0"};
    QTest::newRow("fixed slots") << QStringList{} << QStringList{"3=75",  "45=18", "46=7", "47=0",
                                                                 "48=45", "49=0",  "57=0", "81=50"};
    QTest::newRow("programme Sunday+Saturday")
        << QStringList{"CurrencyEdit15=123400", "CurrencyEdit16=123515", "CheckBox10=1", "CheckBox16=1"}
        << QStringList{"1032=12", "1033=34", "1034=0", "1035=12", "1036=35", "1037=15", "1038=65"};
    QTest::newRow("programme empty") << QStringList{} << QStringList{"1039=0", "1040=0", "1041=0", "1042=0",
                                                                     "1043=0", "1044=0", "1045=0"};
    QTest::newRow("programme every day")
        << QStringList{"CheckBox17=1", "CheckBox18=1", "CheckBox19=1", "CheckBox20=1",
                       "CheckBox21=1", "CheckBox22=1", "CheckBox23=1"}
        << QStringList{"1045=127"};
    QTest::newRow("timer 2 first, Monday to Friday, 00:00:05")
        << QStringList{"CurrencyEdit111=5", "CheckBox347=1", "CheckBox348=1",
                       "CheckBox349=1",     "CheckBox350=1", "CheckBox351=1"}
        << QStringList{"1368=0", "1369=0", "1370=5", "1374=62"};
    QTest::newRow("timer 3 last, odd minutes kept")
        << QStringList{"CurrencyEdit301=235959", "CurrencyEdit302=7099", "CheckBox1017=1"}
        << QStringList{"2033=23", "2034=59", "2035=59", "2036=0", "2037=70", "2038=99", "2039=1"};
}

void TestSettingsCodec::encode()
{
    QFETCH(QStringList, editor);
    QFETCH(QStringList, slots);
    MapEditor e;
    e.apply(editor);
    SettingsImage image;
    fill(image, QStringLiteral("x"));
    EncodeSettings(image, e, 1);
    for (const QString& s : slots) {
        const qsizetype eq = s.indexOf(u'=');
        QCOMPARE(s.left(eq) + u'=' + image.slot(s.left(eq).toInt()), s);
    }
    QVERIFY(e.calls().isEmpty()); // encode only reads
}

void TestSettingsCodec::encodeFullEditor()
{
    MapEditor e;
    e.apply(FullEditor);
    SettingsImage image;
    fill(image, QStringLiteral("x"));
    EncodeSettings(image, e, 1);

    QStringList expected(1032);
    for (int i = 1; i < 1032; ++i)
        expected[i] = QStringLiteral("%1=0").arg(i);
    for (const QString& s : FullImage)
        expected[s.left(s.indexOf(u'=')).toInt()] = s;
    const QRegularExpression plain(QStringLiteral("^(0|[1-9][0-9]*)$"));
    for (int i = 1; i < SettingsImage::SlotCount; ++i) {
        QVERIFY2(plain.match(image.slot(i)).hasMatch(), qPrintable(QString::number(i)));
        if (i < 1032)
            QCOMPARE(QString::number(i) + u'=' + image.slot(i), expected[i]);
        if (isUnused(i))
            QCOMPARE(image.slot(i), QStringLiteral("0"));
    }
}

void TestSettingsCodec::encodeReset_data()
{
    QTest::addColumn<int>("firstReset");
    QTest::addColumn<QString>("slot0");
    QTest::newRow("save keeps slot 0") << 1 << "x";
    QTest::newRow("upload resets slot 0") << 0 << "0";
}

void TestSettingsCodec::encodeReset()
{
    QFETCH(int, firstReset);
    QFETCH(QString, slot0);
    MapEditor e;
    e.apply(FullEditor);
    SettingsImage image;
    fill(image, QStringLiteral("x"));
    EncodeSettings(image, e, firstReset);
    QCOMPARE(image.slot(0), slot0);
    for (int i = 2040; i < SettingsImage::SlotCount; ++i)
        QCOMPARE(image.slot(i), QStringLiteral("0"));

    // Right after start every slot is empty.
    SettingsImage fresh;
    EncodeSettings(fresh, MapEditor(), firstReset);
    QCOMPARE(fresh.slot(0), firstReset == 0 ? QStringLiteral("0") : QString());
    QCOMPARE(fresh.slot(2), QStringLiteral("0"));
    QCOMPARE(fresh.slot(3), QStringLiteral("75"));
}

void TestSettingsCodec::decode_data()
{
    QTest::addColumn<QStringList>("before"); // editor state before the decode
    QTest::addColumn<QStringList>("slots");  // on top of an all-"0" image
    QTest::addColumn<QStringList>("after");

    QTest::newRow("HHMM") << QStringList{} << QStringList{"14=7", "15=5"} << QStringList{"CurrencyEdit7=705"};
    QTest::newRow("leading zeros") << QStringList{} << QStringList{"82=07", "16=08", "17=05"}
                                   << QStringList{"RxSpinEdit12=7", "CurrencyEdit8=805"};
    QTest::newRow("units+tenths") << QStringList{} << QStringList{"30=25", "31=5", "36=49", "37=9"}
                                  << QStringList{"RxSpinEdit1=255", "RxSpinEdit4=499"};
    QTest::newRow("units+hundredths") << QStringList{} << QStringList{"22=6", "23=95", "24=7", "25=5"}
                                      << QStringList{"RxSpinEdit7=695", "RxSpinEdit8=705"};
    QTest::newRow("tenths and hundredths")
        << QStringList{} << QStringList{"38=53", "39=25"} << QStringList{"RxSpinEdit11=53", "RxSpinEdit5=25"};
    QTest::newRow("correction 8") << QStringList{} << QStringList{"64=8"} << QStringList{"RxSpinEdit6=-3"};
    QTest::newRow("correction 3") << QStringList{} << QStringList{"64=3"} << QStringList{"RxSpinEdit6=3"};
    QTest::newRow("correction 10") << QStringList{} << QStringList{"64=10"} << QStringList{"RxSpinEdit6=-5"};
    QTest::newRow("correction -2") << QStringList{} << QStringList{"64=-2"} << QStringList{"RxSpinEdit6=-2"};
    QTest::newRow("flag 1") << QStringList{} << QStringList{"55=1", "98=1"}
                            << QStringList{"CheckBox1=1", "CheckBox1018=1", "CheckBox1019=0"};
    QTest::newRow("flag 01") << QStringList{"CheckBox1=1"} << QStringList{"55=01"}
                             << QStringList{"CheckBox1=0"};
    QTest::newRow("flag space 1") << QStringList{"CheckBox1020=1"} << QStringList{"100= 1"}
                                  << QStringList{"CheckBox1020=0"};
    QTest::newRow("inverted flags") << QStringList{"CheckBox7=1"} << QStringList{"92=1", "93=00", "94=x"}
                                    << QStringList{"CheckBox6=1", "CheckBox7=0", "CheckBox8=0",
                                                   "CheckBox9=0"};
    QTest::newRow("choice 3") << QStringList{} << QStringList{"90=3"}
                              << QStringList{"CheckBox2=1", "RadioGroup2=2"};
    QTest::newRow("choice 0 clears item")
        << QStringList{"CheckBox5=1", "RadioGroup4=1"} << QStringList{"89=0"}
        << QStringList{"CheckBox5=0", "RadioGroup4=-1"};
    QTest::newRow("choice out of range") << QStringList{"CheckBox4=1", "RadioGroup3=0"} << QStringList{"95=4"}
                                         << QStringList{"CheckBox4=0", "RadioGroup3=-1"};
    QTest::newRow("choice 01") << QStringList{} << QStringList{"97=01"}
                               << QStringList{"CheckBox3=0", "RadioGroup1=-1"};
    QTest::newRow("fan none keeps") << QStringList{"RadioButton3=1", "RxSlider1=77", "CurrencyEdit5=100",
                                                   "CurrencyEdit6=200"}
                                    << QStringList{"1=5", "87=6", "41=1", "42=1"}
                                    << QStringList{"RadioButton1=0",    "RadioButton2=0",
                                                   "RadioButton3=1",    "RxSlider1=77",
                                                   "CurrencyEdit5=100", "CurrencyEdit6=200"};
    QTest::newRow("fan SYNCHRO keeps slider")
        << QStringList{"RadioButton3=1", "RxSlider1=77", "CurrencyEdit5=100"}
        << QStringList{"77=1", "1=5", "87=6", "41=1"}
        << QStringList{"RadioButton1=1", "RadioButton2=0", "RadioButton3=0", "RxSlider1=77",
                       "CurrencyEdit5=100"};
    QTest::newRow("fan MIN") << QStringList{"RadioButton1=1", "RxSlider1=77", "CurrencyEdit5=100"}
                             << QStringList{"78=1", "1=200", "87=6", "41=1"}
                             << QStringList{"RadioButton1=0", "RadioButton2=1", "RadioButton3=0",
                                            "RxSlider1=200", "CurrencyEdit5=100"};
    QTest::newRow("fan CYKL") << QStringList{"RadioButton1=1", "RxSlider1=77"}
                              << QStringList{"79=1", "1=5", "87=128", "41=12", "42=59", "43=0", "44=30"}
                              << QStringList{"RadioButton1=0", "RadioButton2=0",     "RadioButton3=1",
                                             "RxSlider1=128",  "CurrencyEdit5=1259", "CurrencyEdit6=30"};
    QTest::newRow("fan several, later wins")
        << QStringList{} << QStringList{"77=1", "78=1", "1=5", "87=128"}
        << QStringList{"RadioButton1=0", "RadioButton2=1", "RadioButton3=0", "RxSlider1=5"};
    QTest::newRow("programme times") << QStringList{"CurrencyEdit16=5"}
                                     << QStringList{"1032=12", "1033=34", "1034=0"}
                                     << QStringList{"CurrencyEdit15=123400", "CurrencyEdit16=0"};
    QTest::newRow("programme odd minutes") << QStringList{} << QStringList{"2036=0", "2037=70", "2038=99"}
                                           << QStringList{"CurrencyEdit302=7099"};
    QTest::newRow("programme huge hour clamps to int")
        << QStringList{} << QStringList{"1032=999999"} << QStringList{"CurrencyEdit15=2147483647"};

    const auto mask = [](int j, const QString& text, const QString& days) {
        QStringList after;
        for (int d = 0; d < 7; ++d)
            after << dayBox(j, d) + u'=' + days[d];
        QTest::addRow("mask %s", qPrintable(text))
            << QStringList{dayBox(j, 0) + u"=1", dayBox(j, 6) + u"=1"}
            << QStringList{QStringLiteral("%1=%2").arg(1032 + 7 * j + 6).arg(text)} << after;
    };
    mask(0, "127", "1111111");
    mask(0, "1", "0000001");
    mask(0, "65", "1000001");
    mask(1, "62", "0111110");
    mask(47, "0", "0000000");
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
    MapEditor e;
    e.apply(before);
    DecodeSettings(image, e);
    for (const QString& a : after)
        QCOMPARE(e.state(controlName(a)), a);
}

void TestSettingsCodec::decodeFullImage()
{
    SettingsImage image = zeroImage();
    put(image, FullImage);
    MapEditor e;
    DecodeSettings(image, e);
    for (const QString& a : FullEditor)
        QCOMPARE(e.state(controlName(a)), a);
}

void TestSettingsCodec::decodeStopsAtBadSlot_data()
{
    QTest::addColumn<QStringList>("slots"); // on top of an all-"0" image
    QTest::addColumn<QString>("bad");       // the text the error names
    QTest::addColumn<QStringList>("set");   // controls set before the bad slot
    QTest::addColumn<QStringList>("untouched");

    QTest::newRow("decimal point") << QStringList{"65=7", "30=25.5"} << "25.5"
                                   << QStringList{"CurrencyEdit1", "CheckBox2", "RadioGroup2"}
                                   << QStringList{"RxSpinEdit1", "RxSpinEdit2", "RadioButton1",
                                                  "CurrencyEdit15"};
    QTest::newRow("trailing space") << QStringList{"31=5 "} << "5 " << QStringList{"CurrencyEdit11"}
                                    << QStringList{"RxSpinEdit1", "RxSpinEdit5"};
    QTest::newRow("cycle time after fan buttons")
        << QStringList{"79=1", "42=x"} << "x" << QStringList{"RadioButton3", "RadioButton1"}
        << QStringList{"CurrencyEdit5", "CurrencyEdit6", "RxSpinEdit7"};
    QTest::newRow("programme time") << QStringList{"1040=-"} << "-"
                                    << QStringList{"CheckBox1020", "CurrencyEdit15", "CheckBox16"}
                                    << QStringList{"CurrencyEdit17", "CheckBox17", "CurrencyEdit19"};
    QTest::newRow("programme mask") << QStringList{"1045=1e2"} << "1e2"
                                    << QStringList{"CurrencyEdit17", "CurrencyEdit18"}
                                    << QStringList{"CheckBox17", "CheckBox23", "CurrencyEdit19"};
}

void TestSettingsCodec::decodeStopsAtBadSlot()
{
    QFETCH(QStringList, slots);
    QFETCH(QString, bad);
    QFETCH(QStringList, set);
    QFETCH(QStringList, untouched);
    SettingsImage image = zeroImage();
    put(image, slots);
    MapEditor e;
    try {
        DecodeSettings(image, e);
        QFAIL("no conversion error");
    } catch (const ConversionError& err) {
        QCOMPARE(err.text(), QStringLiteral("'%1' is not a valid integer value").arg(bad));
    }
    const QStringList called = e.calledControls();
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
    MapEditor e;
    DecodeSettings(image, e);

    // One line per step; step 6 runs the tests of slots 78 and 79.
    // clang-format off
    QStringList expected = {
        "CurrencyEdit1", "CurrencyEdit2", "CurrencyEdit7", "CurrencyEdit8", "CurrencyEdit9", "CurrencyEdit10",
        "CheckBox1", "RxSpinEdit14",
        "CurrencyEdit11", "CurrencyEdit12",
        "CheckBox2", "RadioGroup2",
        "RxSpinEdit1", "RxSpinEdit2", "RxSpinEdit3", "RxSpinEdit4", "RxSpinEdit5", "RxSpinEdit6",
        "RadioButton2", "RadioButton1", "RadioButton3", "RxSlider1",
        "RadioButton3", "RadioButton1", "RadioButton2", "CurrencyEdit5", "CurrencyEdit6", "RxSlider1",
        "RxSpinEdit7", "RxSpinEdit8", "RxSpinEdit9", "RxSpinEdit10", "RxSpinEdit11",
        "CurrencyEdit3", "CurrencyEdit4", "CurrencyEdit13", "CurrencyEdit14",
        "RxSpinEdit12",
        "CheckBox3", "RadioGroup1", "CheckBox4", "RadioGroup3", "CheckBox5", "RadioGroup4",
        "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9",
        "RxSpinEdit15",
        "CheckBox1018", "CheckBox1019", "CheckBox1020",
    };
    // clang-format on
    for (int j = 0; j < 144; ++j) {
        expected << QStringLiteral("CurrencyEdit%1").arg(15 + 2 * j)
                 << QStringLiteral("CurrencyEdit%1").arg(16 + 2 * j);
        for (int d = 0; d < 7; ++d)
            expected << dayBox(j, d);
    }
    QCOMPARE(e.calledControls(), expected);
    QCOMPARE(e.calls().value(18), QStringLiteral("RadioButton2=1"));
    QCOMPARE(e.calls().value(22), QStringLiteral("RadioButton3=1"));
}

void TestSettingsCodec::roundTripProgrammes()
{
    MapEditor e;
    QStringList programmes;
    for (int j = 0; j < 144; ++j) {
        const int on = (j % 24) * 10000 + (j % 60) * 100 + (59 - j % 60);
        programmes << QStringLiteral("CurrencyEdit%1=%2").arg(15 + 2 * j).arg(on)
                   << QStringLiteral("CurrencyEdit%1=%2").arg(16 + 2 * j).arg(235959 - j);
        for (int d = 0; d < 7; ++d)
            programmes << dayBox(j, d) + QStringLiteral("=%1").arg((j >> d) & 1);
    }
    e.apply(programmes);
    SettingsImage image;
    EncodeSettings(image, e, 0);
    MapEditor back;
    DecodeSettings(image, back);
    for (const QString& p : programmes)
        QCOMPARE(back.state(controlName(p)), p);
}

void TestSettingsCodec::defaultImage()
{
    SettingsImage image;
    fill(image, QStringLiteral("x"));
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
    MapEditor e;
    e.apply({"RadioButton3=1", "RxSlider1=77", "CurrencyEdit5=1259", "CurrencyEdit6=30", "CheckBox3=1",
             "CurrencyEdit15=5", "CheckBox16=1"});
    DecodeSettings(image, e);
    const QStringList after = {
        "CurrencyEdit7=1000",
        "CurrencyEdit8=1800",
        "CurrencyEdit9=1300",
        "CurrencyEdit10=1500",
        "RxSpinEdit7=695",
        "RxSpinEdit8=705",
        "RxSpinEdit9=700",
        "RxSpinEdit10=710",
        "RxSpinEdit1=250",
        "RxSpinEdit2=290",
        "RxSpinEdit3=250",
        "RxSpinEdit4=270",
        "RxSpinEdit11=20",
        "RxSpinEdit5=25",
        "RxSpinEdit14=1",
        "CurrencyEdit1=700",
        "CurrencyEdit2=1900",
        "RadioButton1=1",
        "RadioButton2=0",
        "RadioButton3=0",
        "CurrencyEdit12=2100",
        "CurrencyEdit11=900",
        "RxSpinEdit15=15",
        "RxSpinEdit6=0",
        "CheckBox1=0",
        "CheckBox3=0",
        "RadioGroup1=-1",
        "CheckBox6=1",
        "CheckBox7=1",
        "CheckBox8=1",
        "CheckBox9=1",
        "CheckBox1018=0",
        "RxSpinEdit12=0",
        "CurrencyEdit15=0",
        "CheckBox16=0",
        // not read in SYNCHRO mode
        "RxSlider1=77",
        "CurrencyEdit5=1259",
        "CurrencyEdit6=30",
    };
    for (const QString& a : after)
        QCOMPARE(e.state(controlName(a)), a);
}

QTEST_GUILESS_MAIN(TestSettingsCodec)
#include "tst_settingscodec.moc"
