#pragma once

#include <QLineEdit>

// A whole-number edit for times typed as plain digits (HHMM or HHMMSS) and shown
// through a display format such as "00:00" or "00:00:00" while it is not being edited.
//
// Bounds: a value set by the program, a typed value once the edit is left, and the
// value when read, all lie within minValue()..maxValue(), without a message.
// setMinValue() applies the new bound at once. While minValue() is not below
// maxValue() the lower bound falls away: the value is then held to 0..maxValue().
// An edit with a range also holds every field after the leftmost (minutes, seconds)
// to 59 at the same moments, so 7099 typed under "00:00:00" keeps 5959 and 1875
// under "00:00" 1859. An edit without a range (maxValue() 0) holds what is typed.
// changed() fires on every change of entryText(), by the user or the program, never
// for the switch between plain and formatted display and never when nothing changed.
class TimeEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget* parent = nullptr);
    // The same as setDisplayFormat(format) after construction, with the text laid out once.
    explicit TimeEdit(const QString& format, QWidget* parent = nullptr);

    // "00:00" or "00:00:00": each 0 is one digit with leading zeros, ":" is literal.
    void setDisplayFormat(const QString& format);
    QString displayFormat() const;

    int value() const; // the bounds apply when read
    void setValue(int value);

    // While the user is typing, a new bound waits until the edit is left, so that
    // a handler moving the bound on each keystroke does not overwrite the typing.
    int minValue() const;
    void setMinValue(int value);
    int maxValue() const;
    void setMaxValue(int value);

    // The number as typed (a typed leading zero is kept), not the formatted display.
    QString entryText() const;
    // What the edit shows when not being edited, e.g. "07:05".
    QString formattedText() const;

    // Digits the user may type (4 or 6); setDisplayFormat() sets it to the format's digit count.
    // Only typing is limited: a value set by the program may have more digits.
    void setMaxLength(int digits);
    int maxLength() const;

Q_SIGNALS:
    void changed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool bounded() const { return m_minValue < m_maxValue; }
    int held(qint64 value) const;
    qint64 withinClock(qint64 value) const;
    QString format(qint64 value) const;
    void setEntry(const QString& entry);
    void applyBounds();
    void takeFormat(const QString& format);
    void finishTyping();
    void refreshDisplay();
    void fitText();
    void onTextChanged(const QString& text);

    QString m_format = QStringLiteral("00:00");
    QString m_entry;
    int m_minValue = 0;
    int m_maxValue = 0;
    int m_maxDigits = 4;
    int m_fields = 2; // two-digit fields of the display format
    bool m_focused = false;
    bool m_typing = false;     // the user has edited since the edit took the focus
    bool m_displaying = false; // our own setText, not an entry change
};
