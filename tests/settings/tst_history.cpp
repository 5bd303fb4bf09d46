/*
 * Checks SettingsHistory, which keeps copies of settings images as files in a folder, named by
 * time and operation, one file for each upload, download or close that changes something. Each
 * test builds images from the default image with slot 14 changed, so images differ, and passes
 * explicit times from at(), so file names are predictable. keep() returns the written path, or an
 * empty string when it skipped the image, and entries() lists what is kept, newest first. Ports
 * map to subfolder keys through controllerKey(), and hostile files from the test support check
 * that listing counts only what it can read.
 */
#include "core/errors.h"
#include "settings/defaults.h"
#include "settings/history.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "tests/support/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts from the default image so every other slot holds a valid value, then overwrites one slot;
// two images built with the same slot but different text differ in exactly that slot.
SettingsImage imageWith(int slot, const QString& text)
{
    SettingsImage image;
    fillDefaultImage(image);
    image.setSlot(slot, text);
    return image;
}

// A fixed base time plus an offset in seconds, so a test controls the time part of each file name:
// at(9) gives a name whose time reads 14-05-09.
QDateTime at(int second)
{
    return QDateTime(QDate(2026, 3, 1), QTime(14, 5, 0)).addSecs(second);
}

// Reads the kept file back and compares line i with slot i + 1, so slot 0 of the image is never
// compared; a file whose line count differs from SettingsFile::LineCount fails at once.
bool sameSlots(const QString& path, const SettingsImage& image)
{
    const QStringList lines = readSettingsLines(path, {});
    if (lines.size() != SettingsFile::LineCount)
        return false;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i) != image.slot(i + 1))
            return false;
    }
    return true;
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsNamedByTimeAndOperation();
    void skipsAnImageEqualToTheNewest();
    void limitDropsTheOldestNeverTheNewest();
    void failureLeavesTheKeptFiles();
    void defaultFolderFollowsXdgDataHome();
    void newestThatIsNoImagePassedOver_data();
    void newestThatIsNoImagePassedOver();
    void impossibleTimeIsNoImage_data();
    void impossibleTimeIsNoImage();
    void controllerKeyFromPort_data();
    void controllerKeyFromPort();
    void eachControllerKeptApart();
};

// The history folder lies two levels below the temporary folder and does not exist yet, so keep()
// must create it. A second at-close image in the same second gets a -2 suffix instead of
// overwriting the first one.
void TestHistory::keepsNamedByTimeAndOperation()
{
    QTemporaryDir dir;
    SettingsHistory history(dir.filePath(QStringLiteral("h/sub")));
    const SettingsImage sent = imageWith(14, QStringLiteral("11"));
    const QString path = history.keep(sent, SettingsHistory::Operation::Upload, at(9));
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("2026-03-01_14-05-09_upload.kvr"));
    QVERIFY(sameSlots(path, sent));
    // Same second, other image: a second file, listed as newer.
    const QString second =
        history.keep(imageWith(14, QStringLiteral("12")), SettingsHistory::Operation::AtClose, at(9));
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("2026-03-01_14-05-09_at-close.kvr"));
    const QString third =
        history.keep(imageWith(14, QStringLiteral("13")), SettingsHistory::Operation::AtClose, at(9));
    QCOMPARE(QFileInfo(third).fileName(), QStringLiteral("2026-03-01_14-05-09_at-close-2.kvr"));
    // All three files share one time, yet the third keep is listed first and the upload last, so
    // order within a second follows the order of keeping, as the suffix shows.
    const auto entries = history.entries();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).path, third);
    QCOMPARE(entries.at(2).operation, SettingsHistory::Operation::Upload);
    QCOMPARE(entries.at(2).time, at(9));
}

// Four keeps give three files: the second keep of a is skipped because its content equals the
// newest, even though its operation differs from the upload that wrote it.
void TestHistory::skipsAnImageEqualToTheNewest()
{
    QTemporaryDir dir;
    SettingsHistory history(dir.path());
    const SettingsImage a = imageWith(14, QStringLiteral("11"));
    const SettingsImage b = imageWith(14, QStringLiteral("12"));
    QVERIFY(!history.keep(a, SettingsHistory::Operation::Upload, at(0)).isEmpty());
    QVERIFY(history.keep(a, SettingsHistory::Operation::Download, at(1)).isEmpty());
    QVERIFY(!history.keep(b, SettingsHistory::Operation::Upload, at(2)).isEmpty());
    // Equal to an older one but not to the newest: kept again.
    QVERIFY(!history.keep(a, SettingsHistory::Operation::Download, at(3)).isEmpty());
    QCOMPARE(history.entries().size(), 3);
}

