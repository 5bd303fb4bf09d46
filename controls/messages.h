#pragma once

#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

// The application's message boxes: the default error box that shows what ended a
// handler, and the plain boxes a handler asks itself. All are shown without an
// icon. Tests install a hook that answers instead of a modal box.
namespace Messages {

struct Request
{
    QString text;
    QString caption;
    QMessageBox::StandardButtons buttons;
};

// Returns the button chosen.
using Hook = std::function<QMessageBox::StandardButton(const Request&)>;
void setHook(Hook hook); // an empty hook restores the real boxes

// The application's title, the caption of the error box. Kept here rather than as
// Qt's display name, which X11 window managers would append to every window caption.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// The box a request is shown in. Its text is plain text: texts from files, frames and
// ports reach these boxes, and must never load a picture or open a link.
std::unique_ptr<QMessageBox> makeBox(const Request& request);

// The application's error box (caption: the application's title, OK button). The text
// also goes to standard error as one line, for a program started from a terminal or as
// a service.
void showError(const QString& text);
// That line: "<title>: <text>", the text's lines joined by spaces.
QString errorLine(const QString& text);
// A plain box with OK, e.g. a notice at start-up.
void inform(const QString& text, const QString& caption = QString());
// A question; returns the button chosen.
QMessageBox::StandardButton ask(const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons);

// Runs a handler; an exception that ends it is shown in the error box and goes no further.
template <class F> void guarded(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

} // namespace Messages
