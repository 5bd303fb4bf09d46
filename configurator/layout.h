#pragma once

#include "settings/settingstable.h"

#include <QColor>
#include <QGroupBox>
#include <QHash>
#include <QPalette>
#include <QString>

class QWidget;

// A group box whose caption may have a colour of its own. The colour stays with the
// caption: the controls inside keep their own text colours.
class SectionBox : public QGroupBox
{
public:
    explicit SectionBox(QWidget* parent = nullptr);

    void setCaptionColor(const QColor& color);
    QColor captionColor() const { return m_captionColor; }

protected:
    void initStyleOption(QStyleOptionGroupBox* option) const override;

private:
    QColor m_captionColor;
    // The box's palette with the caption colour, made once per palette the box has.
    mutable QPalette m_captionPalette;
    mutable qint64 m_captionPaletteKey = 0;
};

namespace Layout {

constexpr QRgb rgb(int r, int g, int b)
{
    return 0xff000000u | QRgb(r << 16) | QRgb(g << 8) | QRgb(b);
}

// Colours of the form's palette that the window uses by name, the sections' captions among them.
namespace Colours {
constexpr QRgb Black = rgb(0, 0, 0);
constexpr QRgb Navy = rgb(0, 0, 128);
constexpr QRgb Teal = rgb(0, 128, 128);
constexpr QRgb Maroon = rgb(128, 0, 0);
constexpr QRgb Green = rgb(0, 128, 0);
constexpr QRgb Purple = rgb(128, 0, 128);
constexpr QRgb ActiveBorder = rgb(180, 180, 180);
} // namespace Colours

inline const QColor ActiveBorder{Colours::ActiveBorder};
inline const QColor Navy{Colours::Navy};

// "MS Sans Serif" at 11 pixels: the face itself where it is installed (or once
// sserifee.fon is registered), else a face of the same narrow build, else the
// system's sans serif.
QFont windowFont();

// Gives `content` the window's font and creates every control of the window under `content`, each at its
// designed place, and returns them by designer name. The three timer grids are generated from the programme
// numbering.
QHash<QString, QWidget*> build(QWidget* content);

// The designer name of the control holding `setting` (the check box of a choice) and the
// name of a choice's radio group (empty for any other setting).
QString controlName(Setting setting);
QString groupName(Setting setting);

} // namespace Layout
