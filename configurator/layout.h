#pragma once

#include <QColor>
#include <QGroupBox>
#include <QHash>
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
};

namespace Layout {

// Colours of the form's palette that the window uses by name.
inline const QColor ActiveBorder{180, 180, 180};
inline const QColor Navy{0, 0, 128};

// "MS Sans Serif" at 11 pixels: the face itself where it is installed (or once
// sserifee.fon is registered), else a face of the same narrow build, else the
// system's sans serif.
QFont windowFont();

// Gives `content` the window's font and creates every control of the window under `content`, each at its
// designed place, and returns them by designer name. The three timer grids are generated from the programme
// numbering.
QHash<QString, QWidget*> build(QWidget* content);

} // namespace Layout
