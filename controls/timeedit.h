#pragma once

#include <QLineEdit>

// A whole-number edit for times typed as plain digits (HHMM or HHMMSS) and shown
// through a display format such as "00:00" or "00:00:00" while it is not being edited.
//
// Bounds: a value set by the program, a typed value once the edit is left, and the
// value when read, all lie within minValue()..maxValue(), without a message.
// setMinValue() applies the new bound at once. While minValue() is not below
// maxValue() the edit has no bound at all.
// changed() fires on every change of entryText(), by the user or the program, never
// for the switch between plain and formatted display and never when nothing changed.
class TimeEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget* parent = nullptr);

    // "00:00" or "00:00:00": each 0 is one digit with leading zeros, ":" is literal.
    void setDisplayFormat(const QString& format);
    QString displayFormat() const;

    int value() const; // the bounds apply when read
    void setValue(int value);

    int minValue() const;
    void setMinValue(int value);
    int maxValue() const;
    void setMaxValue(int value);

    // The number as typed (a typed leading zero is kept), not the formatted display.
    QString entryText() const;
    // What the edit shows when not being edited, e.g. "07:05".
    QString formattedText() const;

Q_SIGNALS:
    void changed();
};
