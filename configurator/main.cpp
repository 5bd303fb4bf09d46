#include "editorbehaviour.h"
#include "linkbehaviour.h"
#include "mainform.h"
#include "messages.h"
#include "serialport.h"
#include "settingsimage.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Messages::setApplicationTitle(Startup::applicationTitle());
    QApplication::setStyle(Startup::createStyle());

    // One settings image for the whole run.
    SettingsImage image;
    MainForm form(image);
    SerialPort port;
    LinkBehaviour link(form, form.behaviour().editor(), port, port);
    // A loaded settings file ends a controller read that is still waiting.
    QObject::connect(&form.behaviour(), &EditorBehaviour::settingsFileLoaded, &link,
                     &LinkBehaviour::endReadRequest);

    form.FormCreate(QDir::currentPath(), QGuiApplication::primaryScreen()->size());
    form.show();
    return app.exec();
}
