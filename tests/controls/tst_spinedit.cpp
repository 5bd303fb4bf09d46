/*
 * Exercises SpinEdit, which holds its value as a whole count of units at its decimals: 695 with
 * two decimals reads 6.95. The static parse() and format() are checked alone and as a round trip.
 * The other cases either drive a shown Window by typing, arrow keys, button clicks or focus moves,
 * or set values on a bare, unshown spin. They then compare value(), typedValue() and the inner
 * edit's text, and count the changed and bottomClicked signals to pin when and in what order each
 * one fires.
 */
#include "controls/spinedit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>

// Registers the enum with the meta-type system so addColumn<SpinEdit::Excess> and QFETCH can store
// it in data rows; without it those calls do not compile.
Q_DECLARE_METATYPE(SpinEdit::Excess)

// A shown window with the spin and a second field that focus can move to.
struct Window
{
    QWidget window;
    SpinEdit* spin;
    QLineEdit* elsewhere;

    // Bounds and value are given in units at the chosen decimals, so setDecimals runs before them.
    // Focus is parked on the second field at the end, so each case starts with the spin unfocused
    // and type() gives it a real focus-in. A failed QVERIFY here returns from the constructor
    // early and marks the case failed.
    Window(int decimals, int min, int max, int value, int increment = 1)
    {
        spin = new SpinEdit(&window);
        elsewhere = new QLineEdit(&window);
        spin->setGeometry(8, 8, 60, 21);
        elsewhere->setGeometry(8, 40, 60, 21);
        spin->setDecimals(decimals);
        spin->setMinValue(min);
        spin->setMaxValue(max);
        spin->setIncrement(increment);
        spin->setValue(value);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        elsewhere->setFocus();
    }
    // selectAll makes the first typed key replace the text the spin already shows, rather than
    // adding to it.
    void type(const QString& keys)
    {
        spin->setFocus(Qt::TabFocusReason);
        QVERIFY(spin->hasFocus());
        spin->selectAll();
        QTest::keyClicks(spin, keys);
    }
    // Moving focus to the second field is what commits the typed text and holds it to the bounds,
    // which the cases then read back.
    void leave()
    {
        elsewhere->setFocus(Qt::TabFocusReason);
        QVERIFY(!spin->hasFocus());
    }
    // Reads the first QLineEdit child, the spin's own edit, so the text is what the user sees
    // rather than anything value() derives.
    QString text() const { return spin->findChild<QLineEdit*>()->text(); }
    // Builds the style option the spin would use and asks its style where the down button lies, so
    // clicks hit it whatever the platform style. The point is in the spin's own coordinates, as
    // mouseClick expects.
    QPoint downButton() const
    {
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxEditField;
        option.buttonSymbols = spin->buttonSymbols();
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        return spin->style()
            ->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin)
            .center();
    }
};

class TestSpinEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void typedDecimalsExact_data();
    void typedDecimalsExact();
    void setValueHeld_data();
    void setValueHeld();
    void stepsHeld_data();
    void stepsHeld();
    void valueWhileTyping_data();
    void valueWhileTyping();
    void excessDigitsWhileTyping_data();
    void excessDigitsWhileTyping();
    void setMinValueAppliesAtOnce();
    void valueBeforeRangeKept();
    void bottomClickedAfterHeldStep();
    void bottomClickedByButtonAndAtBottom();
    void bottomHandlerTakesStepBack();
    void changedOnlyOnRealChange();
    void signRejectedInWholeSpinSeparator();
    void wheelLeftToWindow();
};

