#pragma once

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

// A picture that reports a left click (the log folder icon).
class ClickablePicture : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The monitor window's controls, by what they do. Their object names are the window's
// designer names, on which the tests and the placement of every control rely; the table in
// monitorlayout.cpp is the one place that pairs the two and gives each control its place.
namespace MonitorLayout {

enum class Control
{
    Window,
    DisplayPanel,
    BackgroundPicture,
    CelsiusPicture,
    MoonPicture,
    SunPicture,
    PhUnitPicture,
    BlankPicture,
    DotPicture,
    BellPicture,
    TemperatureLabel,
    ClockLabel,
    PhLabel,
    OutputsLabel,
    LogFolderIcon,
    GreyLogFolderIcon,
    LogBox,
    PortUpButton,
    PortDownButton,
    PortNameEdit,
    ConnectSwitch,
    BlinkTimer,
};
inline constexpr int ControlCount = int(Control::BlinkTimer) + 1;

// The window's client area where it was designed, and its frame's size there.
inline constexpr QRect DesignedClientArea{366, 231, 417, 131};
inline constexpr QSize DesignedFrameSize{425, 158};

// The four texts of the controller's display.
inline constexpr Control DisplayLabels[] = {Control::TemperatureLabel, Control::PhLabel,
                                            Control::OutputsLabel, Control::ClockLabel};

// Names the window, fixes its size and place, and creates every control at its designed
// place in stacking order; returns them by what they do. The display's texts get their font
// from the window once it is known.
std::array<QObject*, ControlCount> build(QWidget* window);

// Where a display text stands, and what it shows while there is nothing to show.
QPoint placeOf(Control label);
const QString& placeholderOf(Control label);

} // namespace MonitorLayout
