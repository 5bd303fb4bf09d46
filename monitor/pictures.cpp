/*
 * Paints each picture of the monitor window into a new QPixmap at call time, so nothing is cached
 * and every call returns a fresh image. Each function makes its canvas through canvas(), turns on
 * antialiasing through smooth() and draws at fixed coordinates. The small display symbols are laid
 * out for the 14 by 22 SymbolSize and filled with displayColour(), so they blend into the dark
 * screen that displayPanel draws. The spreadsheet, triangle and switch pictures start transparent,
 * so whatever lies under them shows through.
 */
#include "monitor/pictures.h"

#include <QCoreApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace MonitorPictures {

namespace {

// Fills the whole pixmap before any painting, since a new QPixmap's pixels are undefined;
// Qt::transparent leaves the parts left unpainted see-through.
QPixmap canvas(const QSize& size, const QColor& fill)
{
    QPixmap pixmap(size);
    pixmap.fill(fill);
    return pixmap;
}

// Each QPainter starts with its own hints, so every function calls this on its painter before
// drawing; without it, curves and text come out jagged.
void smooth(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

} // namespace

QColor displayColour()
{
    return QColor(32, 32, 32);
}

QColor silver()
{
    return QColor(192, 192, 192);
}

// Builds the controller front for any size: a rounded metal body, a dark screen inside a bezel, a
// title above the screen and a translated subtitle below it. Only the bezel's width follows
// size.width(); its top, its height and the text rows are fixed, so the height should reach about
// y 130 to hold the subtitle.
QPixmap displayPanel(const QSize& size)
{
    QPixmap pixmap = canvas(size, Qt::transparent);
    QPainter p(&pixmap);
    smooth(p);
    // Inset by 1.5 so the 1.5-wide outline, centred on the edge, stays wholly inside the pixmap
    // instead of being clipped.
    const QRectF body = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1.5, 1.5, -1.5, -1.5);

    QLinearGradient metal(body.topLeft(), body.bottomLeft());
    metal.setColorAt(0, QColor(236, 238, 240));
    metal.setColorAt(0.5, QColor(206, 209, 214));
    metal.setColorAt(1, QColor(178, 182, 188));
    p.setPen(QPen(QColor(110, 114, 120), 1.5));
    p.setBrush(metal);
    p.drawRoundedRect(body, 9, 9);

