/*
 * Paints a bar filled in proportion to m_progress, with the percentage centred on it. The text is
 * drawn twice under complementary clips so that its colour changes where the bar ends.
 */
#include "controls/gauge.h"

#include <QPainter>

Gauge::Gauge(QWidget* parent) : QWidget(parent) {}

int Gauge::progress() const
{
    return m_progress;
}

void Gauge::setProgress(int percent)
{
    percent = qBound(0, percent, 100);
    // An unchanged value skips the repaint.
    if (percent == m_progress)
        return;
    m_progress = percent;
    update();
}

void Gauge::setBarColor(const QColor& color)
{
    m_barColor = color;
    update();
}

void Gauge::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_backgroundColor);
    // Integer division: a width of 250 at 37% fills 92 px.
    const int filled = width() * m_progress / 100;
    const QRect bar(0, 0, filled, height());
    p.fillRect(bar, m_barColor);

    // The figure in the text colour over the background and in white over the bar.
    const QString figure = QString::number(m_progress) + QLatin1Char('%');
    p.setPen(palette().color(QPalette::WindowText));
    p.setClipRect(rect().adjusted(filled, 0, 0, 0));
    p.drawText(rect(), Qt::AlignCenter, figure);
    p.setPen(Qt::white);
    p.setClipRect(bar);
    p.drawText(rect(), Qt::AlignCenter, figure);
}
