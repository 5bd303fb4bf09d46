/*
 * Runs the settings command-line tool as a child process against files written into a temporary
 * folder, and checks its stdout, stderr and exit code. Each fixture is the default image with
 * "slot=text" changes applied, written through writeSettingsFile. The show rows look for single
 * lines anywhere in the output, while the diff and check rows compare the whole output in order.
 * In these rows an empty report exits 0 and a non-empty one exits 1. Bad input must exit 2 with
 * nothing on stdout and one line on stderr.
 */
#include "settings/defaults.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "tests/support/hostilefiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The default Result, with exitCode -1, stands for a run that did not finish normally, so any
// exit-code comparison against it fails.
struct Result
{
    int exitCode = -1;
    QStringList out;
    QString err;
};

Result runTool(const QStringList& args)
{
    QProcess p;
    // The tool's path comes from a macro defined outside this file.
    p.start(QStringLiteral(KELVOR_SETTINGS_TOOL), args);
    // A run that takes longer than 20 seconds or ends abnormally returns the default Result, so
    // the test fails instead of waiting forever.
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    Result r;
    r.exitCode = p.exitCode();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // SkipEmptyParts drops the empty piece after the last newline. An empty stdout therefore gives
    // an empty list, which is what diff and check rows expect when there is nothing to report.
    r.out = out.split(u'\n', Qt::SkipEmptyParts);
    // stderr is kept whole so badInput can count its newlines.
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// "slot=text" changes applied to the default image.
using Changes = QStringList;

SettingsImage defaultsWith(const Changes& changes)
{
    SettingsImage image;
    fillDefaultImage(image);
    for (const QString& c : changes) {
        // Splits at the first '=', so any later '=' stays part of the slot text.
        const qsizetype eq = c.indexOf(u'=');
        image.setSlot(c.left(eq).toInt(), c.mid(eq + 1));
    }
    return image;
}

} // namespace

class TestSettingsTool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every fixture lands in the shared m_dir. A name used again, such as a.kvr, overwrites the
    // earlier file.
    QString fixture(const QString& name, const Changes& changes)
    {
        QString path = m_dir.filePath(name);
        writeSettingsFile(path, defaultsWith(changes), {});
        return path;
    }

private Q_SLOTS:
    void showNamesEveryKindOfSetting_data();
    void showNamesEveryKindOfSetting();
    void showLeavesOutUnusedRowsUnlessAll();
    void showJson();
    void diff_data();
    void diff();
    void check_data();
    void check();
    void badInput_data();
    void badInput();
    void diffOfAnImageAsSent_data();
    void diffOfAnImageAsSent();
    void refusesWhatIsNoSettingsFile_data();
    void refusesWhatIsNoSettingsFile();
};

void TestSettingsTool::showNamesEveryKindOfSetting_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QString>("line");
    QTest::newRow("hour of the day") << Changes{} << "3. Pory doby / Poczatek dnia: 07:00";
    QTest::newRow("units and tenths") << Changes{} << "5. Temperatura / Temp. dzień Tmax: 29.0 °C";
    // Slot 22 holds the units and slot 23 the hundredths, so 6 and 5 are shown as 6.05.
    QTest::newRow("units and hundredths")
        << Changes{"22=6", "23=5"} << "6. PH wody / PH dzień PHmin: 6.05 pH";
    QTest::newRow("hundredths") << Changes{} << "6. PH wody / Alarm PH: 0.20 pH";
    QTest::newRow("whole") << Changes{"56=12"} << "4. Oswietlenie / Opóźnienie: 12 min";
    QTest::newRow("flag") << Changes{"55=1"} << "4. Oswietlenie / Lampy HQI: tak";
    QTest::newRow("inverted flag") << Changes{"92=1"}
                                   << "7. Ustawienia / Pozostałe opcje, Dźwięk klawiszy: nie";
    QTest::newRow("choice") << Changes{"90=2"} << "4. Oswietlenie / Pioruny nocą: rzdkie";
    QTest::newRow("choice off") << Changes{"95=0"} << "7. Ustawienia / Tryb LCD: nie";
    QTest::newRow("negative correction") << Changes{"64=8"} << "5. Temperatura / Korekta: -0.3 °C";
    // Slot 77 set to 0 clears the default fan mode, and 79 = 1 chooses the mode shown as CYKL. The
    // next row expects slots 41 and 42 in the same image to show as 02:30.
    QTest::newRow("fan mode") << Changes{"77=0", "79=1", "41=2", "42=30"}
                              << "5. Temperatura / Tryb pracy wiatraka: CYKL";
    QTest::newRow("fan cycle") << Changes{"77=0", "79=1", "41=2", "42=30"}
                               << "5. Temperatura / Tryb pracy wiatraka, Praca: 02:30";
    QTest::newRow("fan speed") << Changes{"77=0", "78=1", "1=128"}
                               << "5. Temperatura / Tryb pracy wiatraka, Obroty wiatraka: 128";
    QTest::newRow("dedicated output") << Changes{"99=1"} << "9. Timer 2 / Wyjscie dedykowane: tak";
    // Programme 49 is timer 2's first row: on 07:30:00, off 08:00:15, Monday and Saturday.
    QTest::newRow("timer row") << Changes{"1368=7", "1369=30", "1371=8", "1373=15", "1374=33"}
                               << "9. Timer 2 / 1: 07:30:00 - 08:00:15 Pn So";
}

