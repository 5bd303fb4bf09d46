/*
 * Tests the custom controls one kind at a time: message boxes, the switch, the gauge, the slider,
 * the radio group, the date edit and the picture button. Each test drives a control through its
 * public setters or through simulated mouse, key and wheel events, and checks its state, its
 * signals and sometimes single grabbed pixels. Tests that need real geometry, focus or painting
 * put the control into a shown top-level QWidget and wait until it is exposed or active before
 * acting; the others use a bare control. The standard error test redirects descriptor 2 and
 * installs a message hook, and restores both before it compares.
 */
#include "controls/dateedit.h"
#include "controls/gauge.h"
#include "controls/messages.h"
#include "controls/picturebutton.h"
#include "controls/radiogroup.h"
#include "controls/slider.h"
#include "controls/switch.h"
#include "controls/timeedit.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTextCharFormat>

#include <cstdio>
#include <unistd.h>

namespace {
// Counts the paint events a widget receives.
struct PaintCounter : QObject
{
    // Incremented once for each paint event; the filter returns false, so the widget still paints.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Builds a wheel event of one notch downward (angle delta -120) at the local point (5,5), with the
// global position mapped from the widget.
QWheelEvent wheelAt(QWidget* w)
{
    const QPointF at(5, 5);
    return QWheelEvent(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}
} // namespace

class TestControlKinds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Texts from files, frames and ports reach the message boxes: markup shows as text.
    void messageBoxShowsPlainText_data()
    {
        QTest::addColumn<QString>("text");
        // Each text carries markup that a rich-text label would act on: an image source, a link,
        // and a table far wider than any screen.
        QTest::newRow("picture") << "'<img src=\"/etc/hostname\">' is not a valid integer value";
        QTest::newRow("link") << "<a href=\"file:///tmp\">click</a>";
        QTest::newRow("wide table") << "<table width=30000><tr><td>x</td></tr></table>";
    }
    void messageBoxShowsPlainText()
    {
        QFETCH(QString, text);
        const auto box = Messages::makeBox({text, QStringLiteral("Kelvor"), QMessageBox::Ok});
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), text);
        // Setting the box's text property is not enough: some child label must show the same
        // string, also as plain text.
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel* l) {
            return l->text() == text && l->textFormat() == Qt::PlainText;
        }));
        // The box takes no icon.
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->windowTitle(), QStringLiteral("Kelvor"));
    }
    // Every error box also reaches standard error, one line per box.
    void errorBoxGoesToStandardError()
    {
        QTemporaryFile capture;
        QVERIFY(capture.open());
        // Flushed before the swap so that earlier output does not land in the capture.
        std::fflush(stderr);
        // A copy of descriptor 2 is kept so that standard error can be restored afterwards.
        const int saved = ::dup(2);
        QVERIFY(::dup2(capture.handle(), 2) == 2);
        QStringList shown;
        // The hook takes the place of a real box: it records each request's text and answers Ok,
        // so no modal dialog stops the test.
        Messages::setHook([&](const Messages::Request& r) {
            shown << r.text;
            return QMessageBox::Ok;
        });
        // The title becomes the prefix of each line written to standard error.
        Messages::setApplicationTitle(QStringLiteral("monitor"));
        const QString diagnosed =
            QStringLiteral("Unable to open com port (win error code: 16)\n"
                           "Port /dev/ttyUSB0 jest zajęty przez inny program: cat (PID 42).\n"
                           "Zamknij ten program i połącz ponownie.");
        Messages::showError(diagnosed);
        Messages::showError(QStringLiteral("File not found"));
        // An informational message must leave no line on standard error.
        Messages::inform(QStringLiteral("not an error"));
        // Flushed before descriptor 2 is restored, so buffered output still reaches the capture.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        // Hook and title are reset so that later tests show real boxes without a prefix.
        Messages::setHook({});
        Messages::setApplicationTitle(QString());

        QCOMPARE(shown.value(0), diagnosed); // the box keeps its lines
        capture.seek(0);
        // On standard error the newlines of the three-line error become single spaces, each error
        // is prefixed with "monitor: ", and the inform call adds nothing.
        QCOMPARE(
            QString::fromUtf8(capture.readAll()),
            QStringLiteral("monitor: Unable to open com port (win error code: 16) Port /dev/ttyUSB0 jest "
                           "zajęty przez inny program: cat (PID 42). Zamknij ten program i połącz ponownie.\n"
                           "monitor: File not found\n"));
    }
    void switchSetOn();
    void switchStateSetBeforeSignal();
    void switchByUser_data();
    void switchByUser();
    void switchShowsPosition();
    void gaugeHeld_data();
    void gaugeHeld();
    void gaugePaintsItself();
    void sliderRangeAndWheel();
    void radioGroupChoice();
    void radioGroupClearing();
    void radioGroupUserClick();
    void dateEditEmptyForm_data();
    void dateEditEmptyForm();
    void dateEditDates_data();
    void dateEditDates();
    void dateFormatFixedWidth_data();
    void dateFormatFixedWidth();
    void dateEditTyped_data();
    void dateEditTyped();
    void dateEditWeekendsMarked();
    void dateEditCalendarFromKeyboard();
    void pictureButtonClicks();
    void pictureButtonDrawsItsPictureWhenNeeded();
    void pictureButtonLeavesTypingAlone();
};

