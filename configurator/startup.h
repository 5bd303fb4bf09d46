#pragma once

#include <QCoreApplication>
#include <QRect>
#include <QSize>
#include <QString>

class QStyle;

// What the configurator decides at start-up before the window is shown.
namespace Startup {

inline QString placementFileName()
{
    return QStringLiteral("konfiguratorK2.ini");
}
inline QString fontFileName()
{
    return QStringLiteral("sserifee.fon");
}
inline QString applicationTitle()
{
    return QCoreApplication::translate("Startup", "Konfigutaror komputera akwariowego KELVOR 2");
}

// Left, Top, Width and Height of the window on its first run on a screen of the
// given size, starting from the designed placement.
QRect firstRunPlacement(const QSize& screen, const QRect& designed);

// The window's look: classic frames whose captions sit on the frame line, as the
// layout's positions expect, with disabled text drawn flat.
QStyle* createStyle();

} // namespace Startup
