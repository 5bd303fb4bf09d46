/*
 * Tests the slot store of SettingsImage and the free function toInteger. A new image holds only
 * empty slots. reset(n) writes "0" into slot n and every slot above it, and leaves the slots below
 * n alone. toInteger accepts an optional sign followed by digits that fit in an int, and throws
 * ConversionError for anything else.
 */
#include "core/errors.h"
#include "settings/settingsimage.h"

#include <QTest>

class TestSettingsImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsEmpty()
    {
        SettingsImage image;
        // Checks every index from 0 to SlotCount - 1, so a slot left filled at either end would
        // fail.
        for (int i = 0; i < SettingsImage::SlotCount; ++i)
            QVERIFY(image.slot(i).isEmpty());
    }

    void resetFromSlotOneKeepsSlotZero()
    {
        SettingsImage image;
        image.setSlot(0, QStringLiteral("keep"));
        image.setSlot(5, QStringLiteral("42"));
        // reset(1) turns slot 5 and slot 2047 into "0" but keeps slot 0. Calling reset(0)
        // afterwards reaches slot 0 as well.
        image.reset(1);
        QCOMPARE(image.slot(0), QStringLiteral("keep"));
        QCOMPARE(image.slot(5), QStringLiteral("0"));
        QCOMPARE(image.slot(2047), QStringLiteral("0"));
        image.reset(0);
        QCOMPARE(image.slot(0), QStringLiteral("0"));
    }

    void toInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "75" << true << 75;
        QTest::newRow("leading zeros") << "07" << true << 7;
        QTest::newRow("negative") << "-2" << true << -2;
        QTest::newRow("plus") << "+3" << true << 3;
        // Rows 40 and 41 are the exact int bounds. The overflow row is one past INT_MAX, so it
        // must fail rather than wrap around.
        QTest::newRow("int min") << "-2147483648" << true << INT_MIN;
        QTest::newRow("int max") << "2147483647" << true << INT_MAX;
        QTest::newRow("overflow") << "2147483648" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        // Neither surrounding spaces nor a fraction are trimmed or rounded away; each one makes
        // the whole text invalid.
        QTest::newRow("decimal point") << "7.5" << false << 0;
        QTest::newRow("trailing space") << "7 " << false << 0;
        QTest::newRow("leading space") << " 7" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
    }

    void toInteger()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        if (ok) {
            QCOMPARE(::toInteger(text), value);
        } else {
            // A row marked invalid must throw. Reaching QFAIL means the call returned normally.
            try {
                ::toInteger(text);
                QFAIL("no conversion error");
            } catch (const ConversionError& e) {
                // The message quotes the input text exactly as it was given, inside single quotes.
                QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsImage)
#include "tst_settingsimage.moc"