    // The screen: the labels sit at x 40 and 160, y 42 and 72, and are 27 pixels high.
    const QRectF bezel(26, 32, size.width() - 52, 76);
    p.setPen(QPen(QColor(90, 94, 100), 1));
    QLinearGradient frame(bezel.topLeft(), bezel.bottomLeft());
    frame.setColorAt(0, QColor(120, 124, 130));
    frame.setColorAt(1, QColor(160, 164, 170));
    p.setBrush(frame);
    p.drawRoundedRect(bezel, 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(displayColour());
    // The dark screen is the bezel less 5 pixels at each side and 4 at top and bottom. It runs
    // from x 31 to width minus 31 and from y 36 to 104, which holds labels at y 42 to 69 and 72 to
    // 99.
    p.drawRect(bezel.adjusted(5, 4, -5, -4));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(18);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(title);
    // The title is drawn twice: first in translucent white one pixel lower, then in dark blue in
    // place, so a light edge shows under the letters as if they were pressed into the metal.
    p.setPen(QColor(255, 255, 255, 160));
    p.drawText(QRectF(0, 4, size.width(), 26).translated(0, 1), Qt::AlignCenter, QStringLiteral("KELVOR II"));
    p.setPen(QColor(28, 52, 96));
    p.drawText(QRectF(0, 4, size.width(), 26), Qt::AlignCenter, QStringLiteral("KELVOR II"));

    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(11);
    subtitle.setItalic(true);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(subtitle);
    p.setPen(QColor(60, 64, 72));
    // The subtitle's box starts at y 108, where the bezel ends.
    p.drawText(QRectF(0, 108, size.width(), 22), Qt::AlignCenter,
               QCoreApplication::translate("Pictures", "komputer akwariowy"));
    return pixmap;
}

QPixmap celsius()
{
    QPixmap pixmap = canvas(SymbolSize, displayColour());
    QPainter p(&pixmap);
    smooth(p);
    p.setPen(QPen(silver(), 1.4));
    // The small ring at top left is the degree sign.
    p.drawEllipse(QRectF(1, 3, 4, 4));
    p.setPen(QPen(silver(), 2.0, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 45 degrees and sweeping 270 leaves the gap facing right, which makes the C. FlatCap stops
    // the stroke square at both ends of the gap.
    p.drawArc(QRectF(5, 5.5, 8, 12), 45 * 16, 270 * 16);
    return pixmap;
}

QPixmap ph()
{
    QPixmap pixmap = canvas(SymbolSize, displayColour());
    QPainter p(&pixmap);
    smooth(p);
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(silver());
    p.drawText(QRectF(0, 0, SymbolSize.width(), SymbolSize.height()), Qt::AlignCenter, QStringLiteral("pH"));
    return pixmap;
}

QPixmap sun()
{
    QPixmap pixmap = canvas(SymbolSize, displayColour());
    QPainter p(&pixmap);
    smooth(p);
    const QPointF centre(7, 11);
    p.setPen(QPen(QColor(255, 208, 64), 1.2, Qt::SolidLine, Qt::RoundCap));
    // Eight rays at 45-degree steps run from radius 4.6 to 6.4 around (7, 11), the symbol's
    // middle, leaving a gap outside the 3.2 disc. For i 2 the angle is 90 degrees and, with y
    // growing downward, the ray runs from (7, 15.6) to (7, 17.4).
    for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(45.0 * i);
        p.drawLine(centre + QPointF(qCos(a), qSin(a)) * 4.6, centre + QPointF(qCos(a), qSin(a)) * 6.4);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 208, 64));
    p.drawEllipse(centre, 3.2, 3.2);
    return pixmap;
}

QPixmap moon()
{
    QPixmap pixmap = canvas(SymbolSize, displayColour());
    QPainter p(&pixmap);
    smooth(p);
    QPainterPath disc;
    disc.addEllipse(QPointF(7, 11), 5.5, 5.5);
    QPainterPath bite;
    // Subtracting a 4.8 disc set up and to the right of the 5.5 disc leaves a crescent lit on its
    // lower left side.
    bite.addEllipse(QPointF(10, 8.5), 4.8, 4.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 220, 240));
    p.drawPath(disc.subtracted(bite));
    return pixmap;
}

QPixmap bell()
{
    QPixmap pixmap = canvas(SymbolSize, displayColour());
    QPainter p(&pixmap);
    smooth(p);
    QPainterPath body;
    // The outline rises from the left rim at (2, 16) through the top at (7, 5) and falls to the
    // right rim at (12, 16); closeSubpath adds the straight rim between them.
    body.moveTo(2, 16);
    body.cubicTo(3.5, 14.5, 3.5, 12, 3.5, 10);
    body.cubicTo(3.5, 6.5, 5, 5, 7, 5);
    body.cubicTo(9, 5, 10.5, 6.5, 10.5, 10);
    body.cubicTo(10.5, 12, 10.5, 14.5, 12, 16);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(silver());
    p.drawPath(body);
    // The clapper sits just under the rim and the small knob just above the top, both on the
    // centre line x 7.
    p.drawEllipse(QPointF(7, 17.6), 1.6, 1.6);
    p.drawEllipse(QPointF(7, 4.2), 1.0, 1.0);
    return pixmap;
}

QPixmap dot()
{
    QPixmap pixmap = canvas(SymbolSize, displayColour());
    QPainter p(&pixmap);
    smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(silver());
    // It uses the same centre, (7, 11), as the sun and the moon.
    p.drawEllipse(QPointF(7, 11), 2.2, 2.2);
    return pixmap;
}

QPixmap blank()
{
    return canvas(SymbolSize, displayColour());
}

