/*
 * Paints every picture in code with QPainter onto transparent pixmaps sized in device pixels: the
 * front-panel banner and the key-shaped button glyphs. Small helpers in the anonymous namespace
 * each draw one motif into a given rectangle, for example an LED, an arrow, the controller, a
 * computer, a clock, a folder or a floppy. drawGlyph combines them for each Glyph value inside the
 * key's area. glyph() draws the key face, then the motif, and for a covered button turns the
 * result grey and adds a padlock. The helpers change the painter's pen, brush and font without
 * restoring them, so every caller sets what it needs before it draws.
 */
#include "configurator/pictures.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStaticText>

namespace {

// The size is set in pixels, not points, so the text keeps the same size relative to the drawn
// shapes on every screen. Bold is the default.
QFont pictureFont(int pixels, bool bold = true)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A dot with a soft halo when lit, a dull lens when not.
void drawLed(QPainter& p, QPointF centre, const QColor& colour, bool lit)
{
    if (lit) {
        // The halo has radius 7 around a lens of radius 3.2. It fades from the colour at alpha 110
        // of 255 to fully transparent at its edge.
        QRadialGradient halo(centre, 7);
        QColor glow = colour;
        glow.setAlpha(110);
        halo.setColorAt(0, glow);
        halo.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(centre, 7, 7);
    }
    // The lens gradient centre is moved one unit up and left, which puts a highlight on the upper
    // left of the lens.
    QRadialGradient lens(centre - QPointF(1, 1), 4);
    lens.setColorAt(0, lit ? colour.lighter(170) : QColor(92, 96, 100));
    lens.setColorAt(1, lit ? colour : QColor(52, 55, 58));
    p.setPen(QPen(QColor(10, 11, 12), 0.8));
    p.setBrush(lens);
    p.drawEllipse(centre, 3.2, 3.2);
}

void drawGlowingText(QPainter& p, const QRectF& rect, const QString& text, const QColor& colour, bool lit)
{
    // Laid out once, drawn five times.
    QStaticText laidOut(text);
    // The text is laid out with the painter's current font, so the caller must set the font before
    // calling.
    laidOut.prepare(QTransform(), p.font());
    const QSizeF size = laidOut.size();
    // The text is centred vertically and aligned left. For example, a 30-high rect with 20-high
    // text puts the top at rect.top() + 5.
    const QPointF at(rect.left(), rect.top() + (rect.height() - size.height()) / 2);
    if (lit) {
        QColor glow = colour;
        glow.setAlpha(60);
        p.setPen(glow);
        // Four copies offset by one unit in each direction, at alpha 60, make the faint glow
        // behind the solid text drawn last.
        for (QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            p.drawStaticText(at + d, laidOut);
    }
    p.setPen(colour);
    p.drawStaticText(at, laidOut);
}

// A transparent picture of `size` in the screen's device pixels, so it stays sharp
// on a scaled screen.
QPixmap canvas(const QSize& size)
{
    // Without a QGuiApplication instance, the ratio falls back to 1.0. With a ratio of 2, the
    // 769x30 banner gets 1538x60 pixels, while painting still uses logical coordinates.
    const qreal ratio = QGuiApplication::instance() ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Grey version of a picture, a little faded, for locked controls.
QPixmap greyed(const QPixmap& picture)
{
    // The image is converted to ARGB32 so that each scan line can be read and written as QRgb
    // values, one per pixel.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Grey maps 0..255 onto 96..255, since 255*5/8 = 159 and 159 + 96 = 255, so dark parts
            // turn mid-grey. Alpha drops to three quarters, so 255 becomes 191.
            const int grey = 96 + qGray(line[x]) * 5 / 8;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 3 / 4);
        }
    }
    return QPixmap::fromImage(image);
}