// Units are the number scaled by the row's decimals and then rounded half away from zero. For
// example, "7.005" at two decimals is 700.5, which gives 701; "-0.35" at one decimal is -3.5,
// which gives -4; and "14.5" at no decimals gives 15. Either '.' or ',' is accepted as the
// separator, and the rows expect a bare sign, a bare separator, letters and two separators all to
// give no number.
void TestSpinEdit::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("units");
    QTest::newRow("point") << "6.95" << 2 << true << 695;
    QTest::newRow("comma") << "6,95" << 2 << true << 695;
    QTest::newRow("negative tenths") << "-0.3" << 1 << true << -3;
    QTest::newRow("plus sign") << "+0.5" << 1 << true << 5;
    QTest::newRow("whole into tenths") << "25" << 1 << true << 250;
    QTest::newRow("short fraction") << "7.1" << 2 << true << 710;
    QTest::newRow("round half up") << "7.005" << 2 << true << 701;
    QTest::newRow("round down") << "7.004" << 2 << true << 700;
    QTest::newRow("round half away from zero") << "-0.35" << 1 << true << -4;
    QTest::newRow("fraction into whole") << "14.5" << 0 << true << 15;
    QTest::newRow("trailing separator") << "8." << 1 << true << 80;
    QTest::newRow("leading separator") << ".5" << 1 << true << 5;
    QTest::newRow("whole") << "15" << 0 << true << 15;
    QTest::newRow("empty") << "" << 1 << false << 0;
    QTest::newRow("sign alone") << "-" << 1 << false << 0;
    QTest::newRow("separator alone") << "." << 1 << false << 0;
    QTest::newRow("letters") << "abc" << 1 << false << 0;
    QTest::newRow("two separators") << "1.2.3" << 2 << false << 0;
    QTest::newRow("too large for the value") << "99999999999" << 2 << false << 0;
}

// The units are compared only when a number is expected, so the 0 in the failing rows is a
// placeholder and is never read.
void TestSpinEdit::parse()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(bool, isNumber);
    QFETCH(int, units);
    const std::optional<qint64> parsed = SpinEdit::parse(text, decimals);
    QCOMPARE(parsed.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*parsed, qint64(units));
}

// The fraction is always padded to exactly the spin's decimals, and a value below one keeps its
// leading zero after the sign. For example, 20 at two decimals gives "0.20", and -3 at one decimal
// gives "-0.3".
void TestSpinEdit::format_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("tenths") << 250 << 1 << "25.0";
    QTest::newRow("hundredths") << 695 << 2 << "6.95";
    QTest::newRow("small hundredths") << 5 << 2 << "0.05";
    QTest::newRow("whole") << 15 << 0 << "15";
    QTest::newRow("negative below one") << -3 << 1 << "-0.3";
    QTest::newRow("negative hundredths") << -705 << 2 << "-7.05";
    QTest::newRow("zero tenths") << 0 << 1 << "0.0";
    QTest::newRow("tenth of hundredths") << 20 << 2 << "0.20";
}

// The second compare checks the round trip: parsing what format() wrote must give back the same
// units.
void TestSpinEdit::format()
{
    QFETCH(int, units);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(SpinEdit::format(units, decimals), text);
    QCOMPARE(SpinEdit::parse(text, decimals), std::optional<qint64>(units));
}

// Each typed text must land on its exact units. The shown column is the text after focus leaves,
// rewritten by format(): "0.2" typed into a two-decimal spin is shown as "0.20".
void TestSpinEdit::typedDecimalsExact_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("shown");
    QTest::newRow("pH with point") << 2 << 400 << 894 << "6.95" << 695 << "6.95";
    QTest::newRow("pH with comma") << 2 << 400 << 894 << "6,95" << 695 << "6.95";
    QTest::newRow("negative correction") << 1 << -5 << 5 << "-0.3" << -3 << "-0.3";
    QTest::newRow("temperature") << 1 << 150 << 490 << "25.4" << 254 << "25.4";
    QTest::newRow("alarm pH") << 2 << 0 << 250 << "0.2" << 20 << "0.20";
    QTest::newRow("whole") << 0 << 1 << 30 << "12" << 12 << "12";
}

void TestSpinEdit::typedDecimalsExact()
{
    QFETCH(int, decimals);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, keys);
    QFETCH(int, units);
    QFETCH(QString, shown);
    // Starting at min makes every typed value differ from the start. The value is read before
    // leaving and again after, so typing alone must already set it.
    Window w(decimals, min, max, min);
    w.type(keys);
    QCOMPARE(w.spin->value(), units);
    w.leave();
    QCOMPARE(w.spin->value(), units);
    QCOMPARE(w.text(), shown);
}

