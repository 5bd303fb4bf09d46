#pragma once

#include <QPixmap>
#include <QSize>

// Every picture of the monitor window, drawn in code so nothing is shipped as a file.
namespace MonitorPictures {

inline constexpr QSize SymbolSize{14, 22};

QColor displayColour(); // the screen and the labels' background, RGB(32, 32, 32)
QColor silver();        // the display's text, RGB(192, 192, 192)

QPixmap displayPanel(const QSize& size); // the controller's front with its screen area
QPixmap celsius();
QPixmap ph();
QPixmap sun();
QPixmap moon();
QPixmap bell();
QPixmap dot();
QPixmap blank();
QPixmap spreadsheet(bool coloured);
QPixmap triangle(bool up, const QSize& size);
QPixmap switchPicture(bool on, const QSize& size);

} // namespace MonitorPictures
