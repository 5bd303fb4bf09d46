#include "mainform.h"
#include "settingsimage.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(Startup::applicationTitle());
    QApplication::setStyle(Startup::createStyle());

    // One settings image for the whole run.
    SettingsImage image;
    MainForm form(image);
    form.FormCreate(QDir::currentPath(), QGuiApplication::primaryScreen()->size());
    form.show();
    return app.exec();
}
