#pragma once

#include <QDate>
#include <QWidget>
#include <optional>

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
};