// The key the glyph sits on: a softly shaded rounded face.
void drawKey(QPainter& p, const QRectF& rect)
{
    QLinearGradient face(rect.topLeft(), rect.bottomLeft());
    face.setColorAt(0, QColor(238, 240, 242));
    face.setColorAt(1, QColor(198, 202, 207));
    p.setPen(QPen(QColor(120, 124, 130), 1));
    p.setBrush(face);
    // The rect is inset by half a unit so the 1-unit border falls on whole pixels and is not
    // blurred across two.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(QPen(QColor(255, 255, 255, 180), 1));
    // A white line at alpha 180 just below the top edge, inset 4 at each end, gives the key a lit
    // top rim.
    p.drawLine(rect.topLeft() + QPointF(4, 1.5), rect.topRight() + QPointF(-4, 1.5));
}

void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, qreal width = 3)
{
    const QLineF line(from, to);
    // back runs from the tip toward the start, with length 2.2 times the width, which is 6.6 for
    // width 3. Its far end is the back of the head. The normal of 1.6 times the width, 4.8, gives
    // half the head's breadth.
    QLineF back = QLineF(to, from);
    back.setLength(width * 2.2);
    const QPointF base = back.p2();
    QLineF side = back.normalVector();
    side.setLength(width * 1.6);
    const QPointF offset = side.p2() - side.p1();
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    // The shaft stops at the head's base, and its flat cap keeps it from poking through the point.
    p.drawLine(from, base);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF{to, base + offset, base - offset});
}

// The controller: a dark box with its small display and two keys.
void drawController(QPainter& p, const QRectF& r)
{
    QLinearGradient body(r.topLeft(), r.bottomLeft());
    body.setColorAt(0, QColor(70, 76, 84));
    body.setColorAt(1, QColor(34, 38, 43));
    p.setPen(QPen(QColor(18, 20, 22), 1));
    p.setBrush(body);
    p.drawRoundedRect(r, 2.5, 2.5);
    // The display strip covers the top 45% of the body, inset 3 on each side.
    const QRectF lcd(r.left() + 3, r.top() + 3, r.width() - 6, r.height() * 0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 205, 100));
    p.drawRect(lcd);
    p.setPen(QPen(QColor(40, 70, 30), 1));
    p.drawLine(QPointF(lcd.left() + 2, lcd.center().y()), QPointF(lcd.right() - 3, lcd.center().y()));
    // The two lamps sit 22% of the height above the bottom, at 30% and 70% of the width.
    const qreal y = r.bottom() - r.height() * 0.22;
    drawLed(p, QPointF(r.left() + r.width() * 0.3, y), QColor(60, 220, 90), true);
    drawLed(p, QPointF(r.left() + r.width() * 0.7, y), QColor(255, 170, 30), true);
}

