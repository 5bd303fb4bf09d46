#include "core/errors.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "tests/support/mapeditor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString fileErrorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

QStringList someEditor()
{
    return {"CurrencyEdit1=704", "RxSpinEdit7=695",    "RxSpinEdit6=-3",        "RadioButton3=1",
            "RxSlider1=128",     "CurrencyEdit5=1259", "CheckBox2=1",           "RadioGroup2=1",
            "CheckBox6=1",       "CheckBox1019=1",     "CurrencyEdit15=123400", "CurrencyEdit302=7099",
            "CheckBox10=1",      "CheckBox1017=1",     "CheckBox700=1"};
}

// Makes a folder refuse new files, also for root (through the immutable flag).
class LockedFolder
{
public:
    explicit LockedFolder(const QString& path) : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (canCreate())
            setImmutable(true);
        m_locked = !canCreate();
    }
    ~LockedFolder()
    {
        setImmutable(false);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool locked() const { return m_locked; }

private:
    bool canCreate() const
    {
        const QString probe = m_path + QStringLiteral("/probe");
        QFile f(probe);
        const bool ok = f.open(QIODevice::WriteOnly);
        f.close();
        QFile::remove(probe);
        return ok;
    }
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

// Files may not grow beyond `bytes` while this lives; writes beyond fail with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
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

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestSettingsFile::writeIsByteExact()
{
    SettingsImage image;
    image.setSlot(0, QStringLiteral("never written"));
    EncodeSettings(image, MapEditor(), 1);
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
    SettingsImage image;
    image.reset(0);
    image.setSlot(1, QStringLiteral("caf\u00e9"));
    image.setSlot(2, QStringLiteral(" 1 "));
    writeSettingsFile(path("latin.kvr"), image, {});
    QVERIFY(readBytes(path("latin.kvr")).startsWith("caf\xe9\r\n 1 \r\n0\r\n"));

    SettingsImage back;
    const QStringList lines = readSettingsFile(path("latin.kvr"), back, {});
    QCOMPARE(lines.size(), 2047);
    QCOMPARE(back.slot(1), QStringLiteral("caf\u00e9"));
    QCOMPARE(back.slot(2), QStringLiteral(" 1 "));
}

void TestSettingsFile::roundTrip()
{
    MapEditor editor;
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
    QVERIFY(loaded.slot(0).isEmpty());

    MapEditor back;
    DecodeSettings(loaded, back);
    for (const QString& a : someEditor())
        QCOMPARE(back.state(a.left(a.indexOf(u'='))), a);
}

void TestSettingsFile::read_data()
{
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
    const QByteArray longLine(65535, '7'); // the line end falls on the reader's block boundary
    QTest::newRow("CR LF across a block") << longLine + "\r\n5\r\n"
                                          << QStringList{QString::fromLatin1(longLine), "5"};
    QTest::newRow("lone CR ending a block")
        << longLine + "\r5" << QStringList{QString::fromLatin1(longLine), "5"};
    QTest::newRow("8-bit text") << QByteArray("\xb1\xea\r\n") << QStringList{QStringLiteral("\u00b1\u00ea")};
}

void TestSettingsFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QVERIFY(writeBytes(path("in.kvr"), bytes));
    SettingsImage image;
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
    MapEditor editor;
    editor.apply(someEditor());
    SettingsImage image;
    EncodeSettings(image, editor, 1);
    QByteArray bytes;
    for (int i = 1; i <= 2039; ++i)
        bytes += image.slot(i).toLatin1() + "\r\n";
    QVERIFY(writeBytes(path("short.kvr"), bytes));

    SettingsImage fresh;
    QCOMPARE(readSettingsFile(path("short.kvr"), fresh, {}).size(), 2039);
    QVERIFY(fresh.slot(2040).isEmpty());
    MapEditor back;
    DecodeSettings(fresh, back);
    for (const QString& a : someEditor())
        QCOMPARE(back.state(a.left(a.indexOf(u'='))), a);
}

void TestSettingsFile::emptyFileLeavesImage()
{
    QVERIFY(writeBytes(path("empty.kvr"), QByteArray()));
    SettingsImage fresh;
    bool called = false;
    QVERIFY(readSettingsFile(path("empty.kvr"), fresh, [&](int) { called = true; }).isEmpty());
    QVERIFY(!called);
    // The image decodes as it stood: right after start that is the empty slot 65.
    MapEditor editor;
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
    QVERIFY(QFileInfo(path("folder")).isDir());
}

void TestSettingsFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("lockFolder");
    QTest::addColumn<QString>("text");
    QTest::newRow("read-only folder") << true << "File access denied";
    QTest::newRow("write fails midway") << false << "I/O error 27"; // EFBIG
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
    EncodeSettings(image, MapEditor(), 1);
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
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.kvr"});
    if (!lockFolder)
        QVERIFY(lastProgress > 0); // the failure came after writing had begun
}

void TestSettingsFile::saveReplacesExistingFile()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("over")));
    const QString target = path("over/over.kvr");
    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += "123456\r\n";
    QVERIFY(writeBytes(target, big));
    SettingsImage image;
    EncodeSettings(image, MapEditor(), 1);
    writeSettingsFile(target, image, {});
    const QByteArray bytes = readBytes(target);
    QCOMPARE(bytes.count("\r\n"), 2047);
    QVERIFY(!bytes.contains("123456"));
    QCOMPARE(QDir(path("over")).entryList(QDir::Files | QDir::Hidden), QStringList{"over.kvr"});
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
