/*
 * Routes every box request through present(), which hands it to the installed hook when one is set
 * and otherwise runs a modal box built by makeBox(). The hook and the application title live in
 * function-local statics, so they are created on first use and shared by all callers; setHook()
 * and setApplicationTitle() replace them. showError() writes the one-line form from errorLine() to
 * standard error before presenting the box, while inform() and ask() differ only in their caption
 * default and buttons.
 */
#include "controls/messages.h"

#include <QAbstractButton>
#include <QApplication>

#include <cstdio>

namespace Messages {

namespace {
Hook& hook()
{
    static Hook h;
    return h;
}

QMessageBox::StandardButton present(const Request& request)
{
    if (hook())
        return hook()(request);
    // For a box with standard buttons, exec() returns the chosen StandardButton as an int; the
    // temporary box is destroyed at the end of this statement.
    return QMessageBox::StandardButton(makeBox(request)->exec());
}

QString& title()
{
    static QString t;
    return t;
}
} // namespace

std::unique_ptr<QMessageBox> makeBox(const Request& request)
{
    // No owner window and no icon, as the controller software always showed them.
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::NoIcon, request.caption, QString(), request.buttons);
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    // The windows load no translation of Qt's own texts.
    if (QAbstractButton* yes = box->button(QMessageBox::Yes))
        yes->setText(QStringLiteral("Tak"));
    if (QAbstractButton* no = box->button(QMessageBox::No))
        no->setText(QStringLiteral("Nie"));
    return box;
}

void setHook(Hook h)
{
    hook() = std::move(h);
}

void setApplicationTitle(const QString& t)
{
    title() = t;
}

QString applicationTitle()
{
    // An empty stored title falls back to Qt's display name.
    return title().isEmpty() ? QApplication::applicationDisplayName() : title();
}

QString errorLine(const QString& text)
{
    // Example: "Port busy\n  try again\n" gives the lines "Port busy" and "try again", so the
    // result is "<title>: Port busy try again".
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QStringList parts;
    for (const QString& line : lines)
        parts << line.trimmed();
    return applicationTitle() + QStringLiteral(": ") + parts.join(u' ');
}

void showError(const QString& text)
{
    // Written before the box, which waits for the user.
    const QByteArray line = (errorLine(text) + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    present({text, applicationTitle(), QMessageBox::Ok});
}

void inform(const QString& text, const QString& caption)
{
    present({text, caption.isEmpty() ? applicationTitle() : caption, QMessageBox::Ok});
}

QMessageBox::StandardButton ask(const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons)
{
    // Unlike inform(), an empty caption is passed on as it is.
    return present({text, caption, buttons});
}

} // namespace Messages
