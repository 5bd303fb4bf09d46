/*
 * Tests the settings file reader and writer: writeSettingsFile turns slots 1 to 2047 of a
 * SettingsImage into Latin-1 lines ended by CR LF, and readSettingsFile fills those slots from a
 * file and returns the lines it read. Cases check byte-exact output, one progress call per line,
 * every kind of line end including one split across the reader's block boundary, the size bound,
 * refusal of unsuitable files, and that a failed save leaves the old file as it was. File failures
 * arrive as FileError and are compared by their text through fileErrorText. Round trips go through
 * EncodeSettings and DecodeSettings, with RecordingValues holding the editor values on both sides.
 */
#include "core/errors.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "tests/support/hostilefiles.h"
#include "tests/support/recordingvalues.h"
#include "tests/support/writelimits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A failed open returns the marker "<unreadable>" instead of throwing, so the test fails on a
// readable comparison mismatch.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Succeeds only when the open works and every byte is written; callers wrap it in QVERIFY so a
// short setup write stops the test at once.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns the text of a thrown FileError, or "<no error>" when the action finishes, so error rows
// and success rows compare as one string; other exception types pass through to QTest.
QString fileErrorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

// Editor assignments in key=value form; tests apply them, encode and decode, then compare each
// key's state with its whole assignment text.
QStringList someEditor()
{
    return {"dayStart=704", "phDayMin=695",   "tempCorrection=-3",   "fanCycle=1",  "fanSpeed=128",
            "fanWork=1259", "nightThunder=1", "nightThunder.item=1", "irControl=1", "timer2Output=1",
            "on.0=123400",  "off.143=7099",   "day.0.0=1",           "day.143.6=1", "day.98.4=1"};
}

// Makes a folder refuse new files, also for root (through the immutable flag).
class LockedFolder
{
public:
    // Write permission goes first; because root ignores mode bits, a probe that can still create a
    // file triggers the immutable flag as well, and locked() reports whether creation now fails.
    explicit LockedFolder(const QString& path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (canCreate())
            setImmutable(true);
        m_locked = !canCreate();
    }
    // The flag is cleared before the mode is restored because the kernel refuses a mode change on
    // an immutable folder; both must be undone so the temporary directory can be removed.
    ~LockedFolder()
    {
        setImmutable(false);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool locked() const { return m_locked; }

private:
    // The probe file is removed again so it never shows up in the folder listings the tests
    // compare.
    bool canCreate() const
    {
        const QString probe = m_path + QStringLiteral("/probe");
        QFile f(probe);
        const bool ok = f.open(QIODevice::WriteOnly);
        f.close();
        QFile::remove(probe);
        return ok;
    }
    // Reads the inode flags and writes them back with only FS_IMMUTABLE_FL changed; a failed open
    // or ioctl is ignored, which is why the constructor probes again afterwards.
    void setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    QString m_path;
    bool m_locked = false;
};

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); }
    void writeIsByteExact();
    void writeKeepsSlotTextsAsLatin1();
    void roundTrip();
    void read_data();
    void read();
    void readIgnoresLinesAfter2047();
    void shortFileDecodesLikeFull();
    void emptyFileLeavesImage();
    void errors_data();
    void errors();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveReplacesExistingFile();
    void refusesWhatIsNoSettingsFile_data();
    void refusesWhatIsNoSettingsFile();
    void boundHoldsOnlyUntilTheLastLine_data();
    void boundHoldsOnlyUntilTheLastLine();
    void uploadFillDropped_data();
    void uploadFillDropped();

private:
    // All paths resolve inside m_dir, which init checks is valid before each test.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestSettingsFile::writeIsByteExact()
{
    SettingsImage image;
    // Slot 0 gets text that must not appear in the output, since only slots 1 to 2047 are written.
    image.setSlot(0, QStringLiteral("never written"));
    EncodeSettings(image, RecordingValues(), 1);
    QList<int> progress;
    writeSettingsFile(path("my_set.kvr"), image, [&](int p) { progress.append(p); });

    QByteArray expected;
    for (int i = 1; i <= 2047; ++i)
        expected += image.slot(i).toLatin1() + "\r\n";
    const QByteArray bytes = readBytes(path("my_set.kvr"));
    QCOMPARE(bytes, expected);
    QVERIFY(bytes.startsWith("0\r\n0\r\n75\r\n"));
    QCOMPARE(bytes.count("\r\n"), 2047);
    QVERIFY(!bytes.contains("never written"));

    QCOMPARE(progress.size(), 2047);
    QCOMPARE(progress.value(0), 0);
    QCOMPARE(progress.value(19), 0); // line 20
    QCOMPARE(progress.value(20), 1); // line 21
    QCOMPARE(progress.value(2045), 99);
    QCOMPARE(progress.value(2046), 100);
}