void TestSettingsTool::showNamesEveryKindOfSetting()
{
    QFETCH(Changes, changes);
    QFETCH(QString, line);
    // contains checks only that the line appears, not where it appears in the output.
    const Result r = runTool({QStringLiteral("show"), fixture(QStringLiteral("a.kvr"), changes)});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(line), qPrintable(r.out.join(u'\n')));
}

void TestSettingsTool::showLeavesOutUnusedRowsUnlessAll()
{
    // 1032 = 6 puts timer 1's first row in use. Without --all, timer 1 shows two lines and timer 3
    // shows one.
    const QString path = fixture(QStringLiteral("rows.kvr"), {"1032=6"});
    const Result some = runTool({QStringLiteral("show"), path});
    QCOMPARE(some.exitCode, 0);
    QCOMPARE(some.out.filter(QStringLiteral("Timer 1 / ")).size(), 2); // the dedicated output and row 1
    QVERIFY(some.out.contains(QStringLiteral("8. Timer 1 / 1: 06:00:00 - 00:00:00")));
    QVERIFY(some.out.filter(QStringLiteral("Timer 3 / ")).size() == 1);
    const Result all = runTool({QStringLiteral("show"), QStringLiteral("--all"), path});
    // With --all, timer 3 shows 49 lines, and its rows are numbered up to 48.
    QCOMPARE(all.out.filter(QStringLiteral("10. Timer 3 / ")).size(), 49);
    QVERIFY(all.out.contains(QStringLiteral("10. Timer 3 / 48: 00:00:00 - 00:00:00")));
    // The fan speed belongs to other fan modes: not in a SYNCHRO image.
    QVERIFY(some.out.filter(QStringLiteral("Obroty wiatraka")).isEmpty());
}

void TestSettingsTool::showJson()
{
    // In JSON, each settings entry carries section, label, value and a stable key. Only programme
    // rows in use are listed, here the one that slots 1032 and 1038 fill.
    const Result r = runTool({QStringLiteral("show"), QStringLiteral("--json"),
                              fixture(QStringLiteral("j.kvr"), {"1032=6", "1038=65"})});
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out.join(u'\n').toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject first = o.value(u"settings").toArray().at(0).toObject();
    QCOMPARE(first.value(u"section").toString(), QStringLiteral("3. Pory doby"));
    QCOMPARE(first.value(u"label").toString(), QStringLiteral("Poczatek dnia"));
    QCOMPARE(first.value(u"value").toString(), QStringLiteral("07:00"));
    QCOMPARE(first.value(u"key").toString(), QStringLiteral("day_start"));
    // Every line by its stable name: the fan mode once, as one choice.
    QStringList keys;
    for (const QJsonValue& line : o.value(u"settings").toArray())
        keys << line.toObject().value(u"key").toString();
    QVERIFY(keys.contains(QStringLiteral("day_temperature_min")));
    QCOMPARE(keys.count(QStringLiteral("fan_mode")), 1);
    // No line may lack its key.
    QVERIFY(!keys.contains(QString()));
    const QJsonArray rows = o.value(u"programmes").toArray();
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    QCOMPARE(row.value(u"timer").toInt(), 1);
    QCOMPARE(row.value(u"row").toInt(), 1);
    QCOMPARE(row.value(u"on").toString(), QStringLiteral("06:00:00"));
    QCOMPARE(row.value(u"days").toArray(), QJsonArray({QStringLiteral("Nd"), QStringLiteral("So")}));
}