// The PC: a monitor on its foot.
void drawComputer(QPainter& p, const QRectF& r)
{
    // The screen takes the top 72% of the rect. The stand below it is 14% of the height, and the
    // foot is a 3-high bar spanning 56% of the width.
    const QRectF screen(r.left(), r.top(), r.width(), r.height() * 0.72);
    p.setPen(QPen(QColor(60, 64, 70), 1.5));
    p.setBrush(QColor(225, 228, 232));
    p.drawRoundedRect(screen, 2, 2);
    QLinearGradient glass(screen.topLeft(), screen.bottomRight());
    glass.setColorAt(0, QColor(110, 160, 225));
    glass.setColorAt(1, QColor(40, 80, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRect(screen.adjusted(2.5, 2.5, -2.5, -2.5));
    p.setBrush(QColor(60, 64, 70));
    const qreal cx = screen.center().x();
    p.drawRect(QRectF(cx - 1.5, screen.bottom(), 3, r.height() * 0.14));
    p.drawRoundedRect(QRectF(cx - r.width() * 0.28, r.bottom() - 3, r.width() * 0.56, 3), 1, 1);
}

void drawClockFace(QPainter& p, QPointF c, qreal radius)
{
    QRadialGradient face(c - QPointF(radius / 3, radius / 3), radius * 1.4);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(210, 218, 230));
    p.setPen(QPen(QColor(30, 50, 110), 2));
    p.setBrush(face);
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(QColor(30, 50, 110), 1));
    for (int h = 0; h < 12; ++h) {
        // QLineF angles count counter-clockwise from three o'clock, so 90 - 30*h puts tick 0 at
        // twelve and steps clockwise. Ticks where h%3 == 0, at 12, 3, 6 and 9, are 3 long instead
        // of 1.5.
        QLineF tick(c, c + QPointF(0, -radius));
        tick.setAngle(90 - 30 * h);
        tick.setLength(radius - 1.5);
        const QPointF outer = tick.p2();
        tick.setLength(radius - (h % 3 == 0 ? 4.5 : 3));
        p.drawLine(tick.p2(), outer);
    }
    p.setPen(QPen(QColor(20, 20, 30), 2, Qt::SolidLine, Qt::RoundCap));
    QLineF hour(c, c + QPointF(radius * 0.5, 0));
    // An angle of 90 - 300 is 300° clockwise from twelve, so the hour hand points at ten. The
    // minute hand at 90 - 60 points at two, so the clock shows ten past ten.
    hour.setAngle(90 - 300);
    p.drawLine(hour);
    QLineF minute(c, c + QPointF(radius * 0.75, 0));
    minute.setAngle(90 - 60);
    p.setPen(QPen(QColor(20, 20, 30), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(minute);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(c, 1.6, 1.6);
}

void drawFolder(QPainter& p, const QRectF& r)
{
    // The back of the folder is drawn with a tab: the top edge is stepped down by 4 units after
    // 35% to 45% of the width.
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top() + 3);
    back.lineTo(r.left() + r.width() * 0.35, r.top() + 3);
    back.lineTo(r.left() + r.width() * 0.45, r.top() + 7);
    back.lineTo(r.right() - 2, r.top() + 7);
    back.lineTo(r.right() - 2, r.bottom());
    back.closeSubpath();
    p.setPen(QPen(QColor(150, 100, 20), 1));
    p.setBrush(QColor(230, 175, 60));
    p.drawPath(back);
    // a sheet peeking out
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawRect(QRectF(r.left() + 4, r.top() + 9, r.width() - 10, r.height() - 12));
    // The front flap is drawn last, so it hides the lower part of the sheet and only the sheet's
    // top peeks out.
    QPainterPath front;
    front.moveTo(r.left(), r.bottom());
    front.lineTo(r.left() + 4, r.top() + 13);
    front.lineTo(r.right(), r.top() + 13);
    front.lineTo(r.right() - 4, r.bottom());
    front.closeSubpath();
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, QColor(255, 215, 110));
    fill.setColorAt(1, QColor(235, 170, 45));
    p.setPen(QPen(QColor(150, 100, 20), 1));
    p.setBrush(fill);
    p.drawPath(front);
}

void drawFloppy(QPainter& p, const QRectF& r)
{
    // The outline has its top-right corner cut off by 4 units.
    QPainterPath body;
    body.moveTo(r.topLeft());
    body.lineTo(r.right() - 4, r.top());
    body.lineTo(r.right(), r.top() + 4);
    body.lineTo(r.bottomRight());
    body.lineTo(r.bottomLeft());
    body.closeSubpath();
    p.setPen(QPen(QColor(20, 30, 70), 1));
    p.setBrush(QColor(45, 70, 150));
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 205, 215));
    // A light plate is drawn across the middle half of the top, and then a dark slot is drawn
    // inside it.
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + 1, r.width() * 0.5, r.height() * 0.32));
    p.setBrush(QColor(45, 70, 150));
    p.drawRect(QRectF(r.left() + r.width() * 0.55, r.top() + 3, r.width() * 0.12, r.height() * 0.22));
    p.setBrush(Qt::white);
    const QRectF label(r.left() + 3, r.top() + r.height() * 0.5, r.width() - 6, r.height() * 0.45);
    p.drawRect(label);
    p.setPen(QPen(QColor(170, 170, 190), 1));
    // Two rule lines are drawn at one third and two thirds of the label's height.
    for (int i = 1; i <= 2; ++i) {
        const qreal y = label.top() + label.height() * i / 3;
        p.drawLine(QPointF(label.left() + 2, y), QPointF(label.right() - 2, y));
    }
}

