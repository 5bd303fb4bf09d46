/*
 * Exercises TimeEdit, which holds a time as a plain integer of digits (93000 for 09:30:00) and
 * shows it two ways: unfocused, the digits are split into groups by the display format; focused,
 * the entry holds the bare digits the user types. Bounds are held on setValue, on setMinValue and
 * whenever value() is read. Typed text is only rewritten to the bound when focus leaves or Return
 * is pressed. The rows also pin the edge rules: a min above max, or equal to it, drops the lower
 * bound; negatives hold to 0; with a bound set, minute or second digits past 59 are held to 59.
 */
#include "controls/timeedit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// A shown window holding the edit and a second field, so that focus can really
// enter and leave the edit as the user's Tab or click would move it.
struct Window
{
    QWidget window;
    TimeEdit* edit;
    QLineEdit* elsewhere;

    // Focus ends on the second field, so every case begins with the edit showing its formatted
    // text, not the bare digits.
    explicit Window(const QString& format = QStringLiteral("00:00"), int min = 0, int max = 2359)
    {
        edit = new TimeEdit(format, &window); // as the configurator makes them
        elsewhere = new QLineEdit(&window);
        edit->setGeometry(8, 8, 57, 21);
        edit->setMaxValue(max);
        edit->setMinValue(min);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        elsewhere->setFocus();
    }
    // Entering by Tab switches the edit to its bare digits, which displaySwitchesWithFocus checks.
    void enter()
    {
        edit->setFocus(Qt::TabFocusReason);
        QVERIFY(edit->hasFocus());
    }
    void leave()
    {
        elsewhere->setFocus(Qt::TabFocusReason);
        QVERIFY(!edit->hasFocus());
    }
    // The user selects what is there and types over it.
    void type(const QString& keys)
    {
        enter();
        edit->selectAll();
        QTest::keyClicks(edit, keys);
    }
};

class TestTimeEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void display_data();
    void display();
    void madeWithFormat_data();
    void madeWithFormat();
    void displaySwitchesWithFocus();
    void setValueHeld_data();
    void setValueHeld();
    void typedValueHeldWhenLeft_data();
    void typedValueHeldWhenLeft();
    void returnKeyAppliesBounds();
    void setMinValueAppliesAtOnce_data();
    void setMinValueAppliesAtOnce();
    void boundWaitsWhileTyping();
    void changedOncePerRealChange();
    void changedForEachKeystrokeNotForFocus();
    void typingIsLimited_data();
    void typingIsLimited();
    void leadingZeroKept();
    void emptyEntry();
};

// Digits fill the format's groups from the right, padded with zeros. For example, 705 under
// "00:00" shows "07:05". Extra digits go into the first group: 1234567 shows "123:45:67". Groups
// are not checked as a clock, so 7099 shows "00:70:99".
void TestTimeEdit::display_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("hours and minutes") << "00:00" << 1000 << "10:00";
    QTest::newRow("leading zeros") << "00:00" << 705 << "07:05";
    QTest::newRow("zero") << "00:00" << 0 << "00:00";
    QTest::newRow("minutes only") << "00:00" << 5 << "00:05";
    QTest::newRow("last second") << "00:00:00" << 235959 << "23:59:59";
    QTest::newRow("half past twelve") << "00:00:00" << 123000 << "12:30:00";
    QTest::newRow("digits not a time") << "00:00:00" << 7099 << "00:70:99";
    QTest::newRow("more digits than the format") << "00:00:00" << 1234567 << "123:45:67";
    QTest::newRow("five digits under four") << "00:00" << 12345 << "123:45";
}

void TestTimeEdit::display()
{
    QFETCH(QString, format);
    QFETCH(int, value);
    QFETCH(QString, shown);
    TimeEdit edit; // unbounded: min and max both 0
    edit.setDisplayFormat(format);
    edit.setValue(value);
    QCOMPARE(edit.formattedText(), shown);
    QCOMPARE(edit.text(), shown); // not focused: the formatted display
    // The entry is the bare number with no padding, so 705 gives "705".
    QCOMPARE(edit.entryText(), QString::number(value));
}