void TestSettingsTool::diff_data()
{
    QTest::addColumn<Changes>("a");
    QTest::addColumn<Changes>("b");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("equal") << Changes{} << Changes{} << QStringList{};
    // Slot 2 is read by no setting here, so changing it gives no line. diff compares settings as
    // decoded, not raw slots.
    QTest::newRow("equal apart from an unused slot") << Changes{} << Changes{"2=9"} << QStringList{};
    QTest::newRow("one setting") << Changes{} << Changes{"39=30"}
                                 << QStringList{"5. Temperatura / Alarm: 2.5 °C -> 3.0 °C"};
    QTest::newRow("pair and flag") << Changes{"14=11"} << Changes{"55=1"}
                                   << QStringList{"4. Oswietlenie / Oswietlenie A od: 11:00 -> 10:00",
                                                  "4. Oswietlenie / Lampy HQI: nie -> tak"};
    // A line that exists on only one side is shown with "-" on the side that lacks it, as the fan
    // speed is when only the second file's mode uses it.
    QTest::newRow("fan mode brings its settings")
        << Changes{} << Changes{"77=0", "78=1", "1=99"}
        << QStringList{"5. Temperatura / Tryb pracy wiatraka: SYNCHRO -> Obroty MIN.",
                       "5. Temperatura / Tryb pracy wiatraka, Obroty wiatraka: - -> 99"};
    QTest::newRow("timer row") << Changes{"2039=1"} << Changes{"2039=2"}
                               << QStringList{
                                      "10. Timer 3 / 48: 00:00:00 - 00:00:00 So -> 00:00:00 - 00:00:00 Pt"};
}

void TestSettingsTool::diff()
{
    QFETCH(Changes, a);
    QFETCH(Changes, b);
    QFETCH(QStringList, lines);
    const Result r = runTool(
        {QStringLiteral("diff"), fixture(QStringLiteral("a.kvr"), a), fixture(QStringLiteral("b.kvr"), b)});
    // The whole stdout is compared in order. The exit code tells equal files (0) from files that
    // differ (1), and stderr stays empty.
    QCOMPARE(r.out, lines);
    QCOMPARE(r.exitCode, lines.isEmpty() ? 0 : 1);
    QVERIFY(r.err.isEmpty());
}

