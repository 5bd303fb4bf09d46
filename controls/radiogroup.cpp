#include "controls/radiogroup.h"

#include <QButtonGroup>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == m_itemIndex)
            return;
        m_itemIndex = id;
        Q_EMIT itemIndexChanged(id);
    });
}

void RadioGroup::setItems(const QStringList& items)
{
    const QList<QAbstractButton*> old = m_group->buttons();
    for (QAbstractButton* button : old) {
        m_group->removeButton(button);
        delete button;
    }
    const bool hadChoice = m_itemIndex != -1;
    m_itemIndex = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        m_group->addButton(button, i);
        button->show();
    }
    placeItems();
    if (hadChoice)
        Q_EMIT itemIndexChanged(-1);
}

QStringList RadioGroup::items() const
{
    QStringList texts;
    const QList<QAbstractButton*> buttons = m_group->buttons();
    for (const QAbstractButton* button : buttons)
        texts << button->text();
    return texts;
}

int RadioGroup::itemIndex() const
{
    return m_itemIndex;
}

void RadioGroup::setItemIndex(int index)
{
    // An index naming no item (e.g. from a damaged settings file) chooses none.
    if (index < 0 || index >= int(m_group->buttons().size()))
        index = -1;
    if (index == m_itemIndex)
        return;
    m_itemIndex = index;
    if (index == -1) {
        // An exclusive group never unchecks its last button by itself.
        m_group->setExclusive(false);
        if (QAbstractButton* checked = m_group->checkedButton())
            checked->setChecked(false);
        m_group->setExclusive(true);
    } else {
        m_group->button(index)->setChecked(true);
    }
    Q_EMIT itemIndexChanged(index);
}

void RadioGroup::paintEvent(QPaintEvent*)
{
    // The frame's top line runs through the middle of the title, so that three items
    // fit the windows' 65-pixel groups (the style's own frame starts below the title).
    QPainter p(this);
    const QRect frame = rect().adjusted(0, fontMetrics().height() / 2, -2, -2);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    const QString caption = title();
    if (caption.trimmed().isEmpty())
        return;
    QRect captionRect = fontMetrics().boundingRect(caption);
    captionRect.moveTo(8, 0);
    captionRect.setWidth(captionRect.width() + 2);
    p.fillRect(captionRect, palette().brush(backgroundRole()));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    placeItems();
}

void RadioGroup::placeItems()
{
    // One column, the items spread evenly over the room below the title.
    const QList<QAbstractButton*> buttons = m_group->buttons();
    if (buttons.isEmpty())
        return;
    const QRect area = rect().adjusted(8, fontMetrics().height() + 1, -4, -2);
    const int rowHeight = area.height() / int(buttons.size());
    for (int i = 0; i < buttons.size(); ++i) {
        QAbstractButton* button = buttons.at(i);
        const int h = qMin(rowHeight, button->sizeHint().height());
        button->setGeometry(area.left(), area.top() + i * rowHeight + (rowHeight - h) / 2, area.width(), h);
    }
}
