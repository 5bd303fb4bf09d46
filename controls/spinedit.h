#pragma once

#include <QAbstractSpinBox>
#include <limits>
#include <optional>

// A numeric spin edit holding an exact decimal: with decimals() 1 the value is in
// tenths, with 2 in hundredths, with 0 a whole number. No floating value is stored.
//
// Bounds: a value set by the program or stepped by a button or arrow key, and a
// typed value once the edit is left, is held within minValue()..maxValue() without
// a message; setMinValue() applies the new bound at once. While the user is typing,
// value() reads what leaving the edit would keep: the number typed with its excess
// digits rounded or dropped (excess()), held to the bounds, or minValue() while the
// text is no number.
// changed() fires when the text changes, by the user or the program.
// bottomClicked() fires after each down step (button or Down key), once the
// stepped value has been set and held to the bounds and changed() has fired.
// The mouse wheel is left to the window, which scrolls.
class SpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int decimals() const;
    void setDecimals(int decimals); // 0, 1 or 2

    int value() const;
    void setValue(int value);
    // The number being typed as it stands, not yet held to the bounds (a sign typed
    // first may read negative); value() once the edit is left.
    std::optional<int> typedValue() const;

    // As in TimeEdit, a bound set while the user is typing waits until the edit is left.
    int minValue() const;
    void setMinValue(int value);
    int maxValue() const;
    void setMaxValue(int value);

    int increment() const;
    void setIncrement(int step); // in the same units as value()

    void stepBy(int steps) override;

    enum class Excess
    {
        Round, // half away from zero
        Drop,  // toward zero
    };
    // The text as a number of units of decimals(): a sign, digits, and with decimals one "." or ","
    // followed by digits; further digits are rounded or dropped. Nothing when the text is no such number.
    static std::optional<qint64> parse(const QString& text, int decimals, Excess excess = Excess::Round);
    static QString format(qint64 value, int decimals);

    // What becomes of digits typed beyond decimals(), when the edit is left and when
    // value() is read during typing: one rule for both, so a value read while typing
    // is the one the edit then keeps.
    Excess excess() const;
    void setExcess(Excess excess);

Q_SIGNALS:
    void changed();
    void bottomClicked();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int held(qint64 value) const;
    void commit(int value);
    void finishTyping();

    int m_value = 0;
    int m_minValue = 0;
    // Until the window sets a range, any value from 0 up is kept, whatever order the
    // window sets value and bounds in.
    int m_maxValue = std::numeric_limits<int>::max();
    int m_decimals = 0;
    int m_increment = 1;
    Excess m_excess = Excess::Round;
    bool m_typing = false;     // the user has edited the text since the value was last set
    bool m_committing = false; // our own text change, not the user's
};