// Under max 2359, 1875 is held to 1859 in both edits; with max 0 the edit is unbounded and keeps
// 7099.
void TestTimeEdit::madeWithFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::newRow("hours and minutes") << "00:00" << 2359 << 1875;
    QTest::newRow("with seconds") << "00:00:00" << 235959 << 7099;
    QTest::newRow("unbounded") << "00:00:00" << 0 << 7099;
}

// Made with its format, an edit is the same as one given the format afterwards.
void TestTimeEdit::madeWithFormat()
{
    QFETCH(QString, format);
    QFETCH(int, max);
    QFETCH(int, value);
    // Text, format and maxLength are compared before any bound is set, and text and value again
    // after, so the constructor's format must act the same as a later setDisplayFormat.
    TimeEdit made(format);
    TimeEdit given;
    given.setDisplayFormat(format);
    QCOMPARE(made.text(), given.text());
    QCOMPARE(made.displayFormat(), format);
    QCOMPARE(made.maxLength(), given.maxLength());
    for (TimeEdit* edit : {&made, &given}) {
        edit->setMaxValue(max);
        edit->setValue(value);
    }
    QCOMPARE(made.text(), given.text());
    QCOMPARE(made.value(), given.value());
}

void TestTimeEdit::displaySwitchesWithFocus()
{
    Window w(QStringLiteral("00:00:00"), 0, 235959);
    w.edit->setValue(93000);
    QSignalSpy changed(w.edit, &TimeEdit::changed);
    QCOMPARE(w.edit->text(), QStringLiteral("09:30:00"));
    w.enter();
    // The value was set, not typed, so focusing shows "93000" with no leading zero. Neither
    // entering nor leaving counts as a change.
    QCOMPARE(w.edit->text(), QStringLiteral("93000"));
    w.leave();
    QCOMPARE(w.edit->text(), QStringLiteral("09:30:00"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(w.edit->value(), 93000);
}

void TestTimeEdit::setValueHeld_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("held");
    QTest::newRow("inside") << 0 << 2359 << 1234 << 1234;
    QTest::newRow("above max") << 0 << 2359 << 2400 << 2359;
    QTest::newRow("below min") << 1300 << 2359 << 1200 << 1300;
    QTest::newRow("negative") << 0 << 2359 << -5 << 0;
    QTest::newRow("at max") << 0 << 235959 << 235959 << 235959;
    QTest::newRow("programme above max") << 0 << 235959 << 999999 << 235959;
    QTest::newRow("min above max: no bound") << 2400 << 2359 << 1200 << 1200;
    QTest::newRow("min above max: upper bound stays") << 2400 << 2359 << 9999 << 2359;
    QTest::newRow("min above max: negative") << 2400 << 2359 << -5 << 0;
    // Seconds 99 are held to 59 and minutes 70 to 59, which gives 5959. In the next rows, minutes
    // are held first and min applies after: 126000 becomes 125900, which is then raised to 130000.
    QTest::newRow("seconds of 60 or more") << 0 << 235959 << 7099 << 5959;
    QTest::newRow("minutes of 60 or more") << 0 << 235959 << 126000 << 125900;
    QTest::newRow("minutes held, then min") << 130000 << 235959 << 126000 << 130000;
    QTest::newRow("min equal to max: no bound") << 2359 << 2359 << 100 << 100;
}

// After setValue, the entry is the held number unpadded, the same text focus would show.
void TestTimeEdit::setValueHeld()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, set);
    QFETCH(int, held);
    TimeEdit edit;
    edit.setDisplayFormat(QStringLiteral("00:00:00"));
    edit.setMaxValue(max);
    edit.setMinValue(min);
    edit.setValue(set);
    QCOMPARE(edit.value(), held);
    QCOMPARE(edit.entryText(), QString::number(held));
}

