#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, the user's input to a window and its controls is dropped (clicks, keys,
// the wheel, shortcuts, context menus), while the window keeps repainting and its timers
// keep ticking: what runs meanwhile cannot be disturbed, or started a second time, by
// the user. A close asked meanwhile is done once the lock ends (or dropped, for a lock
// taken while the window is closing already).
class InputLock : public QObject
{
    Q_OBJECT
public:
    enum class Close
    {
        Deferred,
        Dropped
    };

    explicit InputLock(QWidget* window, Close close = Close::Deferred);
    ~InputLock() override;
    InputLock(const InputLock&) = delete;
    InputLock& operator=(const InputLock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToWindow(QObject* object) const;

    QPointer<QWidget> m_window;
    Close m_close;
    bool m_closeAsked = false;
};
