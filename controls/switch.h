#pragma once

#include <QPixmap>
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

    // Optional pictures drawn instead of the built-in lever, e.g. the monitor's own.
    void setPictures(const QPixmap& on, const QPixmap& off);

    QSize sizeHint() const override;

Q_SIGNALS:
    void switchedOn();
    void switchedOff();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_on = false;
    QPixmap m_onPicture;
    QPixmap m_offPicture;
};