// readWhileTyping is value() before leaving, already bounded, while the entry keeps the typed text
// until leave. An entry left inside the bounds stays as typed, so "0930" keeps its zero. An entry
// that is held is rewritten from the number, so "0199" becomes "159".
void TestTimeEdit::typedValueHeldWhenLeft_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("readWhileTyping");
    QTest::addColumn<QString>("entryAfter");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("below the night bound") << 1300 << 2359 << "1200" << 1300 << "1300"
                                           << "13:00";
    QTest::newRow("above max") << 0 << 2359 << "2400" << 2359 << "2359"
                               << "23:59";
    QTest::newRow("inside") << 0 << 2359 << "0930" << 930 << "0930"
                            << "09:30";
    QTest::newRow("lower bound fallen away, upper stays") << 2400 << 2359 << "2500" << 2359 << "2359"
                                                          << "23:59";
    QTest::newRow("lower bound fallen away") << 2400 << 2359 << "0100" << 100 << "0100"
                                             << "01:00";
    QTest::newRow("minutes of 60 or more") << 0 << 2359 << "1875" << 1859 << "1859"
                                           << "18:59";
    QTest::newRow("duration minutes") << 0 << 1259 << "0199" << 159 << "159"
                                      << "01:59";
    QTest::newRow("empty below min") << 600 << 2359 << "" << 600 << "600"
                                     << "06:00";
}

void TestTimeEdit::typedValueHeldWhenLeft()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, typed);
    QFETCH(int, readWhileTyping);
    QFETCH(QString, entryAfter);
    QFETCH(QString, shownAfter);
    Window w(QStringLiteral("00:00"), min, max);
    w.type(typed);
    // Typing an empty string sends no keys, so Delete clears the selection that type() left.
    if (typed.isEmpty())
        QTest::keyClick(w.edit, Qt::Key_Delete);
    QCOMPARE(w.edit->entryText(), typed);
    QCOMPARE(w.edit->value(), readWhileTyping); // bounds apply when read
    w.leave();
    QCOMPARE(w.edit->entryText(), entryAfter);
    QCOMPARE(w.edit->text(), shownAfter);
    QCOMPARE(w.edit->value(), readWhileTyping);
}

// Return rewrites the entry to the bound just as leaving does, but the edit keeps focus, so its
// text stays plain digits.
void TestTimeEdit::returnKeyAppliesBounds()
{
    Window w(QStringLiteral("00:00"), 1300, 2359);
    w.type(QStringLiteral("1200"));
    QTest::keyClick(w.edit, Qt::Key_Return);
    QCOMPARE(w.edit->entryText(), QStringLiteral("1300"));
    QCOMPARE(w.edit->text(), QStringLiteral("1300")); // still edited: plain
}

void TestTimeEdit::setMinValueAppliesAtOnce_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("newMin");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("changes");
    QTest::newRow("raises a lower value") << 1200 << 1300 << 1300 << 1;
    QTest::newRow("leaves a higher value") << 1900 << 1300 << 1900 << 0;
    QTest::newRow("bound at the value") << 1300 << 1300 << 1300 << 0;
    QTest::newRow("min above max lifts the bound") << 1200 << 2400 << 1200 << 0;
}

// The edit is never focused, so the new min moves the value and the entry at once. changed is
// counted only when the value really moves.
void TestTimeEdit::setMinValueAppliesAtOnce()
{
    QFETCH(int, value);
    QFETCH(int, newMin);
    QFETCH(int, held);
    QFETCH(int, changes);
    TimeEdit edit;
    edit.setMaxValue(2359);
    edit.setValue(value);
    QSignalSpy changed(&edit, &TimeEdit::changed);
    edit.setMinValue(newMin);
    QCOMPARE(edit.value(), held);
    QCOMPARE(edit.entryText(), QString::number(held));
    QCOMPARE(changed.count(), changes);
}

void TestTimeEdit::boundWaitsWhileTyping()
{
    // A change handler that moves the edit's own bound on every keystroke, as the
    // night start's does: the typing must not be overwritten under the user's hands.
    Window w(QStringLiteral("00:00"), 0, 2359);
    w.edit->setValue(1900);
    QObject::connect(w.edit, &TimeEdit::changed, w.edit, [&] { w.edit->setMinValue(1300); });
    w.type(QStringLiteral("1200"));
    // The bound is stored at 1300 on each keystroke while the entry still reads "1200". It is
    // applied to the text only when focus leaves.
    QCOMPARE(w.edit->entryText(), QStringLiteral("1200"));
    QCOMPARE(w.edit->minValue(), 1300);
    w.leave();
    QCOMPARE(w.edit->entryText(), QStringLiteral("1300"));
    QCOMPARE(w.edit->text(), QStringLiteral("13:00"));
}

