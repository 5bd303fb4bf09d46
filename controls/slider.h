#pragma once

#include <QSlider>

// Horizontal slider 0..255 in steps of 1. The mouse wheel is left to the window.
class Slider : public QSlider
{
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