// With a limit of three and five keeps at seconds 0 to 4, the files of seconds 0 and 1 are deleted
// and those of seconds 4, 3 and 2 remain in that order. A file of another kind in the folder must
// survive the pruning.
void TestHistory::limitDropsTheOldestNeverTheNewest()
{
    QTemporaryDir dir;
    QVERIFY(QFile(dir.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly));
    SettingsHistory history(dir.path(), 3);
    QStringList kept;
    for (int i = 0; i < 5; ++i)
        kept.append(
            history.keep(imageWith(14, QString::number(i)), SettingsHistory::Operation::Upload, at(i)));
    const auto entries = history.entries();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).path, kept.at(4));
    QCOMPARE(entries.at(2).path, kept.at(2));
    QVERIFY(!QFile::exists(kept.at(0)));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("notes.txt")))); // not one of ours

    SettingsHistory one(dir.path(), 0); // a limit below one still keeps the newest
    const QString newest =
        one.keep(imageWith(14, QStringLiteral("9")), SettingsHistory::Operation::Upload, at(9));
    // This history shares the folder with the three files left above, so a limit of zero prunes
    // all of them and leaves only the new image.
    QCOMPARE(one.entries().size(), 1);
    QCOMPARE(one.entries().at(0).path, newest);
}

// A plain file named file stands where a parent folder of the history folder is needed, so the
// folder cannot be created; keep() must throw FileError, not return an empty path, which would
// mean a skipped image, and nothing must be listed.
void TestHistory::failureLeavesTheKeptFiles()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsHistory history(dir.filePath(QStringLiteral("file/history")));
    QVERIFY_THROWS_EXCEPTION(FileError, history.keep(imageWith(14, QStringLiteral("1")),
                                                     SettingsHistory::Operation::Upload, at(0)));
    QVERIFY(history.entries().isEmpty());
}

// defaultFolder() reads XDG_DATA_HOME when called, so the variable is set first; the variable
// stays set for the rest of the test run.
void TestHistory::defaultFolderFollowsXdgDataHome()
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    QCOMPARE(SettingsHistory::defaultFolder(), dir.path() + QStringLiteral("/kelvor/history"));
}

// A name like the newest image's on what is no image: listing and keeping pass it over
// at once (an upload or download keeps right after), and only a regular file is listed.
void TestHistory::newestThatIsNoImagePassedOver_data()
{
    // Each row is one kind of hostile file from the test support; the test below treats only
    // HugeSparse as a regular file.
    HostileFiles::addRows();
}

// The hostile entry is named five seconds after the first image, so by name alone it would be the
// newest. When it is listed, keep() compares a with it, finds no match and keeps a again, which
// gives four entries at the end instead of two.
void TestHistory::newestThatIsNoImagePassedOver()
{
    QFETCH(int, kind);
    QTemporaryDir dir;
    SettingsHistory history(dir.path());
    const SettingsImage a = imageWith(14, QStringLiteral("11"));
    const QString first = history.keep(a, SettingsHistory::Operation::Upload, at(0));
    QVERIFY(HostileFiles::make(kind, dir.filePath(QStringLiteral("2026-03-01_14-05-05_download.kvr"))));
    const bool regular = kind == HostileFiles::HugeSparse;

    auto entries = history.entries();
    QCOMPARE(entries.size(), regular ? 2 : 1);
    QCOMPARE(entries.last().path, first);
    // Equal to the newest image: not kept twice; what cannot be read is no equal.
    QCOMPARE(history.keep(a, SettingsHistory::Operation::Download, at(9)).isEmpty(), !regular);
    const QString changed =
        history.keep(imageWith(14, QStringLiteral("12")), SettingsHistory::Operation::Upload, at(10));
    // The changed image is written as a regular file whatever the hostile entry is, so such an
    // entry never stops keeping.
    QVERIFY(QFileInfo(changed).isFile());
    entries = history.entries();
    QCOMPARE(entries.first().path, changed);
    QCOMPARE(entries.size(), regular ? 4 : 2);
}

// A name no clock could show is not the newest image, nor any: an equal image is still
// recognised as the newest.
void TestHistory::impossibleTimeIsNoImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("31 February") << "2026-02-31_10-00-00_upload.kvr";
    QTest::newRow("month 13") << "2026-13-01_10-00-00_upload.kvr";
    QTest::newRow("hour 24") << "2026-03-01_24-00-00_download.kvr";
    QTest::newRow("minute 60") << "2026-03-01_23-60-00_at-close.kvr";
    QTest::newRow("second 60") << "2026-03-01_23-59-60_upload.kvr";
}