// A sheet with a circling arrow: back to the values the controller ships with.
void drawDefaults(QPainter& p, const QRectF& r)
{
    const QRectF sheet(r.left() + 2, r.top(), r.width() * 0.62, r.height());
    p.setPen(QPen(QColor(110, 110, 120), 1));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(QPen(QColor(150, 160, 185), 1));
    // Five lines split the sheet into sevenths, which leaves a margin above and below.
    for (int i = 1; i <= 5; ++i) {
        const qreal y = sheet.top() + sheet.height() * i / 7;
        p.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
    }
    const QPointF c(r.right() - r.width() * 0.3, r.bottom() - r.height() * 0.3);
    const qreal radius = r.width() * 0.26;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    // A near-opaque white disc 3 units wider than the ring hides the sheet's lines under the
    // arrow.
    p.drawEllipse(c, radius + 3, radius + 3);
    p.setPen(QPen(QColor(20, 130, 60), 2.6, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    // drawArc takes sixteenths of a degree. The arc starts at 100° and runs 280°
    // counter-clockwise, which leaves an 80° gap, and the arrowhead sits at the 100° start.
    p.drawArc(ring, 100 * 16, 280 * 16);
    QLineF tip(c, c + QPointF(radius, 0));
    tip.setAngle(100);
    const QPointF end = tip.p2();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 130, 60));
    p.drawPolygon(QPolygonF{end + QPointF(-4.5, -3.5), end + QPointF(4, -1), end + QPointF(-1.5, 4.5)});
}

void drawLightning(QPainter& p, const QRectF& r)
{
    // The six points trace a zig-zag bolt from the top right to the bottom left. The two middle
    // steps are at 38% and 58% of the height.
    QPolygonF bolt{QPointF(r.left() + r.width() * 0.6, r.top()),
                   QPointF(r.left(), r.top() + r.height() * 0.58),
                   QPointF(r.left() + r.width() * 0.45, r.top() + r.height() * 0.58),
                   QPointF(r.left() + r.width() * 0.3, r.bottom()),
                   QPointF(r.right(), r.top() + r.height() * 0.38),
                   QPointF(r.left() + r.width() * 0.55, r.top() + r.height() * 0.38)};
    p.setPen(QPen(QColor(120, 40, 0), 1));
    p.setBrush(QColor(255, 200, 30));
    p.drawPolygon(bolt);
}

