// The one bounded reader of regular files every program's file input goes through.

#include "core/errors.h"
#include "core/regularfile.h"
#include "tests/support/hostilefiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Registered so Oversize and FileRefusal can be data columns.
Q_DECLARE_METATYPE(Oversize)
Q_DECLARE_METATYPE(FileRefusal)

class TestRegularFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bounds_data();
    void bounds();
    void otherKindsRefusedUnread_data();
    void otherKindsRefusedUnread();
    void missingAndSocket_data();
    void missingAndSocket();
};

// The bound either refuses a larger file or cuts it, as the caller asks.
void TestRegularFile::bounds_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<Oversize>("oversize");
    QTest::addColumn<int>("expected"); // bytes read, or -1 for refused as too large
    // With Refuse, a file one byte past maxBytes is rejected whole; with ReadHead, the first
    // maxBytes bytes are returned and a shorter file comes back entire.
    QTest::newRow("empty") << 0 << 10 << Oversize::Refuse << 0;
    QTest::newRow("just fits") << 10 << 10 << Oversize::Refuse << 10;
    QTest::newRow("one byte over refused") << 11 << 10 << Oversize::Refuse << -1;
    QTest::newRow("head of a longer file") << 11 << 10 << Oversize::ReadHead << 10;
    QTest::newRow("shorter than the head") << 3 << 10 << Oversize::ReadHead << 3;
    QTest::newRow("empty head") << 0 << 10 << Oversize::ReadHead << 0;
}

void TestRegularFile::bounds()
{
    QFETCH(int, size);
    QFETCH(int, maxBytes);
    QFETCH(Oversize, oversize);
    QFETCH(int, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    // A repeating a to z pattern, so a head of the wrong length or offset fails the comparison.
    QByteArray content(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        content[i] = char('a' + i % 26);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(size));
    file.close();

    const RegularFileRead read = readRegularFile(path, maxBytes, oversize);
    if (expected < 0) {
        // A refusal reports TooLarge, carries the tooLarge text and returns no bytes at all.
        QCOMPARE(read.refusal, FileRefusal::TooLarge);
        QCOMPARE(read.error().text(), FileError::tooLarge().text());
        QVERIFY(read.bytes.isEmpty());
    } else {
        QVERIFY(read.ok());
        QCOMPARE(read.bytes, content.left(expected));
    }
}

// Nothing but a regular file is read, and none of them holds the caller: a FIFO without a
// writer or an endless device would hang this test.
void TestRegularFile::otherKindsRefusedUnread_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Oversize>("oversize");
    // Every kind from HostileFiles is tried under both oversize modes.
    for (const HostileFiles::Row& row : HostileFiles::Rows) {
        QTest::addRow("%s, refused when larger", row.name) << int(row.kind) << Oversize::Refuse;
        QTest::addRow("%s, head only", row.name) << int(row.kind) << Oversize::ReadHead;
    }
}

void TestRegularFile::otherKindsRefusedUnread()
{
    QFETCH(int, kind);
    QFETCH(Oversize, oversize);
    constexpr qint64 Bound = 4096;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QVERIFY(HostileFiles::make(kind, path));
    const RegularFileRead read = readRegularFile(path, Bound, oversize);
    // The huge sparse file is a regular file, so under ReadHead its head is read, and its holes
    // read back as zero bytes.
    if (kind == HostileFiles::HugeSparse && oversize == Oversize::ReadHead) {
        QVERIFY(read.ok());
        QCOMPARE(read.bytes, QByteArray(Bound, '\0'));
        return;
    }
    QVERIFY(!read.ok());
    QVERIFY(read.bytes.isEmpty());
    // Every other case fails with no bytes and with the wording HostileFiles expects for that
    // kind.
    QCOMPARE(read.error().text(), HostileFiles::settingsFileError(kind));

    // Opened for a reader of its own, the same is refused in the same words.
    if (kind == HostileFiles::HugeSparse)
        return; // regular: its reader bounds it
    // openRegularFile must refuse the same kind with the same text and leave the QFile closed.
    QFile file;
    try {
        openRegularFile(file, path);
        QFAIL("opened");
    } catch (const FileError& error) {
        QCOMPARE(error.text(), HostileFiles::settingsFileError(kind));
    }
    QVERIFY(!file.isOpen());
}

void TestRegularFile::missingAndSocket_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<FileRefusal>("refusal");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << "missing" << FileRefusal::System << FileError::notFound().text();
    QTest::newRow("in a missing folder")
        << "missing/file" << FileRefusal::System << FileError::notFound().text();
    QTest::newRow("socket") << "socket" << FileRefusal::NotRegular << FileError::notRegular().text();
}

void TestRegularFile::missingAndSocket()
{
    QFETCH(QString, what);
    QFETCH(FileRefusal, refusal);
    QFETCH(QString, text);

    QTemporaryDir dir;
    const QString path = dir.filePath(what);
    // Stays -1 unless the row asks for a socket.
    int listener = -1;
    if (what == u"socket") {
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The size check is strict, so the zero left by the empty initialiser ends the path inside
        // sun_path.
        QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
        std::copy(name.cbegin(), name.cend(), address.sun_path);
        // bind creates the socket's node at the path; nothing listens or connects, because the
        // node only has to exist.
        QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }
    const RegularFileRead read = readRegularFile(path, 4096, Oversize::ReadHead);
    // Closing the descriptor leaves the node in place, and the temporary folder removes it.
    if (listener >= 0)
        ::close(listener);
    QCOMPARE(read.refusal, refusal);
    QCOMPARE(read.error().text(), text);
    // Only system failures carry an errno; a missing file and a missing folder both give ENOENT.
    if (refusal == FileRefusal::System)
        QCOMPARE(read.code, ENOENT);
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