// Each name has digits in the right places but names a time that cannot exist, so the listing must
// reject it rather than take it as the newest image.
void TestHistory::impossibleTimeIsNoImage()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    SettingsHistory history(dir.path());
    const SettingsImage a = imageWith(14, QStringLiteral("11"));
    // Before every name of the table, which would all pass for newer.
    const QDateTime before(QDate(2026, 1, 15), QTime(8, 0));
    const QString kept = history.keep(a, SettingsHistory::Operation::Upload, before);
    // The impostor holds slot 14 at 12, not 11, so if it were taken as the newest, the later keep
    // of a would be written instead of skipped.
    writeSettingsFile(dir.filePath(name), imageWith(14, QStringLiteral("12")), {});

    const auto entries = history.entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().path, kept);
    QVERIFY(history.keep(a, SettingsHistory::Operation::Download, before.addSecs(1)).isEmpty());
}

// A local port keeps its last path part; a remote URL gives topic@host, with the port when one is
// given. Spaces, line breaks and a leading dot become underscores.
void TestHistory::controllerKeyFromPort_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("key");
    // An empty port gives an empty key, which is also the controller of images kept without a
    // port.
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("ttyUSB0") << "/dev/ttyUSB0"
                             << "ttyUSB0";
    QTest::newRow("by-id") << "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"
                           << "usb-1a86_USB2.0-Serial-if00-port0";
    QTest::newRow("COM") << "COM3"
                         << "COM3";
    QTest::newRow("remote") << "mqtt://broker.lan/tank1"
                            << "tank1@broker.lan";
    QTest::newRow("remote with port and TLS") << "mqtts://10.0.0.2:8883/tank 2"
                                              << "tank_2@10.0.0.2:8883";
    // Never a folder above the history's or a hidden one.
    QTest::newRow("dots") << ".."
                          << "_.";
    QTest::newRow("remote dots") << "mqtt://h/.."
                                 << "_.@h";
    QTest::newRow("line break") << "/dev/a\nb"
                                << "a_b";
    // The seventy-three characters after the last slash are cut to their last 64: sixty-one x's
    // and the three-letter ending.
    QTest::newRow("long") << QStringLiteral("/dev/") + QString(70, u'x') + QStringLiteral("end")
                          << QString(61, u'x') + QStringLiteral("end");
}

void TestHistory::controllerKeyFromPort()
{
    QFETCH(QString, port);
    QFETCH(QString, key);
    QCOMPARE(SettingsHistory::controllerKey(port), key);
}

// Each controller's images in a folder of their own: an image equal to another controller's
// newest is still kept, the limit counts each controller's alone, and the list holds them
// all, newest first, with an earlier version's images as no controller's.
void TestHistory::eachControllerKeptApart()
{
    QTemporaryDir dir;
    SettingsHistory history(dir.path(), 2);
    const SettingsImage a = imageWith(14, QStringLiteral("11"));
    const SettingsImage b = imageWith(14, QStringLiteral("12"));
    const QString earlier = history.keep(a, SettingsHistory::Operation::Upload, at(0));
    const QString first =
        history.keep(a, SettingsHistory::Operation::Upload, at(1), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(first, dir.filePath(QStringLiteral("ttyUSB0/2026-03-01_14-05-01_upload.kvr")));
    // This image equals the one just kept for ttyUSB0 and is still kept, because each controller
    // is compared only with its own newest image.
    const QString remote = history.keep(a, SettingsHistory::Operation::Download, at(2),
                                        QStringLiteral("mqtt://broker.lan/tank1"));
    QCOMPARE(remote, dir.filePath(QStringLiteral("tank1@broker.lan/2026-03-01_14-05-02_download.kvr")));
    // Here a equals ttyUSB0's newest image, so it is skipped.
    QVERIFY(history.keep(a, SettingsHistory::Operation::Download, at(3), QStringLiteral("/dev/ttyUSB0"))
                .isEmpty());
    QStringList local;
    // i % 2 alternates b, a, b, so each keep differs from the one before and none is skipped.
    for (int i = 0; i < 3; ++i)
        local << history.keep(i % 2 ? a : b, SettingsHistory::Operation::Upload, at(4 + i),
                              QStringLiteral("/dev/ttyUSB0"));

    const auto entries = history.entries();
    QStringList paths;
    QStringList controllers;
    for (const SettingsHistory::Entry& e : entries) {
        paths << e.path;
        controllers << e.controller;
    }
    // The merged list runs across folders, newest first by time: seconds 6, 5, 2 and 0;
    // local.at(0), at second 4, was pruned along with first.
    QCOMPARE(paths, (QStringList{local.at(2), local.at(1), remote, earlier}));
    QCOMPARE(controllers, (QStringList{"ttyUSB0", "ttyUSB0", "tank1@broker.lan", ""}));
    QVERIFY(!QFile::exists(first));
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