// A set value outside [min, max] is held to the nearer bound. In the single point range 899..899,
// any value becomes 899.
void TestSpinEdit::setValueHeld_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("held");
    QTest::newRow("inside") << 150 << 490 << 250 << 250;
    QTest::newRow("below") << 150 << 490 << 100 << 150;
    QTest::newRow("above") << 150 << 490 << 500 << 490;
    QTest::newRow("negative range") << -5 << 5 << -9 << -5;
    QTest::newRow("single point range") << 899 << 899 << 700 << 899;
}

// The spin is never shown or focused, so its text comes straight from setValue and must match
// format() of the held value at one decimal.
void TestSpinEdit::setValueHeld()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, set);
    QFETCH(int, held);
    SpinEdit spin;
    spin.setDecimals(1);
    spin.setMinValue(min);
    spin.setMaxValue(max);
    spin.setValue(set);
    QCOMPARE(spin.value(), held);
    QCOMPARE(spin.findChild<QLineEdit*>()->text(), SpinEdit::format(held, 1));
}

// Each arrow press moves one increment, here one unit, which is a tenth at one decimal. Three
// presses from 489 stop at 490 and do not pass max.
void TestSpinEdit::stepsHeld_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("after");
    QTest::newRow("up one tenth") << 250 << int(Qt::Key_Up) << 1 << 251;
    QTest::newRow("down one tenth") << 250 << int(Qt::Key_Down) << 1 << 249;
    QTest::newRow("up held at max") << 489 << int(Qt::Key_Up) << 3 << 490;
    QTest::newRow("down held at min") << 151 << int(Qt::Key_Down) << 3 << 150;
}

void TestSpinEdit::stepsHeld()
{
    QFETCH(int, value);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, after);
    // No increment is passed, so the Window default of 1 applies.
    Window w(1, 150, 490, value);
    w.spin->setFocus();
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(w.spin, Qt::Key(key));
    QCOMPARE(w.spin->value(), after);
    QCOMPARE(w.text(), SpinEdit::format(after, 1));
}

// While typing, value() reads what leaving the edit keeps, held to the bounds;
// typedValue() reads the number as it stands (none for a sign alone).
void TestSpinEdit::valueWhileTyping_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("typed"); // -1000: no number
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("byReturn");
    // The spin is whole, 0..25, starting at 5. For example, "-3" is read as typed by typedValue()
    // but held to 0 by value().
    QTest::newRow("below the bound") << "-3" << -3 << 0 << false;
    QTest::newRow("sign alone reads the minimum") << "-" << -1000 << 0 << false;
    QTest::newRow("above max") << "40" << 40 << 25 << false;
    QTest::newRow("inside") << "10" << 10 << 10 << false;
    QTest::newRow("above max, Return") << "40" << 40 << 25 << true;
    QTest::newRow("sign alone, Return") << "-" << -1000 << 0 << true;
}

// Return and leaving are both expected to commit the same held value. With no decimals, the text
// afterwards is the plain number.
void TestSpinEdit::valueWhileTyping()
{
    QFETCH(QString, keys);
    QFETCH(int, typed);
    QFETCH(int, held);
    QFETCH(bool, byReturn);
    Window w(0, 0, 25, 5); // the KH spin
    w.type(keys);
    QCOMPARE(w.spin->value(), held);
    QCOMPARE(w.spin->typedValue().value_or(-1000), typed);
    if (byReturn)
        QTest::keyClick(w.spin, Qt::Key_Return);
    else
        w.leave();
    QCOMPARE(w.spin->value(), held);
    QCOMPARE(w.text(), QString::number(held));
}

