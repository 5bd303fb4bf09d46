#include "configurator/editorbehaviour.h"
#include "configurator/filehandlers.h"
#include "configurator/linkbehaviour.h"
#include "configurator/mainform.h"
#include "configurator/panelmenu.h"
#include "configurator/startup.h"
#include "controls/desktopentry.h"
#include "controls/fontwarmup.h"
#include "controls/messages.h"
#include "core/commandline.h"
#include "link/serialport.h"
#include "remote/remotedirectory.h"
#include "settings/settingsimage.h"
#include "translations/translator.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QScreen>

#include <csignal>

int main(int argc, char** argv)
{
    // Under a file-size limit a write that reaches it fails with an error the window shows,
    // instead of the signal ending the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);

    // Answered before any window or display is needed.
    CommandLine commandLine(windowProgram(
        QStringLiteral("kelvor"), QStringLiteral("Configurator of the KELVOR II aquarium controller."),
        QStringLiteral("configurator"),
        QStringLiteral("use the serial port PATH (e.g. /dev/ttyUSB0 or COM1), or the controller a service "
                       "publishes at mqtt://HOST[:PORT]/NAME, for this run; kept in the placement file at "
                       "exit, as a port chosen in the window.")));
    if (const auto exitCode = commandLine.start(argc, argv))
        return *exitCode;
    const QString portChoice = commandLine.value(QStringLiteral("port"));
    const bool fromMenu = commandLine.isSet(QStringLiteral("menu"));

    FontWarmUp fonts;
    QApplication app(argc, argv);
    DesktopEntry::apply(QLatin1String(DesktopEntry::ConfiguratorId));
    fonts.wait();
    installTranslation(
        windowLanguage(commandLine.value(QStringLiteral("language")), QLocale::system().uiLanguages()));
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
    PanelMenu panelMenu(form, link.history());
    // The arrows list, after the local ports, the controllers announced on the user's broker.
    RemoteDirectory remotes;
    remotes.setBroker(BrokerSettings::load());
    form.setPortSource([&remotes] { return remotes.withLocal(PortList::present()); });
    link.setBrokerSource([&remotes] { return remotes.settings(); });
    panelMenu.offerRemoteControllers(remotes);
    form.behaviour().files().setStartInDocuments(fromMenu);

    form.startUp(QDir::currentPath(), QGuiApplication::primaryScreen()->size());
    if (!portChoice.isEmpty())
        form.choosePort(portChoice);
    form.show();
    DesktopEntry::applyIcon(QLatin1String(DesktopEntry::ConfiguratorId), form.windowHandle());
    return app.exec();
}
