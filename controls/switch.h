#pragma once

#include <QWidget>

// A two-position switch drawn in code. A left-button press or the space bar flips it.
// Any change of position, by the user or by setOn(), first moves the switch and then
// emits switchedOn() or switchedOff(); setting the position it already has emits nothing.
class Switch : public QWidget
{
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);

Q_SIGNALS:
    void switchedOn();
    void switchedOff();
};
