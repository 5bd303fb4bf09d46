/*
 * Keeps an exact integer in units of 10^-decimals and shows it as fixed-point text. The value
 * lives in m_value until the user edits the text, which sets m_typing. From then on, value() and
 * typedValue() parse the live text, and finishTyping(), run on editingFinished or on a non-popup
 * focus loss, commits the parsed value held to the bounds. commit() is the one path that stores a
 * value and writes its text; it sets m_committing so its own setText is not taken for typing.
 */
#include "controls/spinedit.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWheelEvent>
#include <limits>

namespace {
const QRegularExpression& numberPattern()
{
    // Groups: the sign, the whole digits, and the digits after one "." or ","; each may be empty,
    // so "" and "-" also match and the callers sort them out.
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    return re;
}

qint64 power10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}
} // namespace

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setText(format(m_value, m_decimals));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (!m_committing)
            m_typing = true;
        Q_EMIT changed();
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinEdit::finishTyping);
}

int SpinEdit::decimals() const
{
    return m_decimals;
}

void SpinEdit::setDecimals(int decimals)
{
    m_decimals = qBound(0, decimals, 2);
    if (!m_typing)
        commit(m_value);
}

int SpinEdit::value() const
{
    if (!m_typing)
        return m_value;
    // Text that does not parse reads as minValue: "-" with bounds 5..10 gives 5.
    return held(parse(lineEdit()->text(), m_decimals, m_excess).value_or(m_minValue));
}

std::optional<int> SpinEdit::typedValue() const
{
    if (!m_typing)
        return m_value;
    const std::optional<qint64> typed = parse(lineEdit()->text(), m_decimals, m_excess);
    if (!typed)
        return std::nullopt;
    // The cast cannot overflow, because parse() already rejects values outside int.
    return int(*typed);
}

SpinEdit::Excess SpinEdit::excess() const
{
    return m_excess;
}

void SpinEdit::setExcess(Excess excess)
{
    m_excess = excess;
}

void SpinEdit::setValue(int value)
{
    commit(held(value));
}

int SpinEdit::minValue() const
{
    return m_minValue;
}

void SpinEdit::setMinValue(int value)
{
    m_minValue = value;
    if (!m_typing)
        commit(held(m_value));
}

int SpinEdit::maxValue() const
{
    return m_maxValue;
}

void SpinEdit::setMaxValue(int value)
{
    m_maxValue = value;
    if (!m_typing)
        commit(held(m_value));
}

int SpinEdit::increment() const
{
    return m_increment;
}

void SpinEdit::setIncrement(int step)
{
    m_increment = step;
}

void SpinEdit::stepBy(int steps)
{
    // Steps from the live value: with "7" typed, increment 5 and bounds 0..10, one up step commits
    // 10. The sum is taken in 64 bits so that held() clamps it before it can overflow.
    commit(held(qint64(value()) + qint64(steps) * m_increment));
    // The window's handlers read the value as stepped, held and shown.
    if (steps < 0)
        Q_EMIT bottomClicked();
}

std::optional<qint64> SpinEdit::parse(const QString& text, int decimals, Excess excess)
{
    const QRegularExpressionMatch m = numberPattern().match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // More than 12 whole digits are refused before scaling, which keeps the product well within
    // qint64.
    if (whole.size() > 12)
        return std::nullopt;
    qint64 units = whole.toLongLong() * power10(decimals);
    for (int i = 0; i < decimals; ++i)
        units += i < fraction.size() ? fraction.at(i).digitValue() * power10(decimals - 1 - i) : 0;
    // Rounded half away from zero on the digits, never through a binary fraction.
    if (excess == Excess::Round && fraction.size() > decimals && fraction.at(decimals).digitValue() >= 5)
        ++units;
    // The sign is applied after rounding: "-1.25" with 1 decimal gives 12, then 13, then -13.
    if (m.captured(1) == QLatin1String("-"))
        units = -units;
    if (units < std::numeric_limits<int>::min() || units > std::numeric_limits<int>::max())
        return std::nullopt;
    return units;
}

QString SpinEdit::format(qint64 value, int decimals)
{
    // The sign is added to the formatted magnitude, so -5 with 2 decimals gives "-0.05" even
    // though the whole part is 0.
    const qint64 magnitude = value < 0 ? -value : value;
    const qint64 scale = power10(decimals);
    QString text = QString::number(magnitude / scale);
    if (decimals > 0)
        text +=
            QLatin1Char('.') + QString::number(magnitude % scale).rightJustified(decimals, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + text : text;
}

QValidator::State SpinEdit::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    const QRegularExpressionMatch m = numberPattern().match(input);
    // With no decimals, any separator or fraction digit is invalid, so "3." cannot be typed in a
    // whole-number edit.
    if (!m.hasMatch() ||
        (m_decimals == 0 &&
         m.capturedLength(3) + input.count(QLatin1Char('.')) + input.count(QLatin1Char(',')) > 0))
        return QValidator::Invalid;
    if (m.captured(2).isEmpty() && m.captured(3).isEmpty())
        return QValidator::Intermediate; // empty, or a sign still waiting for its digits
    // This parse only checks that the number fits an int; extra fraction digits are still accepted
    // and settled later by excess().
    return parse(input, m_decimals) ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    // Down stays available at the bottom: each down step is reported, even when it moves nothing.
    if (isReadOnly())
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    // Focus moving to a popup, such as the context menu, leaves the typing open.
    if (event->reason() != Qt::PopupFocusReason)
        finishTyping();
    QAbstractSpinBox::focusOutEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

int SpinEdit::held(qint64 value) const
{
    if (value < m_minValue)
        return m_minValue;
    if (value > m_maxValue)
        return m_maxValue;
    return int(value);
}

void SpinEdit::commit(int value)
{
    m_value = value;
    m_typing = false;
    const QString text = format(value, m_decimals);
    // An unchanged text is not set again, so no changed() comes from this commit.
    if (lineEdit()->text() == text)
        return;
    // m_committing stops the textChanged handler from setting m_typing again, while changed() is
    // still emitted.
    m_committing = true;
    lineEdit()->setText(text);
    m_committing = false;
}

void SpinEdit::finishTyping()
{
    if (!m_typing)
        return;
    // value() still sees m_typing here, so it parses the text before commit() clears the flag.
    commit(value());
}
