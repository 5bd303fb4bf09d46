#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <functional>

// A flat button showing a picture and no caption (or a short caption such as "<").
// Cover buttons are picture buttons without a handler lying over another one.
// It never takes the focus, so an edit being typed in keeps its text while the
// button's handler reads it. Hovered it shows a raised frame, pressed a sunken one.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    // The picture is drawn by `source` when first needed (painted, asked for or measured):
    // a button that stays hidden costs nothing at start.
    void setPictureSource(std::function<QPixmap()> source);
    QPixmap picture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    const QPixmap& resolvedPicture() const;

    mutable QPixmap m_picture;
    mutable std::function<QPixmap()> m_source;
};