// What loading the file into a new window changes, and why; nothing for what it keeps.
void TestSettingsTool::check_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("defaults pass") << Changes{} << QStringList{};
    QTest::newRow("below the range") << Changes{"56=0"}
                                     << QStringList{
                                            "4. Oswietlenie / Opóźnienie: 0 -> 1 min (outside 1..30)"};
    QTest::newRow("above the range")
        << Changes{"28=9", "29=50"}
        << QStringList{"6. PH wody / PH noc PHmax: 9.50 -> 8.99 pH (outside 4.10..8.99)"};
    QTest::newRow("correction below")
        << Changes{"64=11"} << QStringList{"5. Temperatura / Korekta: -0.6 -> -0.5 °C (outside -0.5..0.5)"};
    QTest::newRow("minutes of 60")
        << Changes{"66=75"}
        << QStringList{"3. Pory doby / Poczatek dnia: 07:75 -> 07:59 (minutes of 60 or more)"};
    QTest::newRow("hour past the day")
        << Changes{"14=24", "16=25"}
        << QStringList{"4. Oswietlenie / Oswietlenie A od: 24:00 -> 23:59 (outside 00:00..23:59)",
                       "4. Oswietlenie / Oswietlenie A do: 25:00 -> 23:59 (outside 00:00..23:59)"};
    QTest::newRow("cycle seconds")
        << Changes{"77=0", "79=1", "44=61"}
        << QStringList{
               "5. Temperatura / Tryb pracy wiatraka, Przerwa: 00:61 -> 00:59 (seconds of 60 or more)"};
    // The window holds no temperature pair in order when the program sets it.
    QTest::newRow("temperature pair out of order is kept") << Changes{"30=28", "32=27"} << QStringList{};
    QTest::newRow("night too soon")
        << Changes{"67=12"}
        << QStringList{
               "3. Pory doby / Poczatek nocy: 12:00 -> 13:00 (at least 06:00 after Poczatek dnia 07:00)"};
    QTest::newRow("programme seconds")
        << Changes{"1034=60"}
        << QStringList{"8. Timer 1 / 1 od: 00:00:60 -> 00:00:59 (seconds of 60 or more)"};
    QTest::newRow("programme hour")
        << Changes{"1042=24"}
        << QStringList{"8. Timer 1 / 2 do: 24:00:00 -> 23:59:59 (outside 00:00:00..23:59:59)"};
    QTest::newRow("KH sets the pH limits")
        << Changes{"82=10"}
        << QStringList{"6. PH wody / PH dzień PHmin: 6.95 -> 7.00 pH (set from TWW (KH) wody 10)",
                       "6. PH wody / PH dzień PHmax: 7.05 -> 7.30 pH (set from TWW (KH) wody 10)",
                       "6. PH wody / PH noc PHmin: 7.00 -> 7.05 pH (set from TWW (KH) wody 10)",
                       "6. PH wody / PH noc PHmax: 7.10 -> 7.35 pH (set from TWW (KH) wody 10)"};
    QTest::newRow("exclusive options")
        << Changes{"97=2", "99=1"}
        << QStringList{
               "7. Ustawienia / Modul dodatkowy: moduł użytkownika 1 -> nie (unchecked by 9. Timer 2 / "
               "Wyjscie dedykowane)"};
    QTest::newRow("no fan mode") << Changes{"77=0"}
                                 << QStringList{"5. Temperatura / Tryb pracy wiatraka: - -> SYNCHRO (the "
                                                "file chooses no mode; a new window's stays)"};
}

void TestSettingsTool::check()
{
    QFETCH(Changes, changes);
    QFETCH(QStringList, lines);
    const Result r = runTool({QStringLiteral("check"), fixture(QStringLiteral("c.kvr"), changes)});
    QCOMPARE(r.out, lines);
    // check uses the same exit codes as diff: 0 with no lines, 1 with any.
    QCOMPARE(r.exitCode, lines.isEmpty() ? 0 : 1);
}

void TestSettingsTool::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("content"); // written to bad.kvr first when not empty
    QTest::addColumn<QString>("message");
    QByteArray valid;
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        valid += "0\r\n";
    QByteArray letters = valid;
    letters.replace(13 * 3, 1, "x"); // slot 14, the light A hour
    QByteArray binary = valid;
    binary[10] = '\0';
    QTest::newRow("missing file") << QStringList{"show", "missing.kvr"} << QByteArray() << "File not found";
    QTest::newRow("folder") << QStringList{"check", "."} << QByteArray() << "is a folder";
    QTest::newRow("too few lines") << QStringList{"show", "bad.kvr"} << QByteArray("1\r\n2\r\n") << "2 lines";
    // A single space is written because empty content means no file is written at all. The single
    // line it makes gives the "1 lines" message.
    QTest::newRow("empty file") << QStringList{"diff", "bad.kvr", "bad.kvr"} << QByteArray(" ") << "1 lines";
    QTest::newRow("binary") << QStringList{"check", "bad.kvr"} << binary << "binary data";
    QTest::newRow("not a number") << QStringList{"show", "bad.kvr"} << letters << "not a number: 'x'";
    QTest::newRow("one file for diff") << QStringList{"diff", "bad.kvr"} << valid << "two settings files";
    QTest::newRow("unknown command") << QStringList{"print", "bad.kvr"} << valid << "unknown command";
}

