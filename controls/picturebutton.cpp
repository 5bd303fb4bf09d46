/*
 * Draws a flat button whose picture is either set directly or made lazily by a source function.
 * resolvedPicture() runs the source once, stores the result in the mutable m_picture and clears
 * the source, so later reads return the stored pixmap. setPicture() and setPictureSource() each
 * clear the other's state, so the last call wins. Because sizeHint() and paintEvent() both go
 * through resolvedPicture(), measuring or painting the button is what first runs the source.
 */
#include "controls/picturebutton.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent)
{
    // The focus stays where it was, so an edit being typed in keeps its text as typed.
    setFocusPolicy(Qt::NoFocus);
    // WA_Hover makes Qt send HoverEnter and HoverLeave, which event() turns into repaints for the
    // raised frame.
    setAttribute(Qt::WA_Hover);
}

void PictureButton::setPicture(const QPixmap& picture)
{
    m_source = nullptr;
    m_picture = picture;
    update();
}

void PictureButton::setPictureSource(std::function<QPixmap()> source)
{
    m_source = std::move(source);
    m_picture = QPixmap();
    update();
}

const QPixmap& PictureButton::resolvedPicture() const
{
    if (m_source) {
        m_picture = m_source();
        m_source = nullptr;
    }
    return m_picture;
}

QPixmap PictureButton::picture() const
{
    return resolvedPicture();
}

QSize PictureButton::sizeHint() const
{
    const QPixmap& picture = resolvedPicture();
    if (!picture.isNull())
        return picture.deviceIndependentSize().toSize() + QSize(4, 4);
    // Without a picture the hint follows the caption, plus 4 pixels on each side horizontally and
    // 3 vertically.
    return fontMetrics().size(Qt::TextShowMnemonic, text()) + QSize(8, 6);
}

bool PictureButton::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool sunken = isDown() || isChecked();
    // Only an enabled, unpressed button under the mouse is raised; pressed or checked takes
    // precedence over hover.
    const bool raised = !sunken && isEnabled() && underMouse();
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    if (sunken || raised) {
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        // When raised, the light edge goes top and left and the dark edge bottom and right; when
        // sunken, the two are swapped.
        p.setPen(sunken ? dark : light);
        p.drawLine(frame.topLeft(), frame.topRight());
        p.drawLine(frame.topLeft(), frame.bottomLeft());
        p.setPen(sunken ? light : dark);
        p.drawLine(frame.bottomLeft(), frame.bottomRight());
        p.drawLine(frame.topRight(), frame.bottomRight());
    }
    // A pressed button's content moves one pixel down and right, as on a real key.
    const QRect content = sunken ? rect().translated(1, 1) : rect();
    const QPixmap& picture = resolvedPicture();
    if (!picture.isNull()) {
        QPixmap shown = picture;
        if (!isEnabled()) {
            QStyleOption option;
            option.initFrom(this);
            // A disabled button shows the style's greyed form of the picture.
            shown = style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
        }
        const QSize size = shown.deviceIndependentSize().toSize();
        p.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size, content), shown);
    }
    if (!text().isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
}
