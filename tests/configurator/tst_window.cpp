// The configurator window as laid out: the generated timer grids, a sample of every
// kind of control, the locked and unlocked states, stacking, port arrows and wheel.

#include "configurator/layout.h"
#include "configurator/mainform.h"
#include "controls/gauge.h"
#include "controls/messages.h"
#include "controls/picturebutton.h"
#include "controls/radiogroup.h"
#include "controls/slider.h"
#include "controls/spinedit.h"
#include "controls/switch.h"
#include "controls/timeedit.h"
#include "settings/settingsimage.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QWheelEvent>
#include <optional>

namespace {

// Hints of the seven day boxes of a timer row, in column order d = 0 to 6.
const char* const DayHints[] = {"Niedziela", "Poniedziałek", "Wtorek", "Środa",
                                "Czwartek",  "Piątek",       "Sobota"};
// Object names of the three timer sections; index t is timer t + 1, as gridRow and gridIsComplete
// use it.
const char* const TimerBoxes[] = {"GroupBox13", "GroupBox1", "GroupBox9"};

// The label of the given text lying at `pos` in `parent`.
QLabel* labelAt(QWidget* parent, const QPoint& pos, const QString& text)
{
    // Direct children only, so a label inside a nested box is not found here.
    const auto labels = parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (QLabel* label : labels)
        if (label->pos() == pos && label->text() == text)
            return label;
    return nullptr;
}

// The text each kind of widget shows: a box's title, a label's or edit's text, a button's caption,
// and empty for any other kind.
QString caption(QWidget* w)
{
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return box->title();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return {};
}

} // namespace

class WindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One form shared by the look-only tests, built once for the whole run.
    void initTestCase() { m_shared = std::make_unique<MainForm>(m_image); }
    void cleanupTestCase() { m_shared.reset(); }

    // Tests that only look share one window; those that change it get their own.
    void init()
    {
        Messages::setHook([this](const Messages::Request& r) {
            m_messages << r.text;
            return QMessageBox::Ok;
        });
        // Test functions that only read the window; they run on m_shared, so any one of them that
        // changed it would pass the change on to every later one in this list.
        static const QSet<QByteArray> lookOnly{"window",    "gridRow",   "gridIsComplete", "controls",
                                               "timeEdits", "spinEdits", "choices",        "sectionLooks",
                                               "fonts",     "banners"};
        // currentTestFunction gives the running slot's name, matched against the list.
        if (lookOnly.contains(QTest::currentTestFunction())) {
            m_form = m_shared.get();
        } else {
            m_fresh = std::make_unique<MainForm>(m_image);
            m_fresh->setPortSource([] { return QList<PortList::Port>{}; }); // arrows step COMn
            m_form = m_fresh.get();
        }
    }
    void cleanup()
    {
        // The fresh form goes first, and m_form is cleared so no test reaches the form of an
        // earlier one.
        m_fresh.reset();
        m_form = nullptr;
        Messages::setHook({});
        // Any message raised during a test fails it, with the texts joined by '|'.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
    }

    void window()
    {
        QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Konfigurator komputera akwariowego KELVOR II"));
        // With no startUp called, the placement is the design one, 241, 159 at 800 × 600.
        QCOMPARE(m_form->placement(), QRect(241, 159, 800, 600));
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(180, 180, 180));
        QCOMPARE(m_form->font().pixelSize(), 11);
        QVERIFY(!m_form->font().bold());
        // 777 × 1607 is exactly the far corner of the third timer section: 519 + 258 = 777 across
        // and 424 + 1183 = 1607 down.
        QCOMPARE(m_form->content()->size(), QSize(777, 1607));
        QCOMPARE(m_form->scrollArea()->widget(), m_form->content());
        // With tracking, the view follows the bar while it is dragged, not only when it is
        // released.
        QVERIFY(m_form->scrollArea()->verticalScrollBar()->hasTracking());
    }

    void gridRow_data()
    {
        QTest::addColumn<int>("timer");
        QTest::addColumn<int>("row");
        // Rows 1, 2, one in the middle and 48, the last, since a timer holds 96 time edits, two
        // per row.
        for (int t = 0; t < 3; ++t)
            for (int r : {1, 2, 11, 48})
                QTest::addRow("timer %d row %d", t + 1, r) << t << r;
    }
    void gridRow()
    {
        QFETCH(int, timer);
        QFETCH(int, row);
        QWidget* box = m_form->control(QLatin1String(TimerBoxes[timer]));
        QVERIFY(box);
        // Rows lie 24 pixels apart: row 48 sits 1128 below row 1, so its edits are at y = 1158.
        const int y = 24 * (row - 1);

        // On and off edits alternate in the numbering: on is 15 + 96 t + 2 (row − 1) and off one
        // more, e.g. timer 2 (t = 1), row 11 gives CurrencyEdit131 and CurrencyEdit132.
        auto* on =
            m_form->control<TimeEdit>(QStringLiteral("CurrencyEdit%1").arg(15 + 96 * timer + 2 * (row - 1)));
        auto* off =
            m_form->control<TimeEdit>(QStringLiteral("CurrencyEdit%1").arg(16 + 96 * timer + 2 * (row - 1)));
        QVERIFY(on && off);
        QCOMPARE(on->parentWidget(), box);
        QCOMPARE(off->parentWidget(), box);
        QCOMPARE(on->geometry(), QRect(24, 30 + y, 57, 21));
        QCOMPARE(off->geometry(), QRect(88, 30 + y, 57, 21));
        QCOMPARE(on->toolTip(), QStringLiteral("GG:MM:SS - wpisuj jako liczbę np 123000-> 12:30:00"));
        QCOMPARE(off->toolTip(), QStringLiteral("GG:MM:SS - wpisuj jako liczbę np 123515 -> 12:35:15"));
        // Both edits take the same hour format and look: value 0, bold navy text.
        for (TimeEdit* edit : {on, off}) {
            QCOMPARE(edit->displayFormat(), QStringLiteral("00:00:00"));
            QCOMPARE(edit->maxValue(), 235959);
            QCOMPARE(edit->maxLength(), 6);
            QCOMPARE(edit->value(), 0);
            QVERIFY(edit->font().bold());
            QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 128));
        }

        for (int d = 0; d < 7; ++d) {
            // Day boxes number 10 + 336 t + 7 (row − 1) + d, 336 being 48 rows of 7; the last,
            // timer 3 row 48 column 6, is 10 + 672 + 329 + 6 = CheckBox1017.
            auto* day = m_form->control<QCheckBox>(
                QStringLiteral("CheckBox%1").arg(10 + 336 * timer + 7 * (row - 1) + d));
            QVERIFY(day);
            QCOMPARE(day->parentWidget(), box);
            // Columns lie 15 pixels apart from x = 148; only column 5 is 18 wide, the others 17.
            QCOMPARE(day->geometry(), QRect(148 + 15 * d, 32 + y, d == 5 ? 18 : 17, 17));
            QCOMPARE(day->toolTip(), QString::fromUtf8(DayHints[d]));
            QVERIFY(!day->isChecked());
        }

        // Each row is numbered "1." to "48." in a bold 13-pixel label at x = 5.
        QLabel* number = labelAt(box, QPoint(5, 32 + y), QStringLiteral("%1.").arg(row));
        QVERIFY(number);
        QVERIFY(number->font().bold());
        QCOMPARE(number->font().pixelSize(), 13);
        // The dash between the on and off edits lies at x = 81, three pixels higher than the row's
        // number.
        QLabel* minus = labelAt(box, QPoint(81, 29 + y), QStringLiteral("-"));
        QVERIFY(minus);
        QCOMPARE(minus->font().pixelSize(), 16);
        QVERIFY(minus->font().bold());
    }

    // Every name of the numbering exists once and in its own timer, none more.
    void gridIsComplete()
    {
        // Per timer the counts match the numbering ranges, 96 edits and 336 day boxes, and every
        // number in the range has this section as parent; timer 1 holds CurrencyEdit15 to 110 and
        // CheckBox10 to 345.
        for (int t = 0; t < 3; ++t) {
            QWidget* box = m_form->control(QLatin1String(TimerBoxes[t]));
            QCOMPARE(box->findChildren<TimeEdit*>().size(), 96);
            QCOMPARE(box->findChildren<QCheckBox*>().size(), 336);
            for (int n = 15 + 96 * t; n <= 110 + 96 * t; ++n)
                QCOMPARE(m_form->control(QStringLiteral("CurrencyEdit%1").arg(n))->parentWidget(), box);
            for (int n = 10 + 336 * t; n <= 345 + 336 * t; ++n)
                QCOMPARE(m_form->control(QStringLiteral("CheckBox%1").arg(n))->parentWidget(), box);
        }
        // findChildren searches the whole content, so a count of 1 rules out a second widget with
        // the last day box's name.
        QCOMPARE(m_form->content()->findChildren<QWidget*>(QStringLiteral("CheckBox1017")).size(), 1);
        // CheckBox1018 to 1020 lie outside the grids, so no number follows 1020; CurrencyEdit303
        // is the manual time edit, so 304 must not exist.
        QVERIFY(!m_form->control(QStringLiteral("CheckBox1021")));
        QVERIFY(!m_form->control(QStringLiteral("CurrencyEdit304")));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry"); // width 0: sized to its text
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        // A caption or hint given as nullptr becomes a null string, which controls() skips; "" is
        // an empty but not null string and must match exactly.
        auto row = [](const char* name, const char* kind, const char* parent, QRect geometry,
                      const char* caption, const char* hint) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromLatin1(kind)
                                << QString::fromLatin1(parent) << geometry << QString::fromUtf8(caption)
                                << QString::fromUtf8(hint);
        };
        row("Label8", "QLabel", "content", {10, 49, 0, 0}, "1.", "");
        // The two arrows sit either side of the port field, "<" for the lower number and ">" for
        // the higher.
        row("SpeedButton17", "PictureButton", "content", {27, 45, 21, 21}, "<", "Niższy numer");
        row("Edit1", "QLineEdit", "content", {48, 46, 49, 21}, "COM1",
            "Wybierz port do którego podłączony jest KELVOR II");
        row("SpeedButton18", "PictureButton", "content", {96, 45, 21, 21}, ">", "Wyższy numer");
        row("RxSwitch1", "Switch", "content", {144, 39, 49, 33}, "", "Połącz z KELVOR 2");
        // Image1 and Image2 share one rectangle; lockedAtStart checks which of the two is visible
        // in each state.
        row("Image1", "QLabel", "content", {8, 5, 769, 30}, "", "");
        row("Image2", "QLabel", "content", {8, 5, 769, 30}, "", "");
        row("GroupBox14", "QGroupBox", "content", {200, 40, 385, 109}, " Panel sterowania ", "");
        row("SpeedButton6", "PictureButton", "GroupBox14", {120, 12, 41, 41}, "",
            "Wczytaj wartości domyślne");
        row("SpeedButton3", "PictureButton", "GroupBox14", {120, 60, 89, 41}, "",
            "Wyślij poniższe ustawienia do sterownika");
        row("SpeedButton5", "PictureButton", "GroupBox14", {280, 60, 97, 41}, "",
            "Synchronizuj zegar KELVOR II z komputerem");
        row("SpeedButton13", "PictureButton", "GroupBox14", {176, 12, 89, 41}, "", "");
        // Gauge1 lies inside SpeedButton13's rectangle, three pixels in on each side: 176 + 89 =
        // 265 against 179 + 83 = 262.
        row("Gauge1", "Gauge", "GroupBox14", {179, 15, 83, 35}, "", "");
        row("Gauge3", "Gauge", "GroupBox14", {11, 63, 35, 35}, "", "");
        row("Label327", "QLabel", "GroupBox14", {18, 18, 0, 0}, "Plik konfiguracji", "");
        row("RxLabel1", "QLabel", "GroupBox14", {15, 35, 87, 13}, "*.*", "C:\\");
        row("Bevel2", "QFrame", "GroupBox14", {280, 15, 97, 31}, "",
            "Czas komputera, aby ustawić ręczne czas sterownika kliknij 2 razy lewym myszki");
        row("Label5", "QLabel", "GroupBox14", {282, 22, 0, 0}, nullptr,
            "Czas PC, aby ustawić ręczne czas KELVOR II kliknij 2 razy lewym myszki");
        // GroupBox10 lies over the right end of GroupBox14: it spans x 472 to 585, where
        // GroupBox14 spans 200 to 585.
        row("GroupBox10", "QGroupBox", "content", {472, 40, 113, 109}, "Ustaw czas", "");
        row("DateEdit1", "DateEdit", "GroupBox10", {8, 16, 97, 21}, "", "Ustaw aktualną datę");
        row("CurrencyEdit303", "TimeEdit", "GroupBox10", {8, 38, 97, 21}, nullptr,
            "GG:MM:SS - wpisuj jako liczbę np 123000-> 12:30:00");
        row("SpeedButton8", "PictureButton", "GroupBox10", {8, 60, 97, 41}, "", "Wyjście");
        row("GroupBox2", "QGroupBox", "content", {8, 74, 185, 75}, " 3. Pory doby ", "");
        row("Label1", "QLabel", "GroupBox2", {8, 24, 0, 0}, "Poczatek dnia    [GG:MM]", "");
        row("CurrencyEdit2", "TimeEdit", "GroupBox2", {136, 44, 41, 21}, nullptr, "");
        row("GroupBox7", "QGroupBox", "content", {8, 154, 185, 265}, " 4. Oswietlenie ", "");
        row("Label40", "QLabel", "GroupBox7", {128, 48, 0, 0}, "-", "");
        row("RxSpinEdit14", "SpinEdit", "GroupBox7", {136, 96, 41, 21}, nullptr, "1-30min.");
        row("GroupBox11", "QGroupBox", "GroupBox7", {8, 120, 169, 65}, " Diody LED ", "");
        row("Label18", "QLabel", "GroupBox11", {104, 20, 0, 0}, "Zmierzch", "");
        row("CurrencyEdit12", "TimeEdit", "GroupBox7", {112, 154, 41, 21}, nullptr,
            "Godzina - początek ściemniania");
        row("RadioGroup2", "RadioGroup", "GroupBox7", {8, 192, 169, 65}, " ", "");
        row("GroupBox3", "QGroupBox", "content", {200, 154, 193, 265}, " 5. Temperatura ", "");
        row("RxSpinEdit2", "SpinEdit", "GroupBox3", {128, 24, 49, 21}, nullptr, "Tmax");
        row("RxSpinEdit6", "SpinEdit", "GroupBox3", {128, 80, 49, 21}, nullptr, "+/-0.5");
        row("GroupBox6", "QGroupBox", "GroupBox3", {8, 112, 177, 145}, " Tryb pracy wiatraka ", "");
        row("RadioButton2", "QRadioButton", "GroupBox6", {88, 32, 0, 0}, "Obroty MIN.", "");
        row("Label326", "QLabel", "GroupBox6", {86, 66, 0, 0}, "/", "");
        // The slider's hint is the interlocks' from the start.
        row("RxSlider1", "Slider", "GroupBox6", {8, 104, 161, 33}, nullptr, nullptr);
        row("CurrencyEdit5", "TimeEdit", "GroupBox3", {40, 174, 41, 21}, nullptr,
            "Czas załączenia - nie godzina!");
        row("GroupBox8", "QGroupBox", "content", {400, 154, 185, 265}, " 6. PH wody ", "");
        row("RxSpinEdit12", "SpinEdit", "GroupBox8", {120, 19, 41, 21}, nullptr,
            "Zmierz wartość KH Twojej wody i ustaw w tym oknie");
        row("GroupBox4", "QGroupBox", "GroupBox8", {8, 152, 169, 105}, " Pompa natleniająca - CYKL", "");
        row("CurrencyEdit14", "TimeEdit", "GroupBox4", {112, 70, 41, 21}, nullptr,
            "Czas wyłączenia - nie godzina!");
        row("Label382", "QLabel", "GroupBox4", {113, 58, 0, 0}, "Przerwa", "");
        row("GroupBox5", "QGroupBox", "content", {592, 40, 185, 380}, " 7. Ustawienia ", "");
        row("RadioGroup4", "RadioGroup", "GroupBox5", {8, 168, 169, 65}, " ", "");
        row("GroupBox12", "QGroupBox", "GroupBox5", {8, 248, 169, 95}, " Pozostałe opcje ", "");
        row("CheckBox7", "QCheckBox", "GroupBox12", {8, 32, 0, 0}, "Dźwięk klawiszy", nullptr);
        row("Label7", "QLabel", "GroupBox5", {16, 351, 0, 0}, "Czas uspienia alarmów ", "");
        row("RxSpinEdit15", "SpinEdit", "GroupBox5", {128, 348, 41, 21}, nullptr, "0-59 min.");
        // The three timer sections are 258 wide at x = 7, 263 and 519, so each overlaps the next
        // by two pixels: 7 + 258 = 265.
        row("GroupBox13", "QGroupBox", "content", {7, 424, 258, 1183}, " 8. Timer 1 ", "");
        row("GroupBox1", "QGroupBox", "content", {263, 424, 258, 1183}, " 9. Timer 2 ", "");
        row("GroupBox9", "QGroupBox", "content", {519, 424, 258, 1183}, " 10. Timer 3 ", "");
        row("Label278", "QLabel", "GroupBox9", {20, 15, 105, 13}, "Wlącz od................do", "");
        row("Label130", "QLabel", "GroupBox1", {156, 18, 0, 0}, "Harmonogram tyg.", "");
        // The dedicated-output boxes sit on the content at y = 421, three pixels above the timer
        // sections' top at 424.
        row("CheckBox1018", "QCheckBox", "content", {129, 421, 0, 0}, "Wyjscie dedykowane",
            "Wykorzystaj ten timer jako sterowanie lampą UV");
        row("CheckBox1019", "QCheckBox", "content", {385, 421, 0, 0}, "Wyjscie dedykowane",
            "Wykorzystaj ten timer jako sterowanie auto-dolewką - TIMER 2 zostanie wyłączony");
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QWidget* w = m_form->control(name);
        QVERIFY(w);
        QCOMPARE(w->objectName(), name);
        // inherits matches by class name, so a subclass of the kind passes too; a failure prints
        // the actual class.
        QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // Position is always checked; height only where the row gives a width.
        QCOMPARE(w->pos(), geometry.topLeft());
        if (geometry.width() > 0)
            QCOMPARE(w->height(), geometry.height());
        // A caption may widen a box or label in a wider face, never narrow it.
        if (geometry.width() > 0 && qobject_cast<QCheckBox*>(w) == nullptr &&
            qobject_cast<QLabel*>(w) == nullptr)
            QCOMPARE(w->width(), geometry.width());
        // For check boxes and labels the given width is a lower bound only; rows with width 0
        // always pass this.
        QVERIFY(w->width() >= geometry.width());
        // A null caption or hint is not checked for that row.
        if (!caption.isNull())
            QCOMPARE(::caption(w), caption);
        if (!hint.isNull())
            QCOMPARE(w->toolTip(), hint);
    }

    void timeEdits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("start");
        // Start values hold hours and minutes as one integer: 700 is 07:00 and 1900 is 19:00.
        QTest::newRow("day start") << "CurrencyEdit1"
                                   << "00:00" << 2359 << 700;
        QTest::newRow("night start") << "CurrencyEdit2"
                                     << "00:00" << 2359 << 1900;
        QTest::newRow("light A off") << "CurrencyEdit8"
                                     << "00:00" << 2359 << 1800;
        QTest::newRow("light B on") << "CurrencyEdit9"
                                    << "00:00" << 2359 << 1300;
        QTest::newRow("dawn") << "CurrencyEdit11"
                              << "00:00" << 2359 << 900;
        QTest::newRow("dusk") << "CurrencyEdit12"
                              << "00:00" << 2359 << 2100;
        // These two edits reach only 1259, not 2359.
        QTest::newRow("fan work") << "CurrencyEdit5"
                                  << "00:00" << 1259 << 0;
        QTest::newRow("pump night pause") << "CurrencyEdit14"
                                          << "00:00" << 1259 << 0;
        // Only the manual time edit carries seconds, up to 235959.
        QTest::newRow("manual time") << "CurrencyEdit303"
                                     << "00:00:00" << 235959 << 0;
    }
    void timeEdits()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(int, maxValue);
        QFETCH(int, start);
        auto* edit = m_form->control<TimeEdit>(name);
        QVERIFY(edit);
        QCOMPARE(edit->displayFormat(), format);
        QCOMPARE(edit->minValue(), 0);
        QCOMPARE(edit->maxValue(), maxValue);
        // One typed digit per 0 in the format: 4 for "00:00", 6 for "00:00:00".
        QCOMPARE(edit->maxLength(), format.count(u'0'));
        QCOMPARE(edit->value(), start);
        QVERIFY(edit->font().bold());
    }

    void spinEdits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("start");
        // Values are kept in units of the last decimal: Tmin day's 250 with one decimal reads
        // 25.0, and pH min day's 695 with two reads 6.95.
        QTest::newRow("HQI delay") << "RxSpinEdit14" << 0 << 1 << 30 << 1;
        QTest::newRow("Tmin day") << "RxSpinEdit1" << 1 << 150 << 490 << 250;
        QTest::newRow("Tmax day") << "RxSpinEdit2" << 1 << 160 << 499 << 290;
        QTest::newRow("Tmax night") << "RxSpinEdit4" << 1 << 160 << 499 << 270;
        QTest::newRow("alarm") << "RxSpinEdit5" << 1 << 0 << 99 << 25;
        // The correction runs from −5 to 5 tenths, that is −0.5 to 0.5.
        QTest::newRow("correction") << "RxSpinEdit6" << 1 << -5 << 5 << 0;
        QTest::newRow("KH") << "RxSpinEdit12" << 0 << 0 << 25 << 0;
        QTest::newRow("pH min day") << "RxSpinEdit7" << 2 << 400 << 894 << 695;
        QTest::newRow("pH max night") << "RxSpinEdit10" << 2 << 410 << 899 << 710;
        QTest::newRow("pH alarm") << "RxSpinEdit11" << 2 << 0 << 250 << 20;
        QTest::newRow("alarm sleep") << "RxSpinEdit15" << 0 << 0 << 59 << 15;
    }
    void spinEdits()
    {
        QFETCH(QString, name);
        QFETCH(int, decimals);
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(int, start);
        auto* spin = m_form->control<SpinEdit>(name);
        QVERIFY(spin);
        QCOMPARE(spin->decimals(), decimals);
        QCOMPARE(spin->minValue(), minValue);
        QCOMPARE(spin->maxValue(), maxValue);
        QCOMPARE(spin->increment(), 1); // one unit of the decimals: 1, 0.1 or 0.01
        QCOMPARE(spin->value(), start);
    }

    void choices()
    {
        // The states every check box has in a form just built.
        for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5",
                                 "CheckBox1018", "CheckBox1019", "CheckBox1020"})
            QVERIFY2(!m_form->control<QCheckBox>(QLatin1String(name))->isChecked(), name);
        for (const char* name : {"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9"})
            QVERIFY2(m_form->control<QCheckBox>(QLatin1String(name))->isChecked(), name);
        QVERIFY(m_form->control<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
        QVERIFY(!m_form->control<QRadioButton>(QStringLiteral("RadioButton2"))->isChecked());
        QVERIFY(!m_form->control<QRadioButton>(QStringLiteral("RadioButton3"))->isChecked());
        const QStringList items[] = {{"częste", "rzdkie", "sporadyczne"},
                                     {"powiadamianie SMS", "moduł użytkownika 1", "moduł użytkownika 2"},
                                     {"duże znaki pomiarów", "duże znaki zegara", "cykl zmiany LCD"},
                                     {"dzień", "noc", "cała doba"}};
        // Listed in the same order as items above, RadioGroup2 first.
        const char* groups[] = {"RadioGroup2", "RadioGroup1", "RadioGroup3", "RadioGroup4"};
        for (int i = 0; i < 4; ++i) {
            auto* group = m_form->control<RadioGroup>(QLatin1String(groups[i]));
            QCOMPARE(group->items(), items[i]);
            // −1 means no item is chosen yet.
            QCOMPARE(group->itemIndex(), -1);
        }
        auto* slider = m_form->control<Slider>(QStringLiteral("RxSlider1"));
        QCOMPARE(slider->maximum(), 255);
        QCOMPARE(slider->value(), 0);
        QVERIFY(m_form->control<QLabel>(QStringLiteral("RxLabel1"))->wordWrap());
        // The port field cannot be typed in; the arrows and choosePort set it.
        QVERIFY(m_form->control<QLineEdit>(QStringLiteral("Edit1"))->isReadOnly());
    }

    // Captions in their section's colour, on the section's background; labels regular
    // black, editors bold.
    void sectionLooks_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QColor>("caption");
        QTest::addColumn<QColor>("background");
        QTest::newRow("3") << "GroupBox2" << QColor(0, 128, 128) << QColor(213, 217, 196);
        QTest::newRow("4") << "GroupBox7" << QColor(0, 0, 128) << QColor(202, 206, 210);
        QTest::newRow("5") << "GroupBox3" << QColor(128, 0, 0) << QColor(221, 203, 202);
        QTest::newRow("6") << "GroupBox8" << QColor(0, 128, 0) << QColor(201, 211, 202);
        QTest::newRow("7") << "GroupBox5" << QColor(128, 0, 128) << QColor(214, 199, 213);
        QTest::newRow("8") << "GroupBox13" << QColor(0, 0, 128) << QColor(180, 180, 180);
        QTest::newRow("10") << "GroupBox9" << QColor(0, 0, 128) << QColor(180, 180, 180);
        QTest::newRow("manual panel") << "GroupBox10" << QColor(0, 0, 128) << QColor(180, 180, 180);
    }
    void sectionLooks()
    {
        QFETCH(QString, box);
        QFETCH(QColor, caption);
        QFETCH(QColor, background);
        auto* group = m_form->control<QGroupBox>(box);
        QVERIFY(group->font().bold());
        QCOMPARE(group->palette().color(QPalette::Window), background);
        // What the style is given to draw the caption with, in the locked state too:
        // a proxy style set on the box records the option its paint hands over.
        struct Recorder : QProxyStyle
        {
            // A copy of the option of the last CC_GroupBox drawn, empty until one is drawn.
            std::optional<QStyleOptionGroupBox> option;
            void drawComplexControl(ComplexControl control, const QStyleOptionComplex* o, QPainter* p,
                                    const QWidget* w) const override
            {
                if (control == CC_GroupBox)
                    const_cast<Recorder*>(this)->option = *qstyleoption_cast<const QStyleOptionGroupBox*>(o);
                QProxyStyle::drawComplexControl(control, o, p, w);
            }
        };
        // Sets the proxy on this box alone, grabs the box so it paints off screen, and returns it
        // to the application style before deleting the proxy, so the box never holds a deleted
        // style; an empty result means no group box was drawn.
        const auto record = [&] {
            auto* recorder = new Recorder;
            group->setStyle(recorder);
            group->grab();
            group->setStyle(nullptr);
            std::optional<QStyleOptionGroupBox> option = recorder->option;
            delete recorder;
            return option;
        };
        const std::optional<QStyleOptionGroupBox> option = record();
        QVERIFY(option);
        QCOMPARE(option->textColor, caption);
        // The shared form is unconnected, so its sections are disabled, and the disabled
        // WindowText must carry the caption colour as well.
        QCOMPARE(option->palette.color(QPalette::Disabled, QPalette::WindowText), caption);
        // Frame and background in the box's own state: the colour group of a plain option.
        QStyleOption plain;
        // initFrom takes palette and state from the box, giving the colour group a plain option
        // would carry for it.
        plain.initFrom(group);
        QCOMPARE(option->palette.currentColorGroup(), plain.palette.currentColorGroup());
        QCOMPARE(option->palette.color(QPalette::Dark), plain.palette.color(QPalette::Dark));
        QCOMPARE(option->palette.color(QPalette::Window), plain.palette.color(QPalette::Window));

        // A palette changed later reaches the style, the caption colour with it.
        const QPalette before = group->palette();
        QPalette changed = before;
        changed.setColor(QPalette::Window, QColor(1, 2, 3));
        group->setPalette(changed);
        const std::optional<QStyleOptionGroupBox> later = record();
        group->setPalette(before);
        QVERIFY(later);
        // The new window colour reaches the option, while the caption colour is still applied over
        // it.
        QCOMPARE(later->palette.color(QPalette::Window), QColor(1, 2, 3));
        QCOMPARE(later->palette.color(QPalette::Disabled, QPalette::WindowText), caption);
    }

    void fonts()
    {
        // Fonts of named controls, compared against the window's regular 11-pixel face.
        auto font = [&](const char* name) { return m_form->control(QLatin1String(name))->font(); };
        QVERIFY(!font("Label1").bold());
        QCOMPARE(font("Label1").pixelSize(), 11);
        QVERIFY(font("CurrencyEdit1").bold());
        QVERIFY(font("RxSpinEdit7").bold());
        QVERIFY(font("Label29").bold());
        QCOMPARE(font("Label29").pixelSize(), 16);
        QVERIFY(font("Label5").bold());
        QCOMPARE(font("Label5").pixelSize(), 13);
        // GroupBox11, nested in GroupBox7, has a regular caption, unlike the bold top-level
        // sections.
        QVERIFY(!font("GroupBox11").bold());
        QVERIFY(!font("Label180").bold());
        QVERIFY(!font("CheckBox1020").bold());
        QVERIFY(font("Edit1").bold());
        QVERIFY(font("Label8").bold());
        QCOMPARE(m_form->control(QStringLiteral("Label5"))
                     ->palette()
                     .color(QPalette::Active, QPalette::WindowText),
                 QColor(0, 0, 128));
        QCOMPARE(m_form->control(QStringLiteral("Label1"))
                     ->palette()
                     .color(QPalette::Active, QPalette::WindowText),
                 QColor(0, 0, 0));
        // The dedicated-output box is navy, like the timer sections' captions.
        QCOMPARE(m_form->control(QStringLiteral("CheckBox1018"))
                     ->palette()
                     .color(QPalette::Active, QPalette::WindowText),
                 QColor(0, 0, 128));
    }

    void gauges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("covers");
        // Each gauge names the button it lies on.
        QTest::newRow("download") << "Gauge1"
                                  << "SpeedButton4";
        QTest::newRow("upload") << "Gauge2"
                                << "SpeedButton3";
        QTest::newRow("file load") << "Gauge3"
                                   << "SpeedButton1";
        QTest::newRow("file save") << "Gauge4"
                                   << "SpeedButton2";
    }
    void gauges()
    {
        QFETCH(QString, name);
        QFETCH(QString, covers);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        // Connected, so the covers are hidden and the button itself is the topmost widget at the
        // gauge's centre.
        m_form->setConnectedState(true);
        auto* gauge = m_form->control<Gauge>(name);
        QWidget* button = m_form->control(covers);
        // The gauge starts hidden and at zero.
        QVERIFY(!gauge->isVisible());
        QCOMPARE(gauge->progress(), 0);
        QVERIFY(button->geometry().contains(gauge->geometry()));
        QWidget* panel = button->parentWidget();
        // childAt skips hidden widgets, so the button is found until the gauge is shown; after
        // that the gauge lies above it.
        QCOMPARE(panel->childAt(gauge->geometry().center()), button);
        gauge->show();
        QCOMPARE(panel->childAt(gauge->geometry().center()), gauge);
    }

    void lockedAtStart_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("at start") << false;
        QTest::newRow("switched on") << true;
        // Switched on and off again: unconnected, as at start.
        QTest::newRow("switched on and off") << false;
    }
    void lockedAtStart()
    {
        QFETCH(bool, connected);
        auto* rxSwitch = m_form->control<Switch>(QStringLiteral("RxSwitch1"));
        if (QTest::currentDataTag() != QByteArray("at start"))
            rxSwitch->setOn(true);
        if (QTest::currentDataTag() == QByteArray("switched on and off")) {
            // A gauge is shown before switching off, to check that switching off hides it again.
            m_form->control(QStringLiteral("Gauge1"))->show();
            rxSwitch->setOn(false);
            QVERIFY(m_form->control(QStringLiteral("Gauge1"))->isHidden());
        }
        QCOMPARE(m_form->isConnectedState(), connected);
        // The sections and the three dedicated-output boxes are enabled only while connected.
        for (const char* name :
             {"GroupBox2", "GroupBox3", "GroupBox5", "GroupBox7", "GroupBox8", "GroupBox13", "GroupBox1",
              "GroupBox9", "GroupBox14", "CheckBox1018", "CheckBox1019", "CheckBox1020"})
            QVERIFY2(m_form->control(QLatin1String(name))->isEnabled() == connected, name);
        // The port field and its arrows are enabled only while unconnected; the switch stays
        // enabled in both states.
        for (const char* name : {"Edit1", "SpeedButton17", "SpeedButton18", "RxSwitch1"})
            QVERIFY2(m_form->control(QLatin1String(name))->isEnabled() ==
                         (!connected || QByteArray(name) == "RxSwitch1"),
                     name);
        // The seven covers, SpeedButton10 to 16, hide while connected and uncover their buttons.
        for (int n = 10; n <= 16; ++n)
            QVERIFY(m_form->control(QStringLiteral("SpeedButton%1").arg(n))->isHidden() == connected);
        // Image1 shows while connected, Image2 otherwise.
        QCOMPARE(m_form->control(QStringLiteral("Image1"))->isHidden(), !connected);
        QCOMPARE(m_form->control(QStringLiteral("Image2"))->isHidden(), connected);
        QCOMPARE(rxSwitch->toolTip(),
                 connected ? QStringLiteral("Rozłącz z KELVOR 2") : QStringLiteral("Połącz z KELVOR 2"));
        // Hidden whatever the state, until their own handlers show them.
        for (const char* name : {"Gauge1", "Gauge2", "Gauge3", "Gauge4", "GroupBox10"})
            QVERIFY2(m_form->control(QLatin1String(name))->isHidden(), name);
        // A section's own controls keep their Enabled; only the section locks them.
        QVERIFY(!m_form->control(QStringLiteral("CurrencyEdit1"))->testAttribute(Qt::WA_ForceDisabled));
    }

    void coversLieAbove_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("cover");
        QTest::newRow("load file") << "SpeedButton1"
                                   << "SpeedButton10";
        QTest::newRow("save file") << "SpeedButton2"
                                   << "SpeedButton11";
        QTest::newRow("defaults") << "SpeedButton6"
                                  << "SpeedButton12";
        QTest::newRow("read") << "SpeedButton4"
                              << "SpeedButton13";
        QTest::newRow("send") << "SpeedButton3"
                              << "SpeedButton14";
        QTest::newRow("factory reset") << "SpeedButton7"
                                       << "SpeedButton15";
        QTest::newRow("clock") << "SpeedButton5"
                               << "SpeedButton16";
    }
    void coversLieAbove()
    {
        QFETCH(QString, button);
        QFETCH(QString, cover);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        auto* covered = m_form->control<PictureButton>(button);
        auto* lid = m_form->control<PictureButton>(cover);
        // A cover matches its button's rectangle and parent, has no hint, and shows a picture of
        // its own.
        QCOMPARE(lid->geometry(), covered->geometry());
        QCOMPARE(lid->parentWidget(), covered->parentWidget());
        QVERIFY(lid->toolTip().isEmpty());
        QVERIFY(!lid->picture().isNull());
        QVERIFY(!covered->picture().isNull());
        QVERIFY(lid->picture().toImage() != covered->picture().toImage());

        // Connecting hides the cover, so the button is found at the centre; disconnecting puts the
        // cover back.
        m_form->setConnectedState(true);
        QWidget* panel = covered->parentWidget();
        const QPoint centre = covered->geometry().center();
        QCOMPARE(panel->childAt(centre), covered);
        m_form->setConnectedState(false);
        QCOMPARE(panel->childAt(centre), lid);

        // A click on the spot while locked reaches the cover only.
        QSignalSpy clicked(covered, &QAbstractButton::clicked);
        // After a full connect and disconnect the cover takes the click again, and the button's
        // clicked never fires.
        m_form->setConnectedState(true);
        m_form->setConnectedState(false);
        // The click goes to whatever childAt finds there, as a real click at that spot would.
        QTest::mouseClick(panel->childAt(centre), Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
    }

    void exitLiesOverSet()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QWidget* panel = m_form->control(QStringLiteral("GroupBox10"));
        // The panel is hidden at start, so it is shown here by hand.
        panel->show();
        QWidget* set = m_form->control(QStringLiteral("SpeedButton9"));
        QWidget* exit = m_form->control(QStringLiteral("SpeedButton8"));
        QCOMPARE(set->geometry(), exit->geometry());
        // Set and exit share one rectangle with exit on top; hiding exit uncovers set.
        QCOMPARE(panel->childAt(set->geometry().center()), exit);
        exit->hide();
        QCOMPARE(panel->childAt(set->geometry().center()), set);
        // The panel lies over the control panel's right-hand end and hides it, clock label included.
        QVERIFY(panel->autoFillBackground());
        // Content point (560, 70) lies in both GroupBox14 (200 to 585 across, 40 to 149 down) and
        // GroupBox10 (472 to 585, 40 to 149); the widget found there belongs to the panel.
        QVERIFY(panel->isAncestorOf(m_form->content()->childAt(QPoint(560, 70))));
    }

    // Each banner has its picture by the time it is shown.
    void banners()
    {
        auto* lit = m_form->control<QLabel>(QStringLiteral("Image1"));
        auto* unlit = m_form->control<QLabel>(QStringLiteral("Image2"));
        QVERIFY(!m_form->isConnectedState());
        // Unconnected from the start, so the unlit banner already has its picture at 769 × 30, the
        // size of its rectangle.
        QCOMPARE(unlit->pixmap().deviceIndependentSize().toSize(), QSize(769, 30));
        // One connect and disconnect, after which both banners hold a picture.
        m_form->setConnectedState(true);
        m_form->setConnectedState(false);
        // deviceIndependentSize keeps the comparison in logical pixels on a high-density screen.
        QCOMPARE(lit->pixmap().deviceIndependentSize().toSize(), QSize(769, 30));
        QCOMPARE(unlit->pixmap().deviceIndependentSize().toSize(), QSize(769, 30));
        QVERIFY(lit->pixmap().toImage() != unlit->pixmap().toImage());
    }

    void portArrows_data()
    {
        QTest::addColumn<QString>("clicks"); // "<" and ">" in order
        QTest::addColumn<int>("number");
        // Numbers run 1 to 255 and wrap both ways; "<<>>" goes 1 → 255 → 254 → 255 → 1.
        QTest::newRow("first up") << ">" << 2;
        QTest::newRow("down from 1 wraps") << "<" << 255;
        QTest::newRow("down twice") << "<<" << 254;
        QTest::newRow("up from 255 wraps") << "<>" << 1;
        QTest::newRow("up from 254") << "<<>>" << 1;
        QTest::newRow("round trip") << "><" << 1;
    }
    void portArrows()
    {
        QFETCH(QString, clicks);
        QFETCH(int, number);
        QSignalSpy changed(m_form, &MainForm::portChanged);
        // Each character clicks its arrow: "<" is SpeedButton17 and ">" SpeedButton18.
        for (QChar c : clicks)
            QTest::mouseClick(m_form->control(c == u'<' ? QStringLiteral("SpeedButton17")
                                                        : QStringLiteral("SpeedButton18")),
                              Qt::LeftButton);
        const QString name = QStringLiteral("COM%1").arg(number);
        QCOMPARE(m_form->portNumber(), number);
        QCOMPARE(m_form->control<QLineEdit>(QStringLiteral("Edit1"))->text(), name);
        QCOMPARE(m_form->port(), name);
        // One portChanged per click, a wrap included; the last one carries the final name.
        QCOMPARE(changed.count(), clicks.size());
        QCOMPARE(changed.last().at(0).toString(), name);
    }

    void wheel_data()
    {
        QTest::addColumn<QString>("target"); // the control under the pointer
        QTest::addColumn<int>("steps");      // positive: towards the user, down
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("connected");
        // Each wheel step moves the bar by 10 whatever control lies under the pointer, an edit,
        // spin or slider included.
        QTest::newRow("one down over an edit") << "CurrencyEdit15" << 1 << 10 << true;
        QTest::newRow("three down over a spin") << "RxSpinEdit1" << 3 << 30 << true;
        QTest::newRow("over the slider") << "RxSlider1" << 2 << 20 << true;
        QTest::newRow("over a day box") << "CheckBox10" << 1 << 10 << true;
        QTest::newRow("over a section") << "GroupBox5" << 1 << 10 << true;
        // Already at 0, a step up leaves the bar at 0.
        QTest::newRow("up at the top") << "Label1" << -1 << 0 << true;
        QTest::newRow("over the scroll bar") << "" << 2 << 20 << true;
        // Locked controls pass the wheel on as well.
        QTest::newRow("over a locked edit") << "CurrencyEdit1" << 1 << 10 << false;
        QTest::newRow("over a locked spin") << "RxSpinEdit7" << 2 << 20 << false;
    }
    void wheel()
    {
        QFETCH(QString, target);
        QFETCH(int, steps);
        QFETCH(int, expected);
        QFETCH(bool, connected);
        // Set before the window shows, so each row meets its controls enabled or disabled as it
        // needs.
        m_form->setConnectedState(connected);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QScrollBar* bar = m_form->scrollArea()->verticalScrollBar();
        // The content is taller than the view, with more than 100 of scroll range.
        QVERIFY(bar->maximum() > 100);
        QCOMPARE(bar->value(), 0);
        QWidget* widget = target.isEmpty() ? bar : m_form->control(target);
        QVERIFY(widget);
        const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
        // One notch is 120 of angle delta, and a negative y turns the wheel towards the user, so
        // steps = 3 gives −360 and the bar moves 30.
        QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event); // delivered as the window system does
        // Sent to the control itself, not to the viewport, so the control's own wheel handling is
        // on the path.
        QApplication::sendEvent(widget, &event);
        QCOMPARE(bar->value(), expected);
    }

    void wheelHandlers()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QScrollBar* bar = m_form->scrollArea()->verticalScrollBar();
        // Each scrollDown moves 10 and each scrollUp 10 back: 0 → 10 → 20 → 10.
        m_form->scrollDown();
        m_form->scrollDown();
        QCOMPARE(bar->value(), 20);
        m_form->scrollUp();
        QCOMPARE(bar->value(), 10);
        // Four short of the end, a step of 10 stops at the maximum.
        bar->setValue(bar->maximum() - 4);
        m_form->scrollDown();
        QCOMPARE(bar->value(), bar->maximum());
        // The whole content is reached: the last timer row lies within the scrolled view.
        QWidget* last = m_form->control(QStringLiteral("CurrencyEdit302"));
        // The bottom of CurrencyEdit302, the last grid edit, in content coordinates; less the
        // bar's value it must fall within the viewport.
        const QPoint bottom = last->mapTo(m_form->content(), QPoint(0, last->height()));
        QVERIFY(bottom.y() - bar->value() <= m_form->scrollArea()->viewport()->height());
    }

    // Half steps of a fine wheel add up to one step; nothing scrolls before that.
    void wheelHalfSteps()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QScrollBar* bar = m_form->scrollArea()->verticalScrollBar();
        QWidget* widget = m_form->control(QStringLiteral("Label1"));
        for (int i = 0; i < 2; ++i) {
            // −60 is half of one 120 notch: the first event leaves the bar at 0, the second
            // completes a notch and scrolls 10.
            QWheelEvent event(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, -60),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::sendEvent(widget, &event);
            QCOMPARE(bar->value(), i == 0 ? 0 : 10);
        }
    }

    // Buttons, labels and frames take no focus, so a click on them leaves an edit
    // being typed in as it is: a handler then reads the value as typed.
    void clicksLeaveTheTyping_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::newRow("panel button") << "SpeedButton9";
        QTest::newRow("label") << "Label1";
        QTest::newRow("section frame") << "GroupBox7";
        QTest::newRow("control panel") << "GroupBox14";
    }
    void clicksLeaveTheTyping()
    {
        QFETCH(QString, clicked);
        // Connected, so the sections and CurrencyEdit1 within them are enabled and can take focus.
        m_form->setConnectedState(true);
        // GroupBox10 is shown so SpeedButton9 on it is visible; mouseClick delivers to the widget
        // given, whatever lies over it.
        m_form->control(QStringLiteral("GroupBox10"))->show();
        m_form->show();
        // The window must be active before setFocus can give the edit focus.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        auto* edit = m_form->control<TimeEdit>(QStringLiteral("CurrencyEdit1"));
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(edit->hasFocus());
        // The typed digits replace the whole text rather than adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("0730"));
        QWidget* target = m_form->control(clicked);
        QVERIFY(target);
        // Three pixels in from the bottom-left corner, clear of a box's caption.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(3, target->height() - 3));
        QCOMPARE(QApplication::focusWidget(), edit);
        // The text still reads as typed, "0730", with no format applied.
        QCOMPARE(edit->text(), QStringLiteral("0730"));
    }

private:
    SettingsImage m_image;
    std::unique_ptr<MainForm> m_shared;
    // The form of a test that changes the window, replaced in every init.
    std::unique_ptr<MainForm> m_fresh;
    // Points at m_shared or m_fresh for the running test, null between tests.
    MainForm* m_form = nullptr;
    // Texts recorded by the hook; cleanup fails the test if any is here.
    QStringList m_messages;
};

// Runs each private slot, with init before and cleanup after every one.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