void TestSettingsTool::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // The missing-file and folder rows depend on nothing being written for them.
    if (!content.isEmpty()) {
        QFile f(m_dir.filePath(QStringLiteral("bad.kvr")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // File arguments are moved into m_dir, and "." becomes m_dir itself, so the folder row points
    // at a real folder.
    for (QString& a : args) {
        if (a.endsWith(u".kvr") || a == u".")
            a = m_dir.filePath(a);
    }
    const Result r = runTool(args);
    // Each refusal exits 2 with stdout empty and exactly one newline on stderr.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
}

// An image as the upload filled it with leading zeros, kept so by earlier versions as an
// upload's history entry, is the same settings as the file the window saves; any other file
// of three-digit lines is taken as it is, where "001" is no checked box.
void TestSettingsTool::diffOfAnImageAsSent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asSaved");
    // Rows 685 to 688 differ only in the file name: a kept upload, with or without a "-2" suffix,
    // is read as the window saves; other names are read as written.
    QTest::newRow("kept upload") << "2026-03-01_14-05-09_upload.kvr" << true;
    QTest::newRow("kept upload, second of its second") << "2026-03-01_14-05-09_upload-2.kvr" << true;
    QTest::newRow("a file of another name") << "sent.kvr" << false;
    QTest::newRow("kept download") << "2026-03-01_14-05-09_download.kvr" << false;
}

void TestSettingsTool::diffOfAnImageAsSent()
{
    QFETCH(QString, name);
    QFETCH(bool, asSaved);
    const SettingsImage image = defaultsWith({"55=1", "90=2"});
    const QString saved = fixture(QStringLiteral("saved.kvr"), {"55=1", "90=2"});
    const QString sent = m_dir.filePath(name);
    QFile f(sent);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Writes slots 1 to LineCount, one per line, each padded to three digits: for example "1"
    // becomes "001". Slot 0 is not written.
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        f.write(image.slot(i).rightJustified(3, u'0').toLatin1() + "\r\n");
    f.close();

    const Result r = runTool({QStringLiteral("diff"), sent, saved});
    // A name read as saved gives no diff lines and exit 0. Any other name differs from the saved
    // file, so it exits 1.
    QCOMPARE(r.out.isEmpty(), asSaved);
    QCOMPARE(r.exitCode, asSaved ? 0 : 1);
    const Result shown = runTool({QStringLiteral("show"), QStringLiteral("--all"), sent});
    const QString yes = asSaved ? QStringLiteral("tak") : QStringLiteral("nie");
    QVERIFY2(shown.out.contains(QStringLiteral("7. Ustawienia / Pozostałe opcje, Sterowanie IR: ") + yes),
             qPrintable(shown.out.join(u'\n')));
    // Slot 55 was set to 1. Only the as-saved reading shows it checked; otherwise "001" leaves the
    // box unchecked.
    QVERIFY(shown.out.contains(QStringLiteral("4. Oswietlenie / Lampy HQI: ") + yes));
}

// Every command refuses at once, in one line naming the file and what is wrong with it,
// and reads no more than a settings file holds.
void TestSettingsTool::refusesWhatIsNoSettingsFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // One row per hostile kind. A folder gets a fixed message, and every other kind gets the
    // message HostileFiles gives for settings files.
    for (const HostileFiles::Row& row : HostileFiles::Rows) {
        QTest::newRow(row.name) << int(row.kind)
                                << (row.kind == HostileFiles::Folder
                                        ? QStringLiteral("is a folder, not a settings file")
                                        : HostileFiles::settingsFileError(row.kind));
    }
}

void TestSettingsTool::refusesWhatIsNoSettingsFile()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    // A folder of its own for each row keeps the hostile file apart from the fixtures in m_dir.
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.kvr"));
    QVERIFY(HostileFiles::make(kind, bad));
    const QString good = fixture(QStringLiteral("good.kvr"), {});
    // diff gets the good file first, so the refusal must come from the second file and not stop at
    // the first.
    for (const QStringList& args :
         {QStringList{"show", bad}, QStringList{"check", bad}, QStringList{"diff", good, bad}}) {
        const Result r = runTool(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        // stderr must be exactly one line: the program name, the path, and the message.
        QCOMPARE(r.err, QStringLiteral("kelvor-settings: %1: %2\n").arg(bad, message));
    }
}

QTEST_GUILESS_MAIN(TestSettingsTool)
#include "tst_settingstool.moc"
