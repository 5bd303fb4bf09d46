/*
 * Offers a line edit masked to a fixed-width form of a date format, plus a button and keys that
 * open a calendar popup. setDateFormat normalises the format through fixedWidthFormat and turns
 * each field letter into a digit slot. The resulting m_format both writes dates into the field and
 * parses them back. The popup and its calendar are created on first need and reused after that.
 */
#include "controls/dateedit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

DateEdit::DateEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit);
    row->addWidget(m_button);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setFixedWidth(16);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, &DateEdit::showCalendar);
    // Applying the format builds the mask and clears the field, so the edit starts blank.
    setDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
}

QString DateEdit::text() const
{
    // The mask's blanks count: the empty field reads as its blank form.
    return m_edit->displayText();
}

void DateEdit::setText(const QString& text)
{
    m_edit->setText(text);
}

bool DateEdit::isEmpty() const
{
    // Each format character shows as exactly one character, so positions line up. With
    // "dd.MM.yyyy", "  .  .    " is empty but " 1.  .    " is not.
    const QString shown = text();
    for (qsizetype i = 0; i < m_format.size() && i < shown.size(); ++i) {
        const QChar f = m_format.at(i);
        if ((f == QLatin1Char('d') || f == QLatin1Char('M') || f == QLatin1Char('y')) &&
            shown.at(i) != QLatin1Char(' '))
            return false;
    }
    return true;
}

void DateEdit::setDate(const QDate& date)
{
    // An invalid date clears the field, which then shows the mask's blank form.
    m_edit->setText(date.isValid() ? date.toString(m_format) : QString());
}

std::optional<QDate> DateEdit::date() const
{
    // Blank or partly typed text fails to parse and gives nullopt.
    const QDate d = QDate::fromString(text(), m_format);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString DateEdit::dateFormat() const
{
    return m_format;
}

void DateEdit::setDateFormat(const QString& format)
{
    m_format = fixedWidthFormat(format);
    QString mask;
    for (const QChar c : std::as_const(m_format)) {
        // For example, "dd.MM.yyyy" becomes the mask "99.99.9999", where each 9 is one digit slot.
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'))
            mask += QLatin1Char('9');
        else if (QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\").contains(c))
            mask += QLatin1Char('\\') + c; // taken literally, not as a mask character
        else
            mask += c;
    }
    // The "; " suffix makes a space the mask's blank character, which isEmpty relies on.
    m_edit->setInputMask(mask + QStringLiteral("; "));
    // Cleared because text typed under the old mask need not fit the new one.
    m_edit->clear();
}

// Traced on "dddd, d MMMM yyyy": the four-letter weekday is dropped, d becomes dd, MMMM becomes
// MM, and the leading ", " is trimmed, leaving "dd MM yyyy". A single quote toggles quoting, and
// everything between quotes is dropped.
QString DateEdit::fixedWidthFormat(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            i += 1;
            continue;
        }
        if (quoted) {
            // Quoted words are not fields, and their letters would confuse the mask.
            i += run;
            continue;
        }
        if (!c.isLetter())
            out += QString(run, c);
        else if (c == QLatin1Char('d') && run <= 2)
            out += QStringLiteral("dd");
        else if (c == QLatin1Char('M'))
            out += QStringLiteral("MM");
        else if (c == QLatin1Char('y'))
            out += QStringLiteral("yyyy");
        // Weekday names and any other field have no fixed width: left out.
        i += run;
    }
    // Separators left at either end by a dropped field go too.
    const auto isField = [](QChar c) {
        return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y');
    };
    while (!out.isEmpty() && !isField(out.front()))
        out.remove(0, 1);
    while (!out.isEmpty() && !isField(out.back()))
        out.chop(1);
    // A format lacking any field, such as "MM/yy", which becomes "MM/yyyy" with no day, falls back
    // to "yyyy-MM-dd".
    if (!out.contains(QLatin1String("dd")) || !out.contains(QLatin1String("MM")) ||
        !out.contains(QLatin1String("yyyy")))
        return QStringLiteral("yyyy-MM-dd");
    return out;
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Alt+Down and F4 open the calendar from the keyboard, as in a combo box.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)) {
            showCalendar();
            // The key is consumed so the line edit does not also act on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCalendarWidget* DateEdit::calendar()
{
    if (m_calendar)
        return m_calendar;
    // A Qt::Popup child closes when the user clicks outside it.
    m_popup = new QWidget(this, Qt::Popup);
    auto* column = new QVBoxLayout(m_popup);
    column->setContentsMargins(0, 0, 0, 0);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setLocale(QLocale::system());
    m_calendar->setFirstDayOfWeek(QLocale::system().firstDayOfWeek());
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    column->addWidget(m_calendar);
    // A click also returns focus to the edit; activation from the keyboard or a double click only
    // hides the popup.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        setDate(d);
        m_popup->hide();
        m_edit->setFocus(Qt::PopupFocusReason);
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& d) {
        setDate(d);
        m_popup->hide();
    });
    return m_calendar;
}

void DateEdit::showCalendar()
{
    QCalendarWidget* c = calendar();
    // The calendar opens on today when the field holds no valid date.
    c->setSelectedDate(date().value_or(QDate::currentDate()));
    m_popup->adjustSize();
    // Placed just below the widget's bottom edge.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    c->setFocus(Qt::PopupFocusReason);
}
