/*
 * Keeps one boolean position and draws either the picture set for that position or a built-in
 * track with a knob. setOn() is the one place the position changes, so clicks, the space bar and
 * program calls all repaint and emit in the same way. The widget starts at 49x33, the same size
 * sizeHint() returns, and takes focus by tab or click so that the space bar can reach it.
 */
#include "controls/switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

Switch::Switch(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    resize(49, 33);
}

bool Switch::isOn() const
{
    return m_on;
}

void Switch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    // Drawn in the new position before the handler runs: a handler may block for long.
    if (isVisible())
        repaint();
    if (on)
        Q_EMIT switchedOn();
    else
        Q_EMIT switchedOff();
}

void Switch::setPictures(const QPixmap& on, const QPixmap& off)
{
    m_onPicture = on;
    m_offPicture = off;
    update();
}

QSize Switch::sizeHint() const
{
    return {49, 33};
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPixmap& picture = m_on ? m_onPicture : m_offPicture;
    if (!picture.isNull()) {
        // Scaled to fit with its aspect ratio kept and then centred, so a picture of another shape
        // leaves margins on one axis.
        const QPixmap scaled = picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    } else {
        // At 49x33 the track is 40 wide and 18 high, so its ends are half-circles of radius 9.
        const QRectF track = QRectF(rect()).adjusted(4.5, 7.5, -4.5, -7.5);
        const qreal radius = track.height() / 2;
        QColor fill = m_on ? QColor(46, 160, 67) : QColor(150, 150, 150);
        if (!isEnabled())
            fill = fill.lighter(140);
        p.setPen(QPen(fill.darker(150), 1));
        p.setBrush(fill);
        p.drawRoundedRect(track, radius, radius);

        // A small mark on the free side says which way is on: "I" when on, "O" when off.
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        if (m_on) {
            const qreal x = track.left() + radius;
            p.drawLine(QPointF(x, track.center().y() - 4), QPointF(x, track.center().y() + 4));
        } else {
            p.drawEllipse(QPointF(track.right() - radius, track.center().y()), 3.5, 3.5);
        }

        // The knob, of radius 12 at the default size, is taller than the track and sits over the
        // end on the position's side.
        const qreal knobRadius = radius + 3;
        const QPointF knob(m_on ? track.right() - radius : track.left() + radius, track.center().y());
        // The gradient's centre is offset 3 pixels up and to the left of the knob's centre, which
        // gives it a raised look.
        QRadialGradient shade(knob - QPointF(3, 3), knobRadius * 1.6);
        shade.setColorAt(0, Qt::white);
        shade.setColorAt(1, QColor(200, 200, 200));
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(shade);
        p.drawEllipse(knob, knobRadius, knobRadius);
    }
    if (hasFocus()) {
        // Antialiasing is turned off so the dotted one-pixel focus frame stays sharp.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Switch::mousePressEvent(QMouseEvent* event)
{
    // Only the left button flips the switch; other buttons get QWidget's default handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    setOn(!m_on);
}

void Switch::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is ignored, so holding the space bar flips the switch once rather than on every
    // repeat.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        setOn(!m_on);
        return;
    }
    QWidget::keyPressEvent(event);
}
