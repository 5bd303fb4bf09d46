/*
 * While it exists, an application-wide event filter swallows user input aimed at one window or any
 * of its descendants, and refuses to close that window. With Close::Deferred, a close asked for
 * meanwhile is replayed as a queued close when the lock is destroyed.
 */
#include "controls/inputlock.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

InputLock::InputLock(QWidget* window, Close close) : m_window(window), m_close(close)
{
    qApp->installEventFilter(this);
}

InputLock::~InputLock()
{
    qApp->removeEventFilter(this);
    if (m_closeAsked && m_window)
        QMetaObject::invokeMethod(m_window, &QWidget::close, Qt::QueuedConnection);
}

// Shortcuts are delivered to their own objects, children of the window's widgets.
bool InputLock::belongsToWindow(QObject* object) const
{
    // Climbs from a non-widget receiver to its nearest widget ancestor before testing ownership.
    while (object && !object->isWidgetType())
        object = object->parent();
    if (!object || !m_window)
        return false;
    auto* widget = static_cast<QWidget*>(object);
    return widget == m_window || m_window->isAncestorOf(widget);
}

bool InputLock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == m_window) {
        // The close is refused in either mode; only Deferred remembers it for the destructor.
        m_closeAsked = m_close == Close::Deferred;
        event->ignore();
        return true;
    }
    // Input for other windows passes through untouched.
    if (isUserInput(event->type()) && belongsToWindow(watched)) {
        event->accept();
        return true;
    }
    return false;
}
