// The small handlers between editors on the real window: lower bounds of the pairs,
// the pH band from KH, the exclusive options, the download gauge, the folder label.

#include "tests/configurator/tst_behaviour_window.h"

#include "controls/gauge.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

// Receives what the default folder opener hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class TestHandlers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Setting the second time of a pair moves its bound to the partner plus the margin
    // and holds it there at once; a bound at or past 23:59 is no bound.
    void timePairBounds_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("firstValue");
        QTest::addColumn<int>("secondValue");
        QTest::addColumn<int>("expected");
        QTest::newRow("night below day + 6 h") << "CurrencyEdit1"
                                               << "CurrencyEdit2" << 700 << 1200 << 1300;
        QTest::newRow("night above bound") << "CurrencyEdit1"
                                           << "CurrencyEdit2" << 700 << 1301 << 1301;
        QTest::newRow("day 17:59: no bound") << "CurrencyEdit1"
                                             << "CurrencyEdit2" << 1759 << 100 << 100;
        QTest::newRow("day 20:00: no bound") << "CurrencyEdit1"
                                             << "CurrencyEdit2" << 2000 << 500 << 500;
        QTest::newRow("light A") << "CurrencyEdit7"
                                 << "CurrencyEdit8" << 1000 << 1030 << 1100;
        QTest::newRow("light A 22:59: no bound") << "CurrencyEdit7"
                                                 << "CurrencyEdit8" << 2259 << 30 << 30;
        QTest::newRow("light B") << "CurrencyEdit9"
                                 << "CurrencyEdit10" << 1300 << 1200 << 1400;
        QTest::newRow("LED dusk") << "CurrencyEdit11"
                                  << "CurrencyEdit12" << 900 << 800 << 1000;
        QTest::newRow("LED 23:00: no bound") << "CurrencyEdit11"
                                             << "CurrencyEdit12" << 2300 << 100 << 100;
    }
    void timePairBounds()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, firstValue);
        QFETCH(int, secondValue);
        BehaviourWindow w;
        w.editor().setValue(settingOf(first), firstValue);
        w.editor().setValue(settingOf(second), secondValue);
        QTEST(w.editor().value(settingOf(second)), "expected");
    }

    // The bound follows the first time only when the second one changes.
    void nightBoundMovesWithNightOnly()
    {
        BehaviourWindow w;
        auto* night = w.get<TimeEdit>(QStringLiteral("CurrencyEdit2"));
        w.editor().setValue(Setting::DayStart, 700);
        night->setValue(1800);
        QCOMPARE(night->minValue(), 1300);
        w.editor().setValue(Setting::DayStart, 1000);
        QCOMPARE(night->minValue(), 1300);
        night->setValue(1400);
        QCOMPARE(night->minValue(), 1600);
        QCOMPARE(night->value(), 1600);
    }

    // Typed by the user, a night start below the bound is raised once the edit is left.
    void typedNightStartRaisedOnLeaving()
    {
        BehaviourWindow w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        w.form.activateWindow();
        w.unlock();
        auto* night = w.get<TimeEdit>(QStringLiteral("CurrencyEdit2"));
        auto* day = w.get<TimeEdit>(QStringLiteral("CurrencyEdit1"));
        night->setFocus();
        QTRY_VERIFY(night->hasFocus());
        night->selectAll();
        QTest::keyClicks(night, QStringLiteral("1200"));
        day->setFocus();
        QTRY_VERIFY(!night->hasFocus());
        QCOMPARE(night->value(), 1300);
        QCOMPARE(night->formattedText(), QStringLiteral("13:00"));
    }

    // A down step of a maximum holds it to the minimum plus the margin from then on.
    void bottomClickBounds_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("afterStep");
        QTest::addColumn<int>("lowest"); // what setting far below gives afterwards
        QTest::newRow("Tmax day 25.5") << "RxSpinEdit1"
                                       << "RxSpinEdit2" << 250 << 255 << 255 << 255;
        QTest::newRow("Tmax day room left") << "RxSpinEdit1"
                                            << "RxSpinEdit2" << 250 << 290 << 289 << 255;
        QTest::newRow("Tmax night") << "RxSpinEdit3"
                                    << "RxSpinEdit4" << 240 << 245 << 245 << 245;
        QTest::newRow("pH max day") << "RxSpinEdit7"
                                    << "RxSpinEdit8" << 700 << 705 << 705 << 705;
        QTest::newRow("pH max night") << "RxSpinEdit9"
                                      << "RxSpinEdit10" << 650 << 700 << 699 << 655;
    }
    void bottomClickBounds()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(int, afterStep);
        BehaviourWindow w;
        w.unlock();
        auto* max = w.get<SpinEdit>(maximum);
        w.editor().setValue(settingOf(minimum), minValue);
        w.editor().setValue(settingOf(maximum), maxValue);
        QTest::keyClick(max, Qt::Key_Down);
        QCOMPARE(max->value(), afterStep);
        QTest::keyClick(max, Qt::Key_Down);
        QCOMPARE(max->value(), qMax(afterStep - 1, minValue + 5));
        max->setValue(0);
        QTEST(max->value(), "lowest");
    }

    // Only a down step sets the bound: the form's own holds until then.
    void upStepsAndProgramSetNoBound()
    {
        BehaviourWindow w;
        w.unlock();
        auto* max = w.get<SpinEdit>(QStringLiteral("RxSpinEdit2"));
        w.editor().setValue(Setting::TempDayMin, 250);
        QTest::keyClick(max, Qt::Key_Up);
        max->setValue(170);
        QCOMPARE(max->value(), 170);
        max->setValue(0);
        QCOMPARE(max->value(), 160);
    }

    void phBandFromKh_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("kh");
        QTest::addColumn<QList<int>>("ph"); // day min, day max, night min, night max
        QTest::newRow("1") << 0 << 1 << QList<int>{600, 630, 605, 635};
        QTest::newRow("10") << 0 << 10 << QList<int>{700, 730, 705, 735};
        QTest::newRow("25") << 0 << 25 << QList<int>{740, 770, 745, 775};
        QTest::newRow("0") << 10 << 0 << QList<int>{695, 705, 700, 710};
    }
    void phBandFromKh()
    {
        QFETCH(int, before);
        QFETCH(int, kh);
        QFETCH(QList<int>, ph);
        BehaviourWindow w;
        w.editor().setValue(Setting::Kh, before);
        w.editor().setValue(Setting::Kh, kh);
        const char* spins[] = {"RxSpinEdit7", "RxSpinEdit8", "RxSpinEdit9", "RxSpinEdit10"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.editor().value(settingOf(QLatin1String(spins[i]))), ph[i]);
    }

    // A lone sign is no number and reads as 0; a negative KH has no band and is left alone.
    void khWhileTyping()
    {
        BehaviourWindow w;
        w.unlock();
        auto* kh = w.get<SpinEdit>(QStringLiteral("RxSpinEdit12"));
        kh->setValue(10);
        QCOMPARE(w.editor().value(Setting::PhDayMin), 700);
        kh->selectAll();
        QTest::keyClicks(kh, QStringLiteral("-"));
        QCOMPARE(w.editor().value(Setting::PhDayMin), 695);
        w.editor().setValue(Setting::PhDayMin, 650);
        QTest::keyClicks(kh, QStringLiteral("3"));
        QCOMPARE(kh->typedValue(), std::optional<int>(-3));
        QCOMPARE(kh->value(), 0); // what leaving the spin would keep, and what a save stores
        QCOMPARE(w.editor().value(Setting::PhDayMin), 650);
        QCOMPARE(w.editor().value(Setting::PhDayMax), 705);
        kh->clear();
        QCOMPARE(w.editor().value(Setting::PhDayMin), 695);
        QCOMPARE(w.editor().value(Setting::PhNightMax), 710);
    }

    // The box ticked last stays ticked, whichever it is.
    void exclusiveOptions_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("module after top-up") << "CheckBox1019"
                                             << "CheckBox3";
        QTest::newRow("top-up after module") << "CheckBox3"
                                             << "CheckBox1019";
    }
    void exclusiveOptions()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        BehaviourWindow w;
        w.editor().setChecked(settingOf(first), true);
        QVERIFY(w.editor().isChecked(settingOf(first)));
        w.editor().setChecked(settingOf(last), true);
        QVERIFY(w.editor().isChecked(settingOf(last)));
        QVERIFY(!w.editor().isChecked(settingOf(first)));
        // Unticking the one left ticked changes the other no further.
        w.editor().setChecked(settingOf(last), false);
        QVERIFY(!w.editor().isChecked(settingOf(first)));
        QVERIFY(!w.editor().isChecked(settingOf(last)));
    }

    void downloadGaugeClearedOnMouseMove_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("after");
        QTest::newRow("100") << 100 << 0;
        QTest::newRow("99") << 99 << 99;
        QTest::newRow("0") << 0 << 0;
    }
    void downloadGaugeClearedOnMouseMove()
    {
        QFETCH(int, progress);
        BehaviourWindow w;
        w.unlock();
        QWidget* panel = w.widget(QStringLiteral("GroupBox14"));
        auto* gauge = w.get<Gauge>(QStringLiteral("Gauge1"));
        gauge->setProgress(progress);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
        QTEST(gauge->progress(), "after");
    }

    // A click on the file-name label opens the folder of its hint, spaces and quotes included.
    void labelClickOpensHintFolder()
    {
        BehaviourWindow w;
        w.unlock();
        auto* label = w.get<QLabel>(QStringLiteral("RxLabel1"));
        const QString folder = QStringLiteral("/tmp/moje ustawienia \"lato\" & zima");
        label->setToolTip(folder);

        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QTest::mouseClick(label, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});

        QStringList opened;
        w.behaviour->handlers().setFolderOpener([&opened](const QString& f) { opened << f; });
        QTest::mouseClick(label, Qt::RightButton);
        QCOMPARE(opened, QStringList());
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(opened, QStringList{folder});
    }
};

QTEST_MAIN(TestHandlers)
#include "tst_behaviour_handlers.moc"