void TestControlKinds::switchSetOn()
{
    Switch sw;
    QSignalSpy on(&sw, &Switch::switchedOn);
    QSignalSpy off(&sw, &Switch::switchedOff);
    QVERIFY(!sw.isOn());
    sw.setOn(false); // already off
    QCOMPARE(on.count() + off.count(), 0);
    sw.setOn(true);
    QCOMPARE(on.count(), 1);
    QCOMPARE(off.count(), 0);
    // Setting the position the switch already has emits nothing.
    sw.setOn(true);
    QCOMPARE(on.count(), 1);
    sw.setOn(false);
    QCOMPARE(off.count(), 1);
    QCOMPARE(on.count(), 1);
}

void TestControlKinds::switchStateSetBeforeSignal()
{
    // The handler sees the new position, and may turn the switch back (as after an upload).
    Switch sw;
    QList<bool> seen;
    QObject::connect(&sw, &Switch::switchedOn, &sw, [&] {
        // Inside switchedOn the switch already reports itself on.
        seen << sw.isOn();
        // Turning it back from inside the handler emits switchedOff as a nested call, so seen
        // records true and then false.
        sw.setOn(false);
    });
    QObject::connect(&sw, &Switch::switchedOff, &sw, [&] { seen << sw.isOn(); });
    sw.setOn(true);
    QCOMPARE(seen, QList<bool>({true, false}));
    QVERIFY(!sw.isOn());
}

void TestControlKinds::switchByUser_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("flips");
    // Only the left button and space toggle the switch; the right button and return leave it
    // alone.
    QTest::newRow("left press") << "left" << true;
    QTest::newRow("right press") << "right" << false;
    QTest::newRow("space") << "space" << true;
    QTest::newRow("return") << "return" << false;
}

void TestControlKinds::switchByUser()
{
    QFETCH(QString, how);
    QFETCH(bool, flips);
    QWidget window;
    auto* sw = new Switch(&window);
    sw->move(144, 39);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The switch takes the size 49×33 by itself once shown.
    QCOMPARE(sw->size(), QSize(49, 33));
    QSignalSpy on(sw, &Switch::switchedOn);
    QSignalSpy off(sw, &Switch::switchedOff);
    // Two rounds, so an input that toggles ends with the switch off again.
    for (int round = 0; round < 2; ++round) {
        if (how == QLatin1String("left"))
            QTest::mousePress(sw, Qt::LeftButton);
        else if (how == QLatin1String("right"))
            QTest::mousePress(sw, Qt::RightButton);
        else if (how == QLatin1String("space"))
            QTest::keyClick(sw, Qt::Key_Space);
        else
            QTest::keyClick(sw, Qt::Key_Return);
    }
    // Two presses: on then off again, one signal each.
    QCOMPARE(on.count(), flips ? 1 : 0);
    QCOMPARE(off.count(), flips ? 1 : 0);
    QVERIFY(!sw->isOn());
}