void TestSettingsFile::writeKeepsSlotTextsAsLatin1()
{
    // The é is stored as the single Latin-1 byte 0xE9, and the spaces around " 1 " are kept both
    // when writing and when reading.
    SettingsImage image;
    image.reset(0);
    image.setSlot(1, QStringLiteral("caf\u00e9"));
    image.setSlot(2, QStringLiteral(" 1 "));
    writeSettingsFile(path("latin.kvr"), image, {});
    QVERIFY(readBytes(path("latin.kvr")).startsWith("caf\xe9\r\n 1 \r\n0\r\n"));

    SettingsImage back;
    const QStringList lines = readSettingsFile(path("latin.kvr"), back, {});
    // All 2047 lines come back because every slot is written, not only the two set here.
    QCOMPARE(lines.size(), 2047);
    QCOMPARE(back.slot(1), QStringLiteral("caf\u00e9"));
    QCOMPARE(back.slot(2), QStringLiteral(" 1 "));
}

void TestSettingsFile::roundTrip()
{
    RecordingValues editor;
    editor.apply(someEditor());
    SettingsImage image;
    EncodeSettings(image, editor, 1);
    writeSettingsFile(path("round.kvr"), image, {});

    SettingsImage loaded;
    const QStringList lines = readSettingsFile(path("round.kvr"), loaded, {});
    QCOMPARE(lines.size(), 2047);
    for (int i = 1; i <= 2047; ++i) {
        QCOMPARE(loaded.slot(i), image.slot(i));
        QCOMPARE(lines.at(i - 1), image.slot(i));
    }
    // The reader fills from slot 1, so slot 0 of a new image stays empty.
    QVERIFY(loaded.slot(0).isEmpty());

    RecordingValues back;
    DecodeSettings(loaded, back);
    // The key is the text before '='; its decoded state must equal the assignment it came from.
    for (const QString& a : someEditor())
        QCOMPARE(back.state(a.left(a.indexOf(u'='))), a);
}

void TestSettingsFile::read_data()
{
    // Each row gives raw file bytes and the lines the reader must return; CR, LF and CR LF each
    // end a line, and LF then CR counts as two ends with an empty line between them.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF") << QByteArray("1\r\n22\r\n") << QStringList{"1", "22"};
    QTest::newRow("lone LF") << QByteArray("1\n22\n") << QStringList{"1", "22"};
    QTest::newRow("last line without break") << QByteArray("1\r\n22") << QStringList{"1", "22"};
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringList{"", ""};
    QTest::newRow("spaces kept") << QByteArray(" 1 \r\n") << QStringList{" 1 "};
    QTest::newRow("lone CR") << QByteArray("1\r22\r") << QStringList{"1", "22"};
    QTest::newRow("lone CR, last line without break") << QByteArray("1\r22") << QStringList{"1", "22"};
    QTest::newRow("mixed line ends") << QByteArray("1\r2\r\n3\n4\r") << QStringList{"1", "2", "3", "4"};
    QTest::newRow("LF then CR is two ends") << QByteArray("1\n\r2") << QStringList{"1", "", "2"};
    // The CR sits at offset 65535 and the LF at 65536, so the pair is split between two reads and
    // must still make one line end, not an extra empty line.
    const QByteArray longLine(65535, '7'); // the line end falls on the reader's block boundary
    QTest::newRow("CR LF across a block") << longLine + "\r\n5\r\n"
                                          << QStringList{QString::fromLatin1(longLine), "5"};
    QTest::newRow("lone CR ending a block")
        << longLine + "\r5" << QStringList{QString::fromLatin1(longLine), "5"};
    // Bytes above 0x7F are decoded as Latin-1, one character per byte.
    QTest::newRow("8-bit text") << QByteArray("\xb1\xea\r\n") << QStringList{QStringLiteral("\u00b1\u00ea")};
}

void TestSettingsFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QVERIFY(writeBytes(path("in.kvr"), bytes));
    SettingsImage image;
    // Every slot starts as "keep" so the checks below show that only slots 1 to n change: slot 0
    // and the slot after the last line keep their text.
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        image.setSlot(i, QStringLiteral("keep"));
    QList<int> progress;
    QCOMPARE(readSettingsFile(path("in.kvr"), image, [&](int p) { progress.append(p); }), lines);
    QCOMPARE(image.slot(0), QStringLiteral("keep"));
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(image.slot(i + 1), lines.at(i));
    QCOMPARE(image.slot(int(lines.size()) + 1), QStringLiteral("keep"));
    QCOMPARE(progress.size(), lines.size());
}

void TestSettingsFile::readIgnoresLinesAfter2047()
{
    QByteArray bytes;
    // 2100 lines are written, but only the first 2047 reach the image and the returned list, and
    // progress still ends at 100.
    for (int i = 1; i <= 2100; ++i)
        bytes += "L" + QByteArray::number(i) + "\r\n";
    QVERIFY(writeBytes(path("long.kvr"), bytes));
    SettingsImage image;
    image.setSlot(0, QStringLiteral("keep"));
    QList<int> progress;
    const QStringList lines = readSettingsFile(path("long.kvr"), image, [&](int p) { progress.append(p); });
    QCOMPARE(lines.size(), 2047);
    QCOMPARE(lines.last(), QStringLiteral("L2047"));
    QCOMPARE(image.slot(2047), QStringLiteral("L2047"));
    QCOMPARE(image.slot(1), QStringLiteral("L1"));
    QCOMPARE(image.slot(0), QStringLiteral("keep"));
    QCOMPARE(progress.last(), 100);
}

void TestSettingsFile::shortFileDecodesLikeFull()
{
    RecordingValues editor;
    editor.apply(someEditor());
    SettingsImage image;
    EncodeSettings(image, editor, 1);
    QByteArray bytes;
    // Only 2039 of the 2047 encoded lines are written; slots 2040 onward stay empty, yet decoding
    // gives the same state for every assignment in someEditor.
    for (int i = 1; i <= 2039; ++i)
        bytes += image.slot(i).toLatin1() + "\r\n";
    QVERIFY(writeBytes(path("short.kvr"), bytes));

    SettingsImage fresh;
    QCOMPARE(readSettingsFile(path("short.kvr"), fresh, {}).size(), 2039);
    QVERIFY(fresh.slot(2040).isEmpty());
    RecordingValues back;
    DecodeSettings(fresh, back);
    for (const QString& a : someEditor())
        QCOMPARE(back.state(a.left(a.indexOf(u'='))), a);
}

void TestSettingsFile::emptyFileLeavesImage()
{
    // An empty file yields no lines and no progress call and leaves the image untouched, so
    // decoding it throws a ConversionError for an empty slot before any value reaches the editor.
    QVERIFY(writeBytes(path("empty.kvr"), QByteArray()));
    SettingsImage fresh;
    bool called = false;
    QVERIFY(readSettingsFile(path("empty.kvr"), fresh, [&](int) { called = true; }).isEmpty());
    QVERIFY(!called);
    // The image decodes as it stood: right after start that is the empty slot 65.
    RecordingValues editor;
    try {
        DecodeSettings(fresh, editor);
        QFAIL("no conversion error");
    } catch (const ConversionError& e) {
        QCOMPARE(e.text(), QStringLiteral("'' is not a valid integer value"));
    }
    QVERIFY(editor.calls().isEmpty());
}

void TestSettingsFile::errors_data()
{
    // write picks the writer or the reader; the "folder" rows point at a directory that errors()
    // creates first.
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("read missing file") << false << "missing.kvr"
                                       << "File not found";
    QTest::newRow("read in missing folder") << false << "nofolder/a.kvr"
                                            << "File not found";
    QTest::newRow("read a folder") << false << "folder"
                                   << "File access denied";
    QTest::newRow("write in missing folder") << true << "nofolder/a.kvr"
                                             << "File not found";
    QTest::newRow("write over a folder") << true << "folder"
                                         << "File access denied";
}

void TestSettingsFile::errors()
{
    QFETCH(bool, write);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    SettingsImage image;
    // Slot 5 holds a marker so a failed read can be seen not to have touched the image.
    image.reset(0);
    image.setSlot(5, QStringLiteral("keep"));
    const QString target = path(name);
    QCOMPARE(fileErrorText([&] {
                 if (write)
                     writeSettingsFile(target, image, {});
                 else
                     readSettingsFile(target, image, {});
             }),
             text);
    QCOMPARE(image.slot(5), QStringLiteral("keep"));
    // A failed write over the folder must leave the directory itself in place.
    QVERIFY(QFileInfo(path("folder")).isDir());
}

void TestSettingsFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("lockFolder");
    QTest::addColumn<QString>("text");
    // One row makes the folder refuse new files, the other lets writing start and then fail on a
    // file size limit.
    QTest::newRow("read-only folder") << true << "File access denied";
    QTest::newRow("write fails midway") << false << "File too large"; // a file size limit
}

void TestSettingsFile::failedSaveKeepsOldFile()
{
    QFETCH(bool, lockFolder);
    QFETCH(QString, text);
    const QString folder = path("saves");
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("saves")));
    const QString target = folder + QStringLiteral("/old.kvr");
    const QByteArray old("old contents\r\n");
    QVERIFY(writeBytes(target, old));

    SettingsImage image;
    EncodeSettings(image, RecordingValues(), 1);
    QString error;
    int lastProgress = -1;
    {
        std::unique_ptr<LockedFolder> lock;
        std::unique_ptr<FileSizeLimit> limit;
        if (lockFolder) {
            lock = std::make_unique<LockedFolder>(folder);
            if (!lock->locked())
                QSKIP("cannot make a folder refuse new files here");
        } else {
            limit = std::make_unique<FileSizeLimit>(1024);
        }
        error = fileErrorText([&] { writeSettingsFile(target, image, [&](int p) { lastProgress = p; }); });
    }
    QCOMPARE(error, text);
    QCOMPARE(readBytes(target), old);
    // Hidden files are listed too, so any partial or temporary file left beside old.kvr would make
    // the lists differ.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.kvr"});
    if (!lockFolder)
        QVERIFY(lastProgress > 0); // the failure came after writing had begun
}

void TestSettingsFile::saveReplacesExistingFile()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("over")));
    const QString target = path("over/over.kvr");
    QByteArray big;
    // The old file is 3000 lines, longer than the new one, so any old bytes left after the new
    // 2047 lines would show up as "123456" or extra line ends.
    for (int i = 0; i < 3000; ++i)
        big += "123456\r\n";
    QVERIFY(writeBytes(target, big));
    SettingsImage image;
    EncodeSettings(image, RecordingValues(), 1);
    writeSettingsFile(target, image, {});
    const QByteArray bytes = readBytes(target);
    QCOMPARE(bytes.count("\r\n"), 2047);
    QVERIFY(!bytes.contains("123456"));
    QCOMPARE(QDir(path("over")).entryList(QDir::Files | QDir::Hidden), QStringList{"over.kvr"});
}

// Each kind refused at once with what it is, reading nothing into the image; the
// slot's old text stays.
void TestSettingsFile::refusesWhatIsNoSettingsFile_data()
{
    HostileFiles::addRows();
}

void TestSettingsFile::refusesWhatIsNoSettingsFile()
{
    QFETCH(int, kind);
    // Each kind is built in its own QTemporaryDir, removed when the test ends, apart from m_dir.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("set.kvr"));
    QVERIFY(HostileFiles::make(kind, target));
    SettingsImage image;
    image.setSlot(5, QStringLiteral("keep"));
    int progressCalls = 0;
    QCOMPARE(fileErrorText([&] { readSettingsFile(target, image, [&](int) { ++progressCalls; }); }),
             HostileFiles::settingsFileError(kind));
    QCOMPARE(image.slot(5), QStringLiteral("keep"));
    // No progress call shows the file is refused before any line is taken.
    QCOMPARE(progressCalls, 0);
}

// The bound is on what comes before the 2047th line ends: a long tail after it is never
// read, and a long line before it is taken up to the bound.
void TestSettingsFile::boundHoldsOnlyUntilTheLastLine_data()
{
    QTest::addColumn<QByteArray>("head"); // before 2047 short lines "7"
    QTest::addColumn<QByteArray>("tail"); // after them
    QTest::addColumn<QString>("error");
    // 2047 lines with the breaks between them in exactly the bound.
    const QByteArray longest(SettingsFile::MaxBytes - 2046 * 3, 'x');
    // The tail follows the 2047th line end and must not count against the bound; with the longest
    // head, the head plus 2046 lines of "\r\n7" at 3 bytes each come to exactly
    // SettingsFile::MaxBytes.
    QTest::newRow("tail of 8 MiB") << QByteArray() << QByteArray(8 << 20, 'y') << QString();
    QTest::newRow("first line as long as the bound allows") << longest << QByteArray() << QString();
    QTest::newRow("first line a byte longer")
        << longest + 'x' << QByteArray() << FileError::tooLarge().text();
}