// Digits beyond the spin's decimals exist only while typing. Each spin has one rule
// for them, so the value read while typing is the one leaving the edit keeps, and a
// typed value beyond the bounds is read held, as leaving holds it.
void TestSpinEdit::excessDigitsWhileTyping_data()
{
    // Drop truncates toward zero and Round rounds half away from zero. For example, "2.57" at one
    // decimal is 25.7 units, which gives 25 dropped or 26 rounded; "-0.37" gives -3 or -4; and
    // "-0.05" dropped gives 0. The bounds still hold what is read: "12" at one decimal is 120
    // units, which is held to 99.
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<SpinEdit::Excess>("excess");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("kept");
    const auto round = SpinEdit::Excess::Round;
    const auto drop = SpinEdit::Excess::Drop;
    QTest::newRow("alarm dropped") << 1 << 0 << 99 << drop << "2.57" << 25;
    QTest::newRow("alarm rounded") << 1 << 0 << 99 << round << "2.57" << 26;
    QTest::newRow("pH alarm dropped") << 2 << 0 << 250 << drop << "0.537" << 53;
    QTest::newRow("pH alarm rounded") << 2 << 0 << 250 << round << "0.537" << 54;
    QTest::newRow("negative correction dropped") << 1 << -5 << 5 << drop << "-0.37" << -3;
    QTest::newRow("negative correction rounded") << 1 << -5 << 5 << round << "-0.37" << -4;
    QTest::newRow("negative below a tenth dropped") << 1 << -5 << 5 << drop << "-0.05" << 0;
    QTest::newRow("no excess") << 1 << 0 << 99 << drop << "2.5" << 25;
    QTest::newRow("no number reads the minimum") << 1 << -5 << 5 << drop << "-" << -5;
    QTest::newRow("alarm typed 12 held to 9.9") << 1 << 0 << 99 << drop << "12" << 99;
    QTest::newRow("alarm sleep typed 99 held to 59") << 0 << 0 << 59 << round << "99" << 59;
    QTest::newRow("correction typed -3 held to -0.5") << 1 << -5 << 5 << drop << "-3" << -5;
}

void TestSpinEdit::excessDigitsWhileTyping()
{
    QFETCH(int, decimals);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(SpinEdit::Excess, excess);
    QFETCH(QString, keys);
    QFETCH(int, kept);
    // Starting at max means a row typed above max ends on the start value, so those rows show only
    // that nothing past max is ever read.
    Window w(decimals, min, max, max);
    w.spin->setExcess(excess);
    w.type(keys);
    QCOMPARE(w.spin->value(), kept);
    w.leave();
    QCOMPARE(w.spin->value(), kept);
    QCOMPARE(w.text(), SpinEdit::format(kept, decimals));
}

void TestSpinEdit::setMinValueAppliesAtOnce()
{
    SpinEdit spin;
    spin.setDecimals(1);
    spin.setMaxValue(499);
    spin.setMinValue(160);
    spin.setValue(254);
    QSignalSpy changed(&spin, &SpinEdit::changed);
    // Raising min past the value 254 moves it to 255 at once and emits changed once. Lowering min
    // to 200 then leaves 255 in place and emits nothing.
    spin.setMinValue(255);
    QCOMPARE(spin.value(), 255);
    QCOMPARE(changed.count(), 1);
    spin.setMinValue(200);
    QCOMPARE(spin.value(), 255);
    QCOMPARE(changed.count(), 1);
}

void TestSpinEdit::valueBeforeRangeKept()
{
    // A window may give the start value before the range: 25.0 must survive.
    SpinEdit spin;
    spin.setDecimals(1);
    spin.setValue(250);
    spin.setMinValue(150);
    spin.setMaxValue(490);
    QCOMPARE(spin.value(), 250);
}

// The lambdas log each signal with the value, and the text too for bottomClicked, to pin that a
// down step emits changed first and bottomClicked second, and that both value and text already
// read 25.4 when bottomClicked fires.
void TestSpinEdit::bottomClickedAfterHeldStep()
{
    Window w(1, 160, 499, 255);
    QStringList events;
    QObject::connect(w.spin, &SpinEdit::changed, w.spin,
                     [&] { events << QStringLiteral("changed %1").arg(w.spin->value()); });
    QObject::connect(w.spin, &SpinEdit::bottomClicked, w.spin,
                     [&] { events << QStringLiteral("bottom %1 %2").arg(w.spin->value()).arg(w.text()); });
    w.spin->setFocus();
    QTest::keyClick(w.spin, Qt::Key_Down);
    QCOMPARE(events, QStringList({"changed 254", "bottom 254 25.4"}));
    events.clear();
    QTest::keyClick(w.spin, Qt::Key_Up);
    QCOMPARE(events, QStringList({"changed 255"})); // up steps are not reported
}