void TestControlKinds::switchShowsPosition()
{
    // Lit (green) when on, grey when off; monitor pictures replace the drawing.
    Switch sw;
    sw.resize(49, 33);
    // Scans the middle row for any pixel whose green exceeds both red and blue by more than 40.
    const auto greenDominates = [](const QImage& image) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, image.height() / 2);
            if (c.green() > c.red() + 40 && c.green() > c.blue() + 40)
                return true;
        }
        return false;
    };
    QVERIFY(!greenDominates(sw.grab().toImage()));
    sw.setOn(true);
    QVERIFY(greenDominates(sw.grab().toImage()));
    QPixmap on(49, 33), off(49, 33);
    on.fill(Qt::yellow);
    off.fill(Qt::blue);
    // Once pictures are set they are drawn instead: the centre pixel (24,16) takes the fill colour
    // of the picture for the current position.
    sw.setPictures(on, off);
    QCOMPARE(sw.grab().toImage().pixelColor(24, 16), QColor(Qt::yellow));
    sw.setOn(false);
    QCOMPARE(sw.grab().toImage().pixelColor(24, 16), QColor(Qt::blue));
}

void TestControlKinds::gaugeHeld_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("held");
    // Progress is held within 0..100: 150 is held as 100 and -7 as 0.
    QTest::newRow("inside") << 42 << 42;
    QTest::newRow("full") << 100 << 100;
    QTest::newRow("above") << 150 << 100;
    QTest::newRow("below") << -7 << 0;
    QTest::newRow("empty") << 0 << 0;
}

void TestControlKinds::gaugeHeld()
{
    QFETCH(int, set);
    QFETCH(int, held);
    Gauge gauge;
    gauge.setProgress(set);
    QCOMPARE(gauge.progress(), held);
}

void TestControlKinds::gaugePaintsItself()
{
    // An upload no longer holds the event loop: the bar is painted by it, once per change.
    QWidget window;
    auto* gauge = new Gauge(&window);
    gauge->setGeometry(123, 63, 83, 35);
    gauge->setBarColor(QColor(225, 0, 0));
    gauge->setBackgroundColor(QColor(180, 180, 180));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Paints still pending from showing are handled before the counter is installed, so only
    // paints caused by setProgress are counted.
    QCoreApplication::processEvents();
    PaintCounter counter;
    gauge->installEventFilter(&counter);
    gauge->setProgress(50);
    // QTRY_VERIFY runs the event loop while it polls; the paint happens there, not inside
    // setProgress.
    QTRY_VERIFY(counter.paints >= 1);
    const QImage half = gauge->grab().toImage();
    // At 50 the bar covers half of the 83-pixel width, so x=5 lies on the bar colour and x=78 on
    // the background.
    QCOMPARE(half.pixelColor(5, 2), QColor(225, 0, 0));
    QCOMPARE(half.pixelColor(78, 2), QColor(180, 180, 180));
    const int before = counter.paints;
    gauge->setProgress(50); // unchanged
    // 50 ms of event loop, so any repaint the unchanged value caused would have been counted.
    QTest::qWait(50);
    QCOMPARE(counter.paints, before);
}

void TestControlKinds::sliderRangeAndWheel()
{
    Slider slider;
    QCOMPARE(slider.orientation(), Qt::Horizontal);
    // The slider's range is 0..255: 300 is held as 255 and -1 as 0.
    slider.setValue(300);
    QCOMPARE(slider.value(), 255);
    slider.setValue(-1);
    QCOMPARE(slider.value(), 0);
    QCOMPARE(slider.singleStep(), 1);
    slider.setValue(100);
    QWheelEvent wheel = wheelAt(&slider);
    // Accepted beforehand, so that an unaccepted event afterwards shows the slider ignored it.
    wheel.accept();
    QCoreApplication::sendEvent(&slider, &wheel);
    // The slider leaves the wheel event unaccepted and its value stays at 100.
    QVERIFY(!wheel.isAccepted());
    QCOMPARE(slider.value(), 100);
}

