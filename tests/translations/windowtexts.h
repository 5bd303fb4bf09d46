/*
 * Collects every non-empty text a user can see in a widget tree as WindowText records, so a test
 * can compare them line by line. windowTexts reads the root first and then each descendant that
 * findChildren returns. addWidgetTexts chooses which properties to read from the widget's type,
 * and addText drops empty strings. widgetPath locates each widget by the chain of names leading up
 * to the root. menuTexts covers a menu's actions, which are not part of the widget walk.
 */
#pragma once

// Every text a user can read in a window and its children, one line each, in creation
// order: where it is, which property, and the text.

#include <QAbstractButton>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QStringList>
#include <QWidget>
#include <QtCharts/QAbstractAxis>

struct WindowText
{
    QString where;
    QString property;
    QString text;

    // One record as one pipe-separated line, e.g. "root/ok|text|OK"; a '|' inside the text is not
    // escaped, so the line cannot always be split back apart.
    QString line() const { return where + u'|' + property + u'|' + text; }
};

// Walks from the widget up to root, or up to the top level when root is not an ancestor, and joins
// the parts with '/'. A widget without an object name becomes its class name plus its index among
// the parent's children(), which also counts non-widget children. Root has no parent in this walk,
// so an unnamed root always gets index 0, e.g. "QDialog#0/QLabel#3".
inline QString widgetPath(const QWidget* widget, const QWidget* root)
{
    QStringList parts;
    for (const QWidget* w = widget; w; w = w == root ? nullptr : w->parentWidget()) {
        QString part = w->objectName();
        if (part.isEmpty()) {
            const QWidget* parent = w == root ? nullptr : w->parentWidget();
            const int index = parent ? int(parent->children().indexOf(const_cast<QWidget*>(w))) : 0;
            part = QString::fromLatin1(w->metaObject()->className()) + u'#' + QString::number(index);
        }
        parts.prepend(part);
    }
    return parts.join(u'/');
}

inline void addText(QList<WindowText>& texts, const QString& where, const char* property, const QString& text)
{
    // An empty text gives no line, so a widget without a tooltip adds no toolTip entry.
    if (!text.isEmpty())
        texts.append({where, QString::fromLatin1(property), text});
}

inline void addWidgetTexts(QList<WindowText>& texts, const QWidget* widget, const QWidget* root)
{
    const QString where = widgetPath(widget, root);
    if (widget->isWindow())
        addText(texts, where, "windowTitle", widget->windowTitle());
    addText(texts, where, "toolTip", widget->toolTip());
    // These casts are separate checks, not an else-chain, so a widget that matches several of them
    // adds a line for each match.
    if (auto* label = qobject_cast<const QLabel*>(widget))
        addText(texts, where, "text", label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        addText(texts, where, "text", button->text());
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        addText(texts, where, "text", edit->text());
        addText(texts, where, "placeholderText", edit->placeholderText());
    }
    if (auto* box = qobject_cast<const QGroupBox*>(widget))
        addText(texts, where, "title", box->title());
    if (auto* list = qobject_cast<const QListWidget*>(widget))
        for (int i = 0; i < list->count(); ++i)
            addText(texts, where, "item", list->item(i)->text());
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        for (int i = 0; i < combo->count(); ++i)
            addText(texts, where, "item", combo->itemText(i));
    if (auto* view = qobject_cast<const QChartView*>(widget)) {
        for (QAbstractSeries* series : view->chart()->series())
            addText(texts, where, "series", series->name());
        for (QAbstractAxis* axis : view->chart()->axes())
            addText(texts, where, "axis", axis->titleText());
    }
    // Action tooltips are compared against the action text with every '&' removed, on a copy
    // returned by text(). For example, text "&Open" with tooltip "Open" gives only the action
    // line, while the tooltip "Open a file" adds a second line.
    for (const QAction* action : widget->actions()) {
        addText(texts, where, "action", action->text());
        addText(texts, where, "actionToolTip",
                action->toolTip() == action->text().remove(u'&') ? QString() : action->toolTip());
    }
}

inline QList<WindowText> windowTexts(const QWidget* root)
{
    QList<WindowText> texts;
    addWidgetTexts(texts, root, root);
    // findChildren searches recursively and leaves out root itself, so root is read separately
    // just before.
    const auto children = root->findChildren<QWidget*>();
    for (const QWidget* child : children)
        addWidgetTexts(texts, child, root);
    return texts;
}

// Only this menu's own actions are read, under the location the caller gives. A submenu shows up
// through its action's text, but its items are not walked, and separators with no text are dropped
// by addText.
inline QList<WindowText> menuTexts(const QMenu* menu, const QString& where)
{
    QList<WindowText> texts;
    for (const QAction* action : menu->actions())
        addText(texts, where, "action", action->text());
    return texts;
}