void TestSpinEdit::bottomClickedByButtonAndAtBottom()
{
    Window w(2, 400, 894, 401);
    QSignalSpy bottom(w.spin, &SpinEdit::bottomClicked);
    QSignalSpy changed(w.spin, &SpinEdit::changed);
    // From 401, this first click reaches the bound 400 and emits both signals once.
    QTest::mouseClick(w.spin, Qt::LeftButton, {}, w.downButton());
    QCOMPARE(w.spin->value(), 400);
    QCOMPARE(bottom.count(), 1);
    QCOMPARE(changed.count(), 1);
    // At the bottom the step moves nothing, yet it is still a down step.
    QTest::mouseClick(w.spin, Qt::LeftButton, {}, w.downButton());
    QCOMPARE(w.spin->value(), 400);
    QCOMPARE(bottom.count(), 2);
    QCOMPARE(changed.count(), 1);
}

void TestSpinEdit::bottomHandlerTakesStepBack()
{
    // Tmax at 25.5 over Tmin 25.0: the down step's handler raises the bound to 25.5,
    // which takes the step back, and further steps leave it there.
    Window w(1, 160, 499, 255);
    QObject::connect(w.spin, &SpinEdit::bottomClicked, w.spin, [&] { w.spin->setMinValue(250 + 5); });
    w.spin->setFocus();
    QTest::keyClick(w.spin, Qt::Key_Down);
    // The text reads "25.5" as well, so the step the handler took back shows in the edit, not only
    // in value().
    QCOMPARE(w.spin->value(), 255);
    QCOMPARE(w.text(), QStringLiteral("25.5"));
    QTest::keyClick(w.spin, Qt::Key_Down);
    QCOMPARE(w.spin->value(), 255);
}

// changed counts only moves of the held value. Setting 695 again does nothing. 900 and 950 both
// hold to 894, so only the first of them emits.
void TestSpinEdit::changedOnlyOnRealChange()
{
    SpinEdit spin;
    spin.setDecimals(2);
    spin.setMinValue(400);
    spin.setMaxValue(894);
    spin.setValue(695);
    QSignalSpy changed(&spin, &SpinEdit::changed);
    spin.setValue(695);
    QCOMPARE(changed.count(), 0);
    spin.setValue(700);
    QCOMPARE(changed.count(), 1);
    spin.setValue(900); // held to 894
    spin.setValue(950); // held to 894 again
    QCOMPARE(changed.count(), 2);
    QCOMPARE(spin.value(), 894);
}

void TestSpinEdit::signRejectedInWholeSpinSeparator()
{
    Window w(0, 0, 59, 15);
    w.type(QStringLiteral("1.5"));
    QCOMPARE(w.text(), QStringLiteral("15")); // a whole spin takes no separator
    // The selection made by type() is replaced by the accepted keys; "x" is refused and leaves no
    // mark, so "2" alone remains.
    w.type(QStringLiteral("x2"));
    QCOMPARE(w.text(), QStringLiteral("2"));
}

// Upward by 120, the standard angle of one wheel notch, with the spin focused.
void TestSpinEdit::wheelLeftToWindow()
{
    Window w(1, 150, 490, 250);
    w.spin->setFocus();
    const QPointF at(10, 10);
    QWheelEvent wheel(at, w.spin->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The event is accepted before it is sent, so an unaccepted event afterwards shows the spin
    // ignored it. Qt passes an ignored wheel event on to the parent widget, so the window scrolls
    // while the value stays 250.
    wheel.accept();
    QCoreApplication::sendEvent(w.spin, &wheel);
    QVERIFY(!wheel.isAccepted());
    QCOMPARE(w.spin->value(), 250);
}

QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