// Draws a 25 by 25 sheet icon. When coloured is true it uses green ink on white; when false it
// draws the same shapes in greys.
QPixmap spreadsheet(bool coloured)
{
    QPixmap pixmap = canvas(QSize(25, 25), Qt::transparent);
    QPainter p(&pixmap);
    smooth(p);
    const QColor ink = coloured ? QColor(24, 118, 60) : QColor(150, 150, 150);
    const QColor paper = coloured ? QColor(255, 255, 255) : QColor(232, 232, 232);
    const QColor rule = coloured ? QColor(120, 170, 130) : QColor(190, 190, 190);

    // A sheet with a folded corner and a grid of cells.
    QPainterPath sheet;
    // Coordinates end in .5 so that a 1-pixel pen covers whole pixels and the outline stays sharp.
    sheet.moveTo(4.5, 1.5);
    sheet.lineTo(16.5, 1.5);
    sheet.lineTo(21.5, 6.5);
    sheet.lineTo(21.5, 23.5);
    sheet.lineTo(4.5, 23.5);
    sheet.closeSubpath();
    p.setPen(QPen(coloured ? QColor(70, 90, 80) : QColor(140, 140, 140), 1));
    p.setBrush(paper);
    p.drawPath(sheet);
    p.setBrush(rule);
    // The folded corner is the triangle cut off the sheet's outline above, filled with the rule
    // colour.
    p.drawPolygon(QPolygonF{QPointF(16.5, 1.5), QPointF(16.5, 6.5), QPointF(21.5, 6.5)});

    // A green header row and first column over a grid of cells.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(QRectF(6, 8, 14, 3.5));
    p.drawRect(QRectF(6, 8, 4, 14));
    p.setPen(QPen(rule, 1));
    // Rules fall at y 14.5, 18 and 21.5; the next step, 25, fails y < 23.
    for (qreal y = 14.5; y < 23; y += 3.5)
        p.drawLine(QPointF(10, y), QPointF(20, y));
    p.drawLine(QPointF(14.5, 11.5), QPointF(14.5, 22));
    p.drawLine(QPointF(17.5, 11.5), QPointF(17.5, 22));
    return pixmap;
}

QPixmap triangle(bool up, const QSize& size)
{
    QPixmap pixmap = canvas(size, Qt::transparent);
    QPainter p(&pixmap);
    smooth(p);
    const qreal cx = size.width() / 2.0;
    const qreal cy = size.height() / 2.0;
    // The triangle is 9 pixels wide and 4.5 high, centred on the pixmap whatever its size. For 16
    // by 16, an up triangle has its base at y 10.25 from x 3.5 to 12.5 and its point at (8, 5.75).
    const qreal half = 4.5;
    const qreal height = 4.5;
    QPolygonF glyph;
    if (up)
        glyph << QPointF(cx - half, cy + height / 2) << QPointF(cx + half, cy + height / 2)
              << QPointF(cx, cy - height / 2);
    else
        glyph << QPointF(cx - half, cy - height / 2) << QPointF(cx + half, cy - height / 2)
              << QPointF(cx, cy + height / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    p.drawPolygon(glyph);
    return pixmap;
}

QPixmap switchPicture(bool on, const QSize& size)
{
    QPixmap pixmap = canvas(size, Qt::transparent);
    QPainter p(&pixmap);
    smooth(p);
    // The track leaves 2.5 pixels at the sides and 6.5 above and below, and a corner radius of
    // half its height rounds its ends fully. A height of 13 or less leaves no track.
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2.5, 6.5, -2.5, -6.5);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(on ? QColor(46, 150, 70) : QColor(150, 150, 150));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The knob is 4 pixels taller than the track, so it overhangs it by 2 above and below. For 50
    // by 30, the track is 45 by 17 and the knob 21; with on, the knob spans x 28.5 to 49.5.
    const qreal knob = track.height() + 4;
    // The label's box is the part of the track the knob leaves free. With on, it runs from 4
    // pixels inside the left end up to the knob's left edge (x 6.5 to 28.5 in the example above);
    // with off, from the knob's right edge to 4 pixels short of the right end.
    const QRectF free = on ? track.adjusted(4, 0, -knob + 2, 0) : track.adjusted(knob - 2, 0, -4, 0);
    p.drawText(free, Qt::AlignCenter, on ? QStringLiteral("ON") : QStringLiteral("OFF"));

    // The knob sticks 2 pixels past the track's right end when on and past its left end when off.
    // Drawn after the label, it covers any text that runs under it.
    const QRectF handle(on ? track.right() - knob + 2 : track.left() - 2, track.center().y() - knob / 2, knob,
                        knob);
    QLinearGradient shine(handle.topLeft(), handle.bottomLeft());
    shine.setColorAt(0, QColor(250, 250, 250));
    shine.setColorAt(1, QColor(200, 200, 200));
    p.setPen(QPen(QColor(100, 100, 100), 1));
    p.setBrush(shine);
    p.drawEllipse(handle);
    return pixmap;
}

} // namespace MonitorPictures
