/*
 * Draws the monitor's tray icon in code and keeps a QSystemTrayIcon with a parentless menu in step
 * with the state it is given. The constructor fills the menu from the actions and turns a click or
 * double click into windowWanted. show() keeps the last TrayLook, so a repeat does nothing, and
 * redraws the icon only when its kind changes. iconFor() gathers one pixmap per size in Sizes from
 * picture(), which paints a rounded screen and then one mark for the kind in whole-pixel
 * rectangles.
 */
#include "monitor/monitortray.h"

#include "monitor/pictures.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace {

const QColor Frame(140, 140, 140);
const QColor Green(70, 200, 90);
const QColor Amber(240, 170, 40);
const QColor AlarmRed(215, 30, 30);
const QColor AlarmFrame(120, 0, 0);

// Marks are whole pixels wide and high, placed on whole pixels: no blurred edge at 16 px.
int pixels(double part, int size, int least = 1)
{
    // A share of the icon's size rounded to whole pixels, never below least: pixels(0.25, 16, 3)
    // gives 4, pixels(0.25, 64, 3) gives 16.
    return std::max(least, qRound(part * size));
}

void drawDashes(QPainter& p, int size, const QColor& colour)
{
    const int width = pixels(0.25, size, 3);
    const int height = pixels(0.12, size, 2);
    const int gap = pixels(0.12, size, 2);
    // Two bars centred as a pair: at 16 px each is 4 wide and 2 high with a 2 px gap, so left is
    // (16 − 8 − 2) / 2 = 3 and top is 7.
    const int left = (size - 2 * width - gap) / 2;
    const int top = (size - height) / 2;
    p.fillRect(left, top, width, height, colour);
    p.fillRect(left + width + gap, top, width, height, colour);
}

void drawDots(QPainter& p, int size, const QColor& colour)
{
    const int dot = pixels(0.14, size, 2);
    const int gap = pixels(0.1, size, 1);
    // Three square dots centred in a row: at 16 px each dot and gap is 2, so left is (16 − 6 − 4)
    // / 2 = 3.
    const int left = (size - 3 * dot - 2 * gap) / 2;
    const int top = (size - dot) / 2;
    for (int i = 0; i < 3; ++i)
        p.fillRect(left + i * (dot + gap), top, dot, dot, colour);
}

void drawExclamation(QPainter& p, int size)
{
    const int width = pixels(0.16, size, 2);
    const int left = (size - width) / 2;
    const int top = pixels(0.2, size);
    // At 16 px the stroke is 3 wide at x 6, the bar runs from y 3 for 10 − 3 − 2 = 5 pixels, and
    // the dot fills y 10 to 12, leaving a 2 px gap above it.
    const int dotTop = size - pixels(0.2, size) - width;
    p.fillRect(left, top, width, dotTop - top - pixels(0.1, size), Qt::white);
    p.fillRect(left, dotTop, width, width, Qt::white);
}

} // namespace

MonitorTray::MonitorTray(const QString& title, const QList<QAction*>& actions, QObject* parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_title(title)
{
    for (QAction* action : actions) {
        if (action)
            m_menu->addAction(action);
        else
            m_menu->addSeparator();
    }
    m_icon.setContextMenu(m_menu.get());
    // Only these two reasons ask for the window; a context click opens the menu instead.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT windowWanted();
    });
}

MonitorTray::~MonitorTray()
{
    // Taken off the tray explicitly before the members are destroyed.
    m_icon.hide();
}

void MonitorTray::show(const TrayLook& look)
{
    // An empty m_look never equals a look, so the first call always goes on.
    if (m_look == look)
        return;
    if (!m_look || m_look->icon != look.icon)
        m_icon.setIcon(iconFor(look.icon));
    m_icon.setToolTip(m_title + u'\n' + look.status);
    m_look = look;
    // Shown only after an icon and hint are set, so it never appears blank.
    if (!m_icon.isVisible())
        m_icon.show();
}

QIcon MonitorTray::iconFor(TrayIconKind kind)
{
    QIcon icon;
    for (const int size : Sizes)
        icon.addPixmap(picture(kind, size));
    return icon;
}

QPixmap MonitorTray::picture(TrayIconKind kind, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The controller's dark screen in a light frame, seen on dark and light panels alike;
    // red all over while an alarm is on.
    const bool alarm = kind == TrayIconKind::Alarm;
    const double radius = size * 0.2;
    p.setPen(QPen(alarm ? AlarmFrame : Frame, 1));
    p.setBrush(alarm ? AlarmRed : MonitorPictures::displayColour());
    // The half-pixel inset puts the 1 px pen on pixel centres, keeping the frame's line sharp
    // inside the pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), radius, radius);
    // The marks are filled rectangles on whole pixels; only the round Calm mark turns antialiasing
    // back on.
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (kind) {
    case TrayIconKind::Off:
        drawDashes(p, size, MonitorPictures::silver());
        break;
    case TrayIconKind::Awaiting:
        drawDots(p, size, MonitorPictures::silver());
        break;
    case TrayIconKind::Calm: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        const double diameter = size * 0.5;
        // A disc half the icon wide, centred: at 16 px it spans 4 to 12.
        p.drawEllipse(QRectF((size - diameter) / 2, (size - diameter) / 2, diameter, diameter));
        break;
    }
    case TrayIconKind::Silent:
        drawDashes(p, size, Amber);
        break;
    case TrayIconKind::Alarm:
        drawExclamation(p, size);
        break;
    }
    return pixmap;
}