void TestControlKinds::radioGroupChoice()
{
    RadioGroup group;
    group.setItems({"częste", "rzdkie", "sporadyczne"});
    QCOMPARE(group.items(), QStringList({"częste", "rzdkie", "sporadyczne"}));
    // A new group has no item chosen: index -1.
    QCOMPARE(group.itemIndex(), -1);
    QSignalSpy changed(&group, &RadioGroup::itemIndexChanged);
    group.setItemIndex(2);
    QCOMPARE(group.itemIndex(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    // Choosing the index already chosen emits nothing.
    group.setItemIndex(2);
    QCOMPARE(changed.count(), 1);
    // One radio button per item, in item order.
    const QList<QRadioButton*> buttons = group.findChildren<QRadioButton*>();
    QCOMPARE(buttons.size(), 3);
    QVERIFY(buttons.at(2)->isChecked());
    group.setItemIndex(0);
    QVERIFY(buttons.at(0)->isChecked());
    QVERIFY(!buttons.at(2)->isChecked());
    QCOMPARE(changed.count(), 2);
}

void TestControlKinds::radioGroupClearing()
{
    RadioGroup group;
    group.setItems({"dzień", "noc", "cała doba"});
    group.setItemIndex(1);
    QSignalSpy changed(&group, &RadioGroup::itemIndexChanged);
    // Clearing emits -1 once and leaves no button checked.
    group.setItemIndex(-1);
    QCOMPARE(group.itemIndex(), -1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), -1);
    const QList<QRadioButton*> buttons = group.findChildren<QRadioButton*>();
    for (const QRadioButton* b : buttons)
        QVERIFY(!b->isChecked());
    // After clearing, the group is exclusive again.
    group.setItemIndex(0);
    // Choosing 2 after 0 unchecks 0: only one button is checked at a time.
    group.setItemIndex(2);
    QVERIFY(!buttons.at(0)->isChecked());
    QVERIFY(buttons.at(2)->isChecked());
    // An index naming no item chooses none.
    group.setItemIndex(3);
    QCOMPARE(group.itemIndex(), -1);
    QVERIFY(!buttons.at(2)->isChecked());
}

void TestControlKinds::radioGroupUserClick()
{
    QWidget window;
    auto* group = new RadioGroup(&window);
    group->setGeometry(8, 24, 169, 65);
    group->setTitle(QStringLiteral(" "));
    group->setItems({"powiadamianie SMS", "moduł użytkownika 1", "moduł użytkownika 2"});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changed(group, &RadioGroup::itemIndexChanged);
    QRadioButton* second = group->findChildren<QRadioButton*>().at(1);
    QVERIFY(group->rect().contains(second->geometry()));
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(6, second->height() / 2));
    QCOMPARE(group->itemIndex(), 1);
    QCOMPARE(changed.count(), 1);
}

void TestControlKinds::dateEditEmptyForm_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("blank");
    // The blank text keeps the separators and has one space per digit of the fixed-width form:
    // M/d/yy widens to MM/dd/yyyy, so two, two and four spaces.
    QTest::newRow("ISO") << "yyyy-MM-dd"
                         << "    -  -  ";
    QTest::newRow("dotted") << "dd.MM.yyyy"
                            << "  .  .    ";
    QTest::newRow("short US") << "M/d/yy"
                              << "  /  /    ";
}

void TestControlKinds::dateEditEmptyForm()
{
    QFETCH(QString, format);
    QFETCH(QString, blank);
    DateEdit edit;
    edit.setDateFormat(format);
    QCOMPARE(edit.text(), blank);
    QVERIFY(edit.isEmpty());
    QVERIFY(!edit.date().has_value());
    edit.setDate(QDate(2026, 12, 13));
    QVERIFY(!edit.isEmpty());
    // Setting the blank text back makes the field empty again.
    edit.setText(blank);
    QVERIFY(edit.isEmpty());
    QCOMPARE(edit.text(), blank);
}

void TestControlKinds::dateEditDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: no date
    QTest::addColumn<bool>("empty");
    // Only the empty text counts as empty; impossible or partly typed dates are not empty but give
    // no date.
    QTest::newRow("valid") << "2026-12-13" << QDate(2026, 12, 13) << false;
    QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29) << false;
    // 2025 is not a leap year, so 29 February gives no date.
    QTest::newRow("no leap day") << "2025-02-29" << QDate() << false;
    QTest::newRow("month 13") << "2026-13-01" << QDate() << false;
    QTest::newRow("partly typed") << "2026-1" << QDate() << false;
    QTest::newRow("empty") << "" << QDate() << true;
}

void TestControlKinds::dateEditDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(bool, empty);
    DateEdit edit;
    edit.setDateFormat(QStringLiteral("yyyy-MM-dd"));
    edit.setText(text);
    QCOMPARE(edit.isEmpty(), empty);
    QCOMPARE(edit.date().has_value(), date.isValid());
    if (date.isValid()) {
        QCOMPARE(*edit.date(), date);
        // A valid date keeps the text exactly as it was set.
        QCOMPARE(edit.text(), text);
    }
}