void TestSettingsFile::boundHoldsOnlyUntilTheLastLine()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    QFETCH(QString, error);
    QByteArray bytes = head;
    for (int i = head.isEmpty() ? 0 : 1; i < SettingsFile::LineCount; ++i)
        bytes += i == 0 ? "7" : "\r\n7";
    bytes += "\r\n" + tail;
    QVERIFY(writeBytes(path("bound.kvr"), bytes));
    SettingsImage image;
    QStringList lines;
    const QString text = fileErrorText([&] { lines = readSettingsFile(path("bound.kvr"), image, {}); });
    QCOMPARE(text, error.isEmpty() ? QStringLiteral("<no error>") : error);
    if (error.isEmpty()) {
        QCOMPARE(lines.size(), SettingsFile::LineCount);
        QCOMPARE(image.slot(SettingsFile::LineCount), QStringLiteral("7"));
        // Slot 1 holds the whole head, so a line as long as the bound allows is kept in full, not
        // cut.
        QCOMPARE(image.slot(1).size(), head.isEmpty() ? 1 : head.size());
    }
}

// An image as the upload filled it (every slot three digits), as earlier versions kept it
// as an upload's history entry, reads back as encoded; any other file keeps its texts.
void TestSettingsFile::uploadFillDropped_data()
{
    QTest::addColumn<QString>("name");
    // Each row names the file and says whether the reader should strip the three-digit padding;
    // only the upload-named file with every slot padded expects it stripped.
    QTest::addColumn<int>("shortSlot"); // a slot left as encoded, 0 for none
    QTest::addColumn<bool>("dropped");
    const QString upload = QStringLiteral("2026-03-01_14-05-09_upload.kvr");
    QTest::newRow("kept upload, every slot filled") << upload << 0 << true;
    QTest::newRow("kept upload, one slot not filled") << upload << 2047 << false;
    QTest::newRow("another name, every slot filled") << "sent.kvr" << 0 << false;
    QTest::newRow("kept download, every slot filled") << "2026-03-01_14-05-09_download.kvr" << 0 << false;
    QTest::newRow("kept at close, every slot filled") << "2026-03-01_14-05-09_at-close.kvr" << 0 << false;
}

void TestSettingsFile::uploadFillDropped()
{
    QFETCH(QString, name);
    QFETCH(int, shortSlot);
    QFETCH(bool, dropped);
    RecordingValues editor;
    editor.apply(someEditor());
    SettingsImage encoded;
    EncodeSettings(encoded, editor, 1);
    QByteArray bytes;
    for (int i = 1; i <= SettingsFile::LineCount; ++i) {
        const QString& text = encoded.slot(i);
        // Every slot except shortSlot is left-padded with zeros to three digits, the form a filled
        // upload image has.
        bytes += (i == shortSlot ? text : text.rightJustified(3, u'0')).toLatin1() + "\r\n";
    }
    // The encoded image's first three slots, now padded, prove the padding was applied.
    QVERIFY(bytes.startsWith("000\r\n000\r\n075\r\n"));
    QVERIFY(writeBytes(path(name), bytes));

    SettingsImage image;
    readSettingsFile(path(name), image, {});
    for (int i = 1; i <= SettingsFile::LineCount; ++i) {
        // When the padding is kept, slot texts come back exactly as written, including the one
        // unpadded slot.
        const QString filled = i == shortSlot ? encoded.slot(i) : encoded.slot(i).rightJustified(3, u'0');
        QCOMPARE(image.slot(i), dropped ? encoded.slot(i) : filled);
    }
    // Decoding the stripped image and encoding it again must give the original encoded slots, so
    // stripping restores what the encoder wrote.
    if (dropped) {
        RecordingValues back;
        DecodeSettings(image, back);
        SettingsImage again;
        EncodeSettings(again, back, 1);
        for (int i = 1; i <= SettingsFile::LineCount; ++i)
            QCOMPARE(again.slot(i), encoded.slot(i));
    }
}

// Runs the tests with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
