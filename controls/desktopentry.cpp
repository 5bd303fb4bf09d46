#include "controls/desktopentry.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace DesktopEntry {

namespace {

// Sets the icon in the event loop's pass after the window's first expose, which paints it.
class IconAfterFirstFrame : public QObject
{
public:
    IconAfterFirstFrame(QWindow* window, const QString& id) : QObject(window), m_id(id)
    {
        if (window->isExposed())
            setSoon();
        else
            window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            setSoon();
        }
        return false;
    }

private:
    void setSoon()
    {
        QTimer::singleShot(0, this, [this] {
            QGuiApplication::setWindowIcon(icon(m_id));
            deleteLater();
        });
    }

    QString m_id;
};

} // namespace

QIcon icon(const QString& id)
{
    QIcon icon;
    // Every size the build rendered from the menu's scalable icon, named by its size: given
    // the size, the icon reads a picture only when it is drawn.
    const QDir pictures(QStringLiteral(":/desktop"));
    const QString prefix = id + u'-';
    for (const QString& file : pictures.entryList({prefix + QStringLiteral("*.png")}, QDir::Files)) {
        bool ok = false;
        const int size = QStringView(file).mid(prefix.size()).chopped(4).toInt(&ok);
        icon.addFile(pictures.filePath(file), ok ? QSize(size, size) : QSize());
    }
    return icon;
}

void apply(const QString& id)
{
    QGuiApplication::setDesktopFileName(id);
    QCoreApplication::setApplicationName(id);
}

void applyIcon(const QString& id, QWindow* shown)
{
    if (shown)
        new IconAfterFirstFrame(shown, id);
    else
        QGuiApplication::setWindowIcon(icon(id));
}

} // namespace DesktopEntry
