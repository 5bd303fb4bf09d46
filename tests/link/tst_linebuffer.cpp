/*
 * Checks LineBuffer, which gathers appended text and splits it into lines at CR LF only. Each test
 * appends text and then compares text(), lineCount() and line(i). One test feeds a long dump in
 * slices of several sizes to show that a break split across two appends is counted once. Another
 * shows that clear() also forgets a trailing CR.
 */
#include "link/linebuffer.h"

#include <QTest>

class TestLineBuffer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void counting_data();
    void counting();
    void piecesGiveSameLines_data();
    void piecesGiveSameLines();
    void lineOutsideRangeIsEmpty();
    void clearStartsOver();
};

void TestLineBuffer::counting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // A trailing CR LF adds no empty line, but an unfinished last line still counts.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("unfinished line") << QStringLiteral("a") << QStringList{"a"};
    QTest::newRow("one break") << QStringLiteral("a\r\n") << QStringList{"a"};
    QTest::newRow("last line unfinished") << QStringLiteral("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("last line ended") << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("break only") << QStringLiteral("\r\n") << QStringList{""};
    QTest::newRow("empty lines inside") << QStringLiteral("\r\n\r\nx") << QStringList{"", "", "x"};
    // Only the pair CR LF breaks a line; a lone CR, a lone LF, or an LF followed by a CR stays in
    // the text.
    QTest::newRow("lone LF is text") << QStringLiteral("a\nb") << QStringList{"a\nb"};
    QTest::newRow("lone CR is text") << QStringLiteral("a\rb\r\n") << QStringList{"a\rb"};
    // In CR CR LF, the first CR stays in the line and the next two characters break it.
    QTest::newRow("CR before break") << QStringLiteral("a\r\r\nb") << QStringList{"a\r", "b"};
    QTest::newRow("LF CR is no break") << QStringLiteral("a\n\rb") << QStringList{"a\n\rb"};
    QTest::newRow("spaces kept") << QStringLiteral(" 7 \r\n") << QStringList{" 7 "};
}

void TestLineBuffer::counting()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    LineBuffer buffer;
    buffer.append(text);
    QCOMPARE(buffer.text(), text);
    QCOMPARE(buffer.lineCount(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(buffer.line(i), lines.at(i));
}

// The dump arrives in arbitrary pieces; a CR LF split between two pieces must count once.
void TestLineBuffer::piecesGiveSameLines_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("1") << 1;
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("7") << 7;
    QTest::newRow("64") << 64;
}

void TestLineBuffer::piecesGiveSameLines()
{
    QFETCH(int, pieceSize);

    QString dump;
    for (int i = 0; i < 300; ++i)
        dump +=
            QString::number(i % 17 == 0 ? 0 : i) + (i % 11 == 0 ? QStringLiteral("\r") : QString()) + "\r\n";
    // The unfinished tail makes 301 lines, and splitting on CR LF gives the same 301 pieces.
    dump += QStringLiteral("tail");

    LineBuffer whole;
    whole.append(dump);
    LineBuffer pieces;
    // Fixed-size slices put the CR and the LF of some breaks into different appends.
    for (qsizetype at = 0; at < dump.size(); at += pieceSize)
        pieces.append(dump.mid(at, pieceSize));

    QCOMPARE(pieces.text(), dump);
    QCOMPARE(whole.lineCount(), 301);
    QCOMPARE(pieces.lineCount(), whole.lineCount());
    const QStringList expected = dump.split(QStringLiteral("\r\n"));
    for (int i = 0; i < whole.lineCount(); ++i) {
        QCOMPARE(whole.line(i), expected.at(i));
        QCOMPARE(pieces.line(i), expected.at(i));
    }
}

void TestLineBuffer::lineOutsideRangeIsEmpty()
{
    LineBuffer buffer;
    // Any index outside 0 to lineCount() - 1 gives an empty string, even on an empty buffer.
    QCOMPARE(buffer.line(0), QString());
    buffer.append(QStringLiteral("a\r\nb\r\n"));
    QCOMPARE(buffer.line(2), QString());
    QCOMPARE(buffer.line(2047), QString());
    QCOMPARE(buffer.line(-1), QString());
}

void TestLineBuffer::clearStartsOver()
{
    LineBuffer buffer;
    buffer.append(QStringLiteral("a\r\nb\r"));
    buffer.clear();
    QCOMPARE(buffer.lineCount(), 0);
    QCOMPARE(buffer.text(), QString());
    // The CR left before the clear must not pair with a new LF.
    buffer.append(QStringLiteral("\nc"));
    QCOMPARE(buffer.lineCount(), 1);
    QCOMPARE(buffer.line(0), QStringLiteral("\nc"));
}

QTEST_GUILESS_MAIN(TestLineBuffer)
#include "tst_linebuffer.moc"