void TestControlKinds::dateFormatFixedWidth_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fixed");
    // fixedWidthFormat pads day and month to two digits and the year to four, turns month names
    // into numbers, drops weekdays and quoted literals, and falls back to yyyy-MM-dd when the
    // format has no year.
    QTest::newRow("ISO stays") << "yyyy-MM-dd"
                               << "yyyy-MM-dd";
    QTest::newRow("US short") << "M/d/yy"
                              << "MM/dd/yyyy";
    QTest::newRow("German") << "dd.MM.yy"
                            << "dd.MM.yyyy";
    QTest::newRow("Polish") << "d.MM.yyyy"
                            << "dd.MM.yyyy";
    QTest::newRow("month name") << "d MMM yyyy"
                                << "dd MM yyyy";
    QTest::newRow("weekday dropped") << "dddd, d.M.yyyy"
                                     << "dd.MM.yyyy";
    QTest::newRow("quoted word dropped") << "yyyy'年'M'月'd'日'"
                                         << "yyyyMMdd";
    QTest::newRow("no year: fallback") << "dd/MM"
                                       << "yyyy-MM-dd";
}

void TestControlKinds::dateFormatFixedWidth()
{
    QFETCH(QString, format);
    QFETCH(QString, fixed);
    QCOMPARE(DateEdit::fixedWidthFormat(format), fixed);
}

void TestControlKinds::dateEditTyped_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // Digits fill the fields in order and the separators are skipped over.
    QTest::newRow("ISO") << "yyyy-MM-dd"
                         << "20261213"
                         << "2026-12-13" << QDate(2026, 12, 13);
    QTest::newRow("dotted") << "dd.MM.yyyy"
                            << "06122026"
                            << "06.12.2026" << QDate(2026, 12, 6);
    // The letter x is ignored; the remaining eight digits fill the date.
    QTest::newRow("letters ignored") << "yyyy-MM-dd"
                                     << "2026x1213"
                                     << "2026-12-13" << QDate(2026, 12, 13);
    // Six digits fill year and month; the day keeps its two spaces, so there is text but no date.
    QTest::newRow("half typed") << "yyyy-MM-dd"
                                << "202612"
                                << "2026-12-  " << QDate();
}

void TestControlKinds::dateEditTyped()
{
    QFETCH(QString, format);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QWidget window;
    auto* edit = new DateEdit(&window);
    edit->setGeometry(8, 16, 97, 21);
    edit->setDateFormat(format);
    window.show();
    window.activateWindow();
    // The window must be active for the key clicks to reach the focused field.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    auto* field = edit->findChild<QLineEdit*>();
    // Focus given to the date edit passes to its inner QLineEdit, which takes the keys.
    QVERIFY(field->hasFocus());
    // The cursor goes to the start so that typing begins at the first digit.
    field->home(false);
    QTest::keyClicks(field, keys);
    QCOMPARE(edit->text(), text);
    QVERIFY(!edit->isEmpty());
    QCOMPARE(edit->date().value_or(QDate()), date);
}

void TestControlKinds::dateEditWeekendsMarked()
{
    DateEdit edit;
    QCalendarWidget* calendar = edit.calendar();
    // Saturday and Sunday are shown in red in the calendar; other weekdays are not.
    QCOMPARE(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::red));
    QCOMPARE(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), QColor(Qt::red));
    QVERIFY(calendar->weekdayTextFormat(Qt::Wednesday).foreground().color() != QColor(Qt::red));
    // Choosing a day in the calendar fills the field.
    edit.setDateFormat(QStringLiteral("yyyy-MM-dd"));
    // The calendar's clicked signal is emitted directly, as a click on that day would emit it.
    Q_EMIT calendar->clicked(QDate(2026, 12, 6));
    QCOMPARE(edit.text(), QStringLiteral("2026-12-06"));
}

void TestControlKinds::dateEditCalendarFromKeyboard()
{
    QWidget window;
    auto* edit = new DateEdit(&window);
    edit->setGeometry(8, 16, 97, 21);
    edit->setDateFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setDate(QDate(2026, 3, 14));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* field = edit->findChild<QLineEdit*>();
    // Alt+Down in the field opens the calendar window.
    QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget* calendar = edit->calendar();
    QVERIFY(calendar->window()->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 14)); // opens on the date shown
    Q_EMIT calendar->clicked(QDate(2026, 3, 21));
    // Choosing a day closes the calendar and sets the date.
    QVERIFY(!calendar->window()->isVisible());
    QCOMPARE(edit->date(), std::optional<QDate>(QDate(2026, 3, 21)));
}

