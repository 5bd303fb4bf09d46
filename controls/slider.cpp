/*
 * Fixes the range to 0..255 with unit steps and leaves wheel events unhandled.
 */
#include "controls/slider.h"

#include <QWheelEvent>

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 255);
    setSingleStep(1);
    setPageStep(1);
}

void Slider::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
