#include "editorbehaviour.h"
#include "launchoptions.h"
#include "linkbehaviour.h"
#include "mainform.h"
#include "messages.h"
#include "serialport.h"
#include "settingsimage.h"
#include "startup.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

namespace {

const ProgramInfo Program{QStringLiteral("Kelvor"),
                          QStringLiteral("Configurator of the KELVOR II aquarium controller."),
                          QStringLiteral("configurator")};

} // namespace

int main(int argc, char** argv)
{
    // Answered before any window or display is needed.
    if (const auto exitCode = handleCommandLine(Program, argc, argv))
        return *exitCode;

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
