#include "controls/timeedit.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QHash>
#include <QValidator>
#include <limits>

namespace {
// Digits only, at most a given count. Plain code rather than a regular expression:
// the configurator builds hundreds of these edits at start.
class DigitsValidator : public QValidator
{
public:
    DigitsValidator(const int& limit, QObject* parent) : QValidator(parent), m_limit(limit) {}

    State validate(QString& input, int&) const override
    {
        if (input.size() > m_limit)
            return Invalid;
        for (const QChar c : std::as_const(input)) {
            if (c < u'0' || c > u'9')
                return Invalid;
        }
        return Acceptable;
    }

private:
    const int& m_limit;
};

// Text widths by font and text. The configurator's grids hold hundreds of edits showing
// the same few texts in one font; a font added to the application may change what a
// font resolves to, so the widths are measured again after that.
int textWidth(const QFont& font, const QString& text)
{
    static QHash<QFont, QHash<QString, int>> widths;
    static const bool watching = [] {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { widths.clear(); });
        return true;
    }();
    Q_UNUSED(watching);
    constexpr int MaxTexts = 256; // a typed entry makes a new text at every key
    QHash<QString, int>& forFont = widths[font];
    const auto found = forFont.constFind(text);
    if (found != forFont.cend())
        return *found;
    if (forFont.size() >= MaxTexts)
        forFont.clear();
    return *forFont.insert(text, QFontMetrics(font).horizontalAdvance(text));
}

qint64 parseEntry(const QString& entry)
{
    bool ok = false;
    const qint64 v = entry.toLongLong(&ok);
    return ok ? v : 0;
}
} // namespace

TimeEdit::TimeEdit(QWidget* parent) : TimeEdit(QStringLiteral("00:00"), parent) {}

TimeEdit::TimeEdit(const QString& format, QWidget* parent) : QLineEdit(parent)
{
    takeFormat(format);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A validator rather than QLineEdit's own limit: that limit would also cut
    // the formatted display and a longer number set by the program.
    setValidator(new DigitsValidator(m_maxDigits, this));
    connect(this, &QLineEdit::textChanged, this, &TimeEdit::onTextChanged);
    connect(this, &QLineEdit::textEdited, this, [this] { m_typing = true; });
    connect(this, &QLineEdit::editingFinished, this, &TimeEdit::finishTyping);
    refreshDisplay();
}

void TimeEdit::setDisplayFormat(const QString& format)
{
    takeFormat(format);
    refreshDisplay();
}

void TimeEdit::takeFormat(const QString& format)
{
    m_format = format;
    setMaxLength(int(format.count(QLatin1Char('0'))));
    m_fields = int(format.count(QLatin1Char(':'))) + 1;
}

QString TimeEdit::displayFormat() const
{
    return m_format;
}

void TimeEdit::setMaxLength(int digits)
{
    m_maxDigits = qMax(0, digits);
}

int TimeEdit::maxLength() const
{
    return m_maxDigits;
}

int TimeEdit::value() const
{
    return held(parseEntry(m_entry));
}

void TimeEdit::setValue(int value)
{
    m_typing = false;
    setEntry(QString::number(held(value)));
}

int TimeEdit::minValue() const
{
    return m_minValue;
}

void TimeEdit::setMinValue(int value)
{
    m_minValue = value;
    if (!m_typing)
        applyBounds();
    refreshDisplay();
}

int TimeEdit::maxValue() const
{
    return m_maxValue;
}

void TimeEdit::setMaxValue(int value)
{
    m_maxValue = value;
    if (!m_typing)
        applyBounds();
    refreshDisplay();
}

QString TimeEdit::entryText() const
{
    return m_entry;
}

QString TimeEdit::formattedText() const
{
    return format(value());
}

void TimeEdit::focusInEvent(QFocusEvent* event)
{
    m_focused = true;
    refreshDisplay();
    QLineEdit::focusInEvent(event);
}

void TimeEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu or a popup does not end the editing.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_focused = false;
    finishTyping();
    refreshDisplay();
}

qint64 TimeEdit::withinClock(qint64 value) const
{
    if (value <= 0)
        return value;
    qint64 out = 0;
    qint64 scale = 1;
    for (int field = 1; field < m_fields; ++field) {
        out += qMin(value % 100, qint64(59)) * scale;
        value /= 100;
        scale *= 100;
    }
    return out + value * scale;
}

int TimeEdit::held(qint64 value) const
{
    // An edit without a range (the manual clock's) holds what is typed; its reader judges it.
    if (m_maxValue > 0)
        value = withinClock(value);
    if (bounded())
        value = value < m_minValue ? m_minValue : value > m_maxValue ? m_maxValue : value;
    else if (m_maxValue > 0)
        value = qBound(qint64(0), value, qint64(m_maxValue));
    return int(
        qBound(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max())));
}

QString TimeEdit::format(qint64 value) const
{
    const QString digits = QString::number(value < 0 ? -value : value);
    qsizetype leftmostZero = m_format.indexOf(QLatin1Char('0'));
    if (leftmostZero < 0)
        return m_format;
    // Fill the fields from the right; digits that do not fit stay in the leftmost field.
    QString out;
    qsizetype next = digits.size() - 1;
    for (qsizetype i = m_format.size() - 1; i >= 0; --i) {
        const QChar c = m_format.at(i);
        if (c != QLatin1Char('0')) {
            out.prepend(c);
        } else if (i == leftmostZero && next > 0) {
            out.prepend(digits.left(next + 1));
            next = -1;
        } else {
            out.prepend(next >= 0 ? digits.at(next) : QLatin1Char('0'));
            --next;
        }
    }
    return value < 0 ? QLatin1Char('-') + out : out;
}

void TimeEdit::setEntry(const QString& entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    refreshDisplay();
    Q_EMIT changed();
}

void TimeEdit::applyBounds()
{
    const qint64 typed = parseEntry(m_entry);
    if (held(typed) != typed)
        setEntry(QString::number(held(typed)));
}

void TimeEdit::finishTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    applyBounds();
}

void TimeEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    fitText();
}

void TimeEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

void TimeEdit::refreshDisplay()
{
    const QString shown = m_focused ? m_entry : formattedText();
    if (shown != text()) {
        m_displaying = true;
        setText(shown);
        m_displaying = false;
    }
    fitText();
}

void TimeEdit::fitText()
{
    // "00:00:00" in a bold font only just fits the grid's 57 pixels: where it does
    // not, the text may use the inner padding rather than lose its first digit.
    const int needed = textWidth(font(), text()) + 12;
    const int margin = needed > width() ? -2 : 0;
    if (textMargins().left() != margin)
        setTextMargins(margin, 0, margin, 0);
}

void TimeEdit::onTextChanged(const QString& text)
{
    if (m_displaying)
        return;
    // The user's typing, or a text given by setText(): either way it is the entry.
    if (text == m_entry)
        return;
    m_entry = text;
    refreshDisplay();
    Q_EMIT changed();
}
