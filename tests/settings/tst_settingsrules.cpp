// Loading a settings image without a window holds and changes its values exactly as the
// configurator's window does, so that every program sends the same bytes for one file.

#include "core/errors.h"
#include "settings/defaults.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"
#include "settings/settingsrules.h"
#include "settings/settingsvalues.h"

#include <QTest>

namespace {

// "slot=text" changes applied to the default image.
SettingsImage defaultsWith(const QStringList& changes)
{
    SettingsImage image;
    fillDefaultImage(image);
    for (const QString& c : changes) {
        const qsizetype eq = c.indexOf(u'=');
        image.setSlot(c.left(eq).toInt(), c.mid(eq + 1));
    }
    return image;
}

SettingsImage sent(const SettingsValues& values)
{
    SettingsImage image;
    EncodeSettings(image, values, 0);
    return image;
}

} // namespace

class TestSettingsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a freshly started window sends after loading the image: the slots given.
    void loadedAsTheWindowLoads_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("slots");
        QTest::newRow("defaults") << QStringList{} << QStringList{"22=6", "23=95", "82=0", "77=1", "97=0"};
        QTest::newRow("KH sets the pH limits after they were read")
            << QStringList{"82=10"}
            << QStringList{"22=7", "23=0", "24=7", "25=30", "26=7", "27=5", "28=7", "29=35"};
        QTest::newRow("KH 0 keeps the pH limits read")
            << QStringList{"22=6", "23=50", "28=8", "29=0"} << QStringList{"22=6", "23=50", "28=8", "29=0"};
        QTest::newRow("KH above its range sets from the top")
            << QStringList{"82=40"}
            << QStringList{"82=25", "22=7", "23=40", "24=7", "25=70", "26=7", "27=45"};
        QTest::newRow("night limits from the day limits as held")
            << QStringList{"82=1"}
            << QStringList{"22=6", "23=0", "24=6", "25=30", "26=6", "27=5", "28=6", "29=35"};
        QTest::newRow("both exclusive options: the later wins")
            << QStringList{"97=2", "99=1"} << QStringList{"97=0", "98=0", "99=1"};
        QTest::newRow("the module alone") << QStringList{"97=2", "99=0"} << QStringList{"97=2", "99=0"};
        QTest::newRow("below the range") << QStringList{"56=0"} << QStringList{"56=1"};
        QTest::newRow("above the range") << QStringList{"28=9", "29=50"} << QStringList{"28=8", "29=99"};
        QTest::newRow("correction below") << QStringList{"64=11"} << QStringList{"64=10"};
        QTest::newRow("minutes of 60") << QStringList{"66=75"} << QStringList{"65=7", "66=59"};
        QTest::newRow("night before its bound") << QStringList{"67=12"} << QStringList{"67=13", "68=0"};
        QTest::newRow("a bound past the top falls away")
            << QStringList{"65=18", "66=0", "67=3"} << QStringList{"65=18", "67=3"};
        QTest::newRow("hour past the day")
            << QStringList{"14=24", "16=25"} << QStringList{"14=23", "15=59", "16=23", "17=59"};
        QTest::newRow("no fan mode: the new window's stays")
            << QStringList{"77=0", "1=100"} << QStringList{"77=1", "78=0", "79=0", "1=0"};
        QTest::newRow("two fan modes: the later wins")
            << QStringList{"78=1", "79=1", "1=9", "87=300"}
            << QStringList{"77=0", "78=0", "79=1", "1=0", "87=255"};
        QTest::newRow("programme seconds") << QStringList{"1034=60"} << QStringList{"1034=59"};
        QTest::newRow("programme hour")
            << QStringList{"1039=24"} << QStringList{"1039=23", "1040=59", "1041=59"};
    }
    void loadedAsTheWindowLoads()
    {
        QFETCH(QStringList, changes);
        QFETCH(QStringList, slots);
        const SettingsImage image = sent(SettingsRules::loadedSettings(defaultsWith(changes)));
        for (const QString& s : slots) {
            const qsizetype eq = s.indexOf(u'=');
            QVERIFY2(image.slot(s.left(eq).toInt()) == s.mid(eq + 1),
                     qPrintable(s + QStringLiteral(", sent ") + image.slot(s.left(eq).toInt())));
        }
        // What a window sends loads back unchanged.
        QCOMPARE(loadingChanges(image), QStringList());
    }

    // The KH and the exclusive options act on a change only, as the window's handlers do:
    // a window that already shows the file's KH keeps the pH limits read.
    void rulesFollowChangesOnly()
    {
        const SettingsImage image = defaultsWith({"82=10", "22=6", "23=50"});
        SettingsValues fresh = SettingsValues::defaults();
        SettingsRules::loadSettings(image, fresh);
        QCOMPARE(fresh.value(Setting::PhDayMin), 700);
        SettingsValues sameKh = SettingsValues::defaults();
        sameKh.setValue(Setting::Kh, 10);
        SettingsRules::loadSettings(image, sameKh);
        QCOMPARE(sameKh.value(Setting::PhDayMin), 650);
    }

    // A slot that is no number stops the load there, with what came before set.
    void conversionErrorLeavesWhatWasSet()
    {
        SettingsValues values = SettingsValues::defaults();
        QVERIFY_THROWS_EXCEPTION(ConversionError,
                                 SettingsRules::loadSettings(defaultsWith({"65=9", "82=x", "97=1"}), values));
        QCOMPARE(values.value(Setting::DayStart), 900);
        QVERIFY(!values.isChecked(Setting::ExtraModule));
    }
};

QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settingsrules.moc"
