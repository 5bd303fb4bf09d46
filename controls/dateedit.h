#pragma once

#include <QDate>
#include <QWidget>
#include <optional>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

// A date field typed through a mask of the system's short date format, with a
// drop-down calendar (weekends marked). While no date is entered its text is the
// mask's blank form (digits as spaces, separators kept, e.g. "    -  -  "); that text counts as empty.
class DateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isEmpty() const;

    // Shows the date in the short date format.
    void setDate(const QDate& date);
    // The date the text names; nothing when the text is no valid date.
    std::optional<QDate> date() const;

    // The date format in use: the system's short date format with fixed-width fields.
    QString dateFormat() const;
    // Replaces the system's format (normalised the same way); any text entered is cleared.
    void setDateFormat(const QString& format);

    // A date format with every field at fixed width (dd, MM, yyyy) so a mask can hold it.
    static QString fixedWidthFormat(const QString& format);

    // The drop-down calendar, created when first needed.
    QCalendarWidget* calendar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCalendar();

    QLineEdit* m_edit;
    QToolButton* m_button;
    QWidget* m_popup = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QString m_format;
};
