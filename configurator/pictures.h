#pragma once

#include <QPixmap>
#include <QSize>

// The window's pictures, all drawn in code: the controller's front panel across the
// top of the window and the glyphs of the control panel's buttons.
namespace Pictures {

constexpr QSize BannerSize{769, 30};

// The front panel, lit while connected, dark and grey while not.
QPixmap banner(bool lit);

enum class Glyph
{
    OpenFile,
    SaveFile,
    Defaults,
    ReadController,
    SendController,
    FactoryReset,
    Clock,
    SetTime,
    Exit,
};

// A button's picture at the button's size; `covered` gives the greyed picture of the
// cover button that lies over it while the panel is locked.
QPixmap glyph(Glyph glyph, const QSize& size, bool covered = false);

} // namespace Pictures