// For example, setting 700 again changes nothing, and 2400 after 5000 holds to the 2359 already
// there, so neither emits.
void TestTimeEdit::changedOncePerRealChange()
{
    TimeEdit edit;
    edit.setMaxValue(2359);
    edit.setValue(700);
    QSignalSpy changed(&edit, &TimeEdit::changed);
    int entryAtSignal = -1;
    QObject::connect(&edit, &TimeEdit::changed, &edit, [&] { entryAtSignal = edit.entryText().toInt(); });
    edit.setValue(700);
    QCOMPARE(changed.count(), 0);
    edit.setValue(800);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(entryAtSignal, 800); // the new text is in place when the handler runs
    edit.setValue(5000);          // held to 2359
    QCOMPARE(changed.count(), 2);
    edit.setValue(2400); // held to 2359 again: no change
    QCOMPARE(changed.count(), 2);
    edit.setDisplayFormat(QStringLiteral("00:00:00")); // display only
    QCOMPARE(changed.count(), 2);
}

// Focus moves alone emit nothing. Each typed digit emits once ("8", "81", "815"), and leaving with
// 815 inside the range rewrites nothing.
void TestTimeEdit::changedForEachKeystrokeNotForFocus()
{
    Window w(QStringLiteral("00:00"), 0, 2359);
    w.edit->setValue(700);
    QSignalSpy changed(w.edit, &TimeEdit::changed);
    w.enter();
    w.leave();
    w.enter();
    QCOMPARE(changed.count(), 0);
    w.edit->selectAll();
    // selectAll makes the first key replace the "700" shown while focused.
    QTest::keyClicks(w.edit, QStringLiteral("815"));
    QCOMPARE(changed.count(), 3);
    w.leave(); // in range: the entry stays, no further change
    QCOMPARE(changed.count(), 3);
    QCOMPARE(w.edit->value(), 815);
}

// The entry is capped at the format's digit count, six for "00:00:00" and four for "00:00".
// Letters, a sign and ':' are all refused, so only digits remain.
void TestTimeEdit::typingIsLimited_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("entry");
    QTest::newRow("six digits") << "00:00:00"
                                << "1234567"
                                << "123456";
    QTest::newRow("four digits") << "00:00"
                                 << "23590"
                                 << "2359";
    QTest::newRow("no letters") << "00:00"
                                << "1a2b"
                                << "12";
    QTest::newRow("no sign") << "00:00"
                             << "-12"
                             << "12";
    QTest::newRow("no separator") << "00:00"
                                  << "12:30"
                                  << "1230";
}

void TestTimeEdit::typingIsLimited()
{
    QFETCH(QString, format);
    QFETCH(QString, keys);
    QFETCH(QString, entry);
    // A five-character format gets max 2359 and the other gets 235959, so the cap tested comes
    // from the format, not from the bounds.
    Window w(format, 0, format.size() == 5 ? 2359 : 235959);
    w.type(keys);
    QCOMPARE(w.edit->entryText(), entry);
}

void TestTimeEdit::leadingZeroKept()
{
    // The clock panel sends the typed six characters, so "093000" must stay six.
    Window w(QStringLiteral("00:00:00"), 0, 235959);
    w.type(QStringLiteral("093000"));
    QCOMPARE(w.edit->entryText(), QStringLiteral("093000"));
    w.leave();
    QCOMPARE(w.edit->entryText(), QStringLiteral("093000"));
    QCOMPARE(w.edit->text(), QStringLiteral("09:30:00"));
    // The value drops the zero while the entry keeps the six typed characters.
    QCOMPARE(w.edit->value(), 93000);
}

// No value is ever set: value() reads 0 and the display pads it to the full format.
void TestTimeEdit::emptyEntry()
{
    TimeEdit edit;
    edit.setDisplayFormat(QStringLiteral("00:00:00"));
    edit.setMaxValue(235959);
    QCOMPARE(edit.value(), 0);
    QCOMPARE(edit.text(), QStringLiteral("00:00:00"));
}

QTEST_MAIN(TestTimeEdit)
#include "tst_timeedit.moc"