void TestControlKinds::pictureButtonClicks()
{
    QWidget window;
    auto* button = new PictureButton(&window);
    button->setGeometry(8, 60, 41, 41);
    QPixmap picture(24, 24);
    picture.fill(QColor(0, 0, 200));
    button->setPicture(picture);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The button never takes the keyboard focus.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // The point (20,20) lies on the 24×24 picture, which is drawn unchanged while the button is
    // enabled.
    const QColor enabledCentre = button->grab().toImage().pixelColor(20, 20);
    QCOMPARE(enabledCentre, QColor(0, 0, 200));
    // Pressed, a sunken frame: the top left edge is drawn dark.
    const QColor idleCorner = button->grab().toImage().pixelColor(0, 5);
    button->setDown(true);
    QCOMPARE(button->grab().toImage().pixelColor(0, 5).rgb(), button->palette().color(QPalette::Dark).rgb());
    // The idle corner differs from the Dark colour, so the match while pressed shows the sunken
    // frame.
    QVERIFY(idleCorner.rgb() != button->palette().color(QPalette::Dark).rgb());
    button->setDown(false);
    button->setEnabled(false);
    // A disabled button emits no clicked signal.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // Disabled, the picture is shown greyed.
    QVERIFY(button->grab().toImage().pixelColor(20, 20) != enabledCentre);
}

// A picture from a source is drawn once, when the button is first painted or asked; a
// hidden button never draws it.
void TestControlKinds::pictureButtonDrawsItsPictureWhenNeeded()
{
    QWidget window;
    int drawn = 0;
    // Each call of the source adds one to drawn, so the count shows how often the picture was
    // made.
    const auto source = [&drawn] {
        ++drawn;
        QPixmap picture(24, 24);
        picture.fill(QColor(0, 0, 200));
        return picture;
    };
    auto* shown = new PictureButton(&window);
    shown->setGeometry(8, 8, 41, 41);
    shown->setPictureSource(source);
    auto* hidden = new PictureButton(&window);
    hidden->setGeometry(60, 8, 41, 41);
    hidden->setPictureSource(source);
    hidden->hide();
    // Setting a source draws nothing yet.
    QCOMPARE(drawn, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Painting the shown button makes its picture once; the hidden button's source is not called.
    QTRY_COMPARE(drawn, 1);
    QCOMPARE(shown->grab().toImage().pixelColor(20, 20), QColor(0, 0, 200));
    QCOMPARE(hidden->picture().size(), QSize(24, 24)); // asked for: drawn now
    QCOMPARE(drawn, 2);
    // A repaint or a later picture() reuses the picture already made: the count stays at 2.
    shown->update();
    QCOMPARE(shown->picture().size(), QSize(24, 24));
    QCOMPARE(drawn, 2);
    // A picture set directly replaces a source not yet drawn.
    auto* replaced = new PictureButton(&window);
    replaced->setPictureSource(source);
    QPixmap red(8, 8);
    red.fill(Qt::red);
    replaced->setPicture(red);
    QCOMPARE(replaced->picture().size(), QSize(8, 8));
    // The source of the replaced button was never called.
    QCOMPARE(drawn, 2);
}

void TestControlKinds::pictureButtonLeavesTypingAlone()
{
    // The clock panel's set button reads the time entry as typed: pressing the
    // button must not take the focus, which would end the typing.
    QWidget window;
    auto* entry = new TimeEdit(&window);
    entry->setGeometry(8, 38, 97, 21);
    // A format with seconds and the maximum 235959, so six digits make a full time.
    entry->setDisplayFormat(QStringLiteral("00:00:00"));
    entry->setMaxValue(235959);
    auto* button = new PictureButton(&window);
    button->setGeometry(8, 60, 97, 41);
    QString seen;
    // The handler reads the entry's text as typed, at the moment of the click.
    QObject::connect(button, &QAbstractButton::clicked, button, [&] { seen = entry->entryText(); });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    entry->setFocus();
    QTest::keyClicks(entry, QStringLiteral("093000"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(seen, QStringLiteral("093000"));
    // The click left the focus, and with it the typing, in the entry.
    QVERIFY(entry->hasFocus());
    QCOMPARE(entry->text(), QStringLiteral("093000"));
}

QTEST_MAIN(TestControlKinds)
#include "tst_controlkinds.moc"