void drawCheck(QPainter& p, const QRectF& r)
{
    QPainterPath tick;
    tick.moveTo(r.left(), r.center().y());
    tick.lineTo(r.left() + r.width() * 0.38, r.bottom());
    tick.lineTo(r.right(), r.top());
    // The tick is drawn 4 wide with round caps and joins, and a short down-stroke meets a long
    // up-stroke at 38% of the width.
    p.setPen(QPen(QColor(20, 120, 40), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void drawCross(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(190, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void drawCaption(QPainter& p, const QRectF& r, const QString& text)
{
    p.setFont(pictureFont(10));
    p.setPen(QColor(30, 40, 70));
    p.drawText(r, Qt::AlignCenter, text);
}

// Computer and controller side by side with the direction of the transfer between them.
void drawTransfer(QPainter& p, const QRectF& r, bool toController)
{
    const qreal h = r.height();
    // The computer sits at the left and the controller is right-aligned, both sized from the
    // height. The arrow spans the gap between them, 4 units clear of each.
    const QRectF pc(r.left() + 2, r.top() + 2, h * 0.95, h * 0.85);
    const QRectF box(r.right() - h * 0.9 - 2, r.top() + h * 0.18, h * 0.9, h * 0.62);
    drawComputer(p, pc);
    drawController(p, box);
    const qreal y = r.center().y();
    const QPointF left(pc.right() + 4, y), right(box.left() - 4, y);
    // Sending is shown as a red arrow toward the controller, and reading as a green arrow back
    // toward the computer.
    if (toController)
        drawArrow(p, left, right, QColor(205, 30, 30));
    else
        drawArrow(p, right, left, QColor(20, 140, 40));
}

void drawGlyph(QPainter& p, Pictures::Glyph glyph, const QRectF& area)
{
    using Pictures::Glyph;
    // Square glyphs centred in the key.
    const qreal side = std::min(area.width(), area.height());
    const QRectF square(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    switch (glyph) {
    case Glyph::OpenFile:
        drawFolder(p, square.adjusted(1, 3, -1, -2));
        // An upward blue arrow right of centre rises from the folder to just above the square.
        drawArrow(p, QPointF(square.center().x() + 2, square.center().y() + 6),
                  QPointF(square.center().x() + 2, square.top() - 1), QColor(20, 110, 200), 2.4);
        break;
    case Glyph::SaveFile:
        drawFloppy(p, square.adjusted(2, 2, -2, -2));
        break;
    case Glyph::Defaults:
        drawDefaults(p, square.adjusted(1, 1, -1, -1));
        break;
    case Glyph::ReadController:
        drawTransfer(p, area, false);
        break;
    case Glyph::SendController:
        drawTransfer(p, area, true);
        break;
    case Glyph::FactoryReset:
        drawController(p, square.adjusted(1, 5, -1, -5));
        // The bolt overlaps the controller's top-right corner. It is 42% wide and 60% high and
        // starts 1 unit above the square.
        drawLightning(p, QRectF(square.right() - side * 0.45, square.top() - 1, side * 0.42, side * 0.6));
        break;
    case Glyph::Clock: {
        const qreal h = area.height();
        // The clock face fills the height at the left, the controller sits at the right, and an
        // arrow points from the face to the controller.
        drawClockFace(p, QPointF(area.left() + h / 2 + 1, area.center().y()), h / 2 - 1);
        const QRectF box(area.right() - h * 0.9 - 1, area.top() + h * 0.18, h * 0.9, h * 0.62);
        drawController(p, box);
        drawArrow(p, QPointF(area.left() + h + 3, area.center().y()),
                  QPointF(box.left() - 3, area.center().y()), QColor(30, 50, 110), 2.4);
        break;
    }
    case Glyph::SetTime: {
        const qreal h = area.height();
        drawCheck(p, QRectF(area.left() + 3, area.top() + h * 0.2, h * 0.7, h * 0.6));
        // The caption fills the rest of the area to the right of the mark, centred there.
        drawCaption(p, area.adjusted(h * 0.8, 0, 0, 0), QCoreApplication::translate("Pictures", "Ustaw"));
        break;
    }
    case Glyph::Exit: {
        const qreal h = area.height();
        drawCross(p, QRectF(area.left() + 5, area.top() + h * 0.25, h * 0.5, h * 0.5));
        drawCaption(p, area.adjusted(h * 0.7, 0, 0, 0), QCoreApplication::translate("Pictures", "Wyjście"));
        break;
    }
    }
}

// A padlock in the corner of a cover: the panel opens once connected.
void drawPadlock(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(70, 70, 70), 1.6));
    p.setBrush(Qt::NoBrush);
    // The shackle is the upper half of an ellipse, from 0° to 180°, and the body covers its lower
    // part from 40% of the height down.
    p.drawArc(QRectF(r.left() + r.width() * 0.2, r.top(), r.width() * 0.6, r.height() * 0.8), 0, 180 * 16);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.4, r.width(), r.height() * 0.6), 1, 1);
}

} // namespace

namespace Pictures {

QPixmap banner(bool lit)
{
    // All coordinates below are in the fixed logical space of BannerSize, which is 769x30.
    QPixmap pixmap = canvas(BannerSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, BannerSize.width(), BannerSize.height());

    QLinearGradient body(r.topLeft(), r.bottomLeft());
    body.setColorAt(0, lit ? QColor(48, 54, 62) : QColor(96, 98, 101));
    body.setColorAt(0.5, lit ? QColor(30, 34, 39) : QColor(78, 80, 83));
    body.setColorAt(1, lit ? QColor(20, 23, 27) : QColor(66, 68, 71));
    p.setPen(QPen(QColor(12, 13, 15), 1));
    p.setBrush(body);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    // screws of the front plate
    for (qreal x : {7.0, r.width() - 7})
        for (qreal y : {7.0, r.height() - 7}) {
            p.setPen(QPen(QColor(20, 20, 22), 0.8));
            p.setBrush(QColor(140, 142, 146));
            p.drawEllipse(QPointF(x, y), 2, 2);
        }

    p.setFont(pictureFont(17));
    // The title glows only when lit. Otherwise it is drawn once in flat grey with no glow copies.
    drawGlowingText(p, QRectF(18, 0, 150, r.height()), QStringLiteral("KELVOR II"),
                    lit ? QColor(120, 255, 150) : QColor(150, 152, 156), lit);
    p.setFont(pictureFont(9, false));
    p.setPen(lit ? QColor(170, 180, 190) : QColor(125, 127, 130));
    p.drawText(QRectF(126, 0, 110, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QCoreApplication::translate("Pictures", "komputer akwariowy"));

    // The display: backlit while connected, dark glass otherwise.
    const QRectF lcd(236, 5, 236, 20);
    p.setPen(QPen(QColor(8, 9, 10), 1.5));
    if (lit) {
        QLinearGradient light(lcd.topLeft(), lcd.bottomLeft());
        light.setColorAt(0, QColor(178, 226, 120));
        light.setColorAt(1, QColor(128, 190, 80));
        p.setBrush(light);
    } else {
        p.setBrush(QColor(58, 62, 58));
    }
    p.drawRoundedRect(lcd, 2, 2);
    QFont digits = pictureFont(13);
    digits.setFamily(QStringLiteral("monospace"));
    p.setFont(digits);
    p.setPen(lit ? QColor(24, 48, 16) : QColor(70, 75, 70));
    // These are fixed sample readings painted as decoration, not live values.
    p.drawText(lcd.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("25.0°C"));
    p.drawText(lcd.adjusted(8, 0, -8, 0), Qt::AlignCenter, QStringLiteral("pH 7.05"));
    p.drawText(lcd.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("12:00"));

    // The outputs' lamps, then the alarm and the power lamp.
    const char* const outputs[] = {"GRZ", "WEN", "CO2", "NAP", "LED", "A", "B", "T1", "T2", "T3"};
    QFont small = pictureFont(7, false);
    p.setFont(small);
    // Lamps start at x 496, 22 apart, so the ten sit from 496 to 694. After the loop, x is 716,
    // which places the alarm lamp at 724.
    qreal x = 496;
    int index = 0;
    for (const char* name : outputs) {
        // Indices 1, 4 and 7 stay dark even when lit, so seven of the ten lamps glow.
        const bool on = lit && (index % 3 != 1);
        drawLed(p, QPointF(x, 10), QColor(70, 235, 100), on);
        p.setPen(lit ? QColor(175, 185, 195) : QColor(130, 132, 135));
        p.drawText(QRectF(x - 12, 16, 24, 12), Qt::AlignCenter, QString::fromLatin1(name));
        x += 22;
        ++index;
    }
    drawLed(p, QPointF(x + 8, 10), QColor(255, 170, 30), lit);
    p.setPen(lit ? QColor(175, 185, 195) : QColor(130, 132, 135));
    p.drawText(QRectF(x - 6, 16, 28, 12), Qt::AlignCenter, QStringLiteral("ALARM"));
    // The power lamp sits 22 units in from the right edge and is grey when dark.
    drawLed(p, QPointF(r.width() - 22, 15), lit ? QColor(70, 235, 100) : QColor(120, 120, 120), lit);
    return pixmap;
}

QPixmap glyph(Glyph glyph, const QSize& size, bool covered)
{
    QPixmap pixmap = canvas(size);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF key(0, 0, size.width(), size.height());
        drawKey(p, key);
        // The motif is drawn inside a 5-unit margin within the key.
        drawGlyph(p, glyph, key.adjusted(5, 5, -5, -5));
    }
    if (!covered)
        return pixmap;
    // The padlock is painted on the grey copy, so it keeps its own colours rather than being
    // faded.
    QPixmap cover = greyed(pixmap);
    QPainter p(&cover);
    p.setRenderHint(QPainter::Antialiasing);
    // The 8x10 padlock sits 4 units from the right edge and 3 from the bottom.
    drawPadlock(p, QRectF(size.width() - 12, size.height() - 13, 8, 10));
    return cover;
}

} // namespace Pictures
