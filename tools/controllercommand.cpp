#include "tools/controllercommand.h"

#include "controller/localcontroller.h"
#include "controller/servicecontroller.h"
#include "core/errors.h"
#include "core/printabletext.h"
#include "link/serialport.h"
#include "mqtt/mqttaddress.h"
#include "mqtt/mqttclient.h"
#include "mqtt/mqttpassword.h"
#include "remote/remotecommand.h"
#include "remote/remotecontroller.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"
#include "settings/settingsrules.h"
#include "settings/settingsvalues.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

constexpr int Failed = 2;
constexpr int ReadTimeout = 30000;

void say(const QString& line)
{
    std::fputs(("kelvor-settings: " + printableText(line) + u'\n').toUtf8().constData(), stderr);
}

int fail(const QString& line)
{
    say(line);
    return Failed;
}

// The file to send; what loading it changes (and so is sent changed) is said.
void loadForSending(const QString& path, SettingsImage& image)
{
    readWholeSettingsFile(path, image);
    for (const QString& change : loadingChanges(image))
        say(QStringLiteral("%1: sent as the configurator loads it: %2").arg(path, change));
}

int writeReadSettings(const QString& path, const QByteArray& text)
{
    SettingsImage image;
    readWholeSettingsText(text, image);
    writeSettingsFile(path, image, {});
    return 0;
}

// The exit status a command's one result gives: a failure said in the words `said` puts it in,
// a read's settings written to its file.
int resultExitCode(const CommandResult& result, const ControllerCommandOptions& options,
                   const std::function<QString(const CommandResult&)>& said)
{
    if (result.status != CommandStatus::Ok) {
        say(said(result));
        return exitCodeOf(result.status);
    }
    if (options.command != ControllerCommand::Read)
        return exitCodeOf(result.status);
    try {
        return writeReadSettings(options.file, result.settings);
    } catch (const KelvorError& e) {
        return fail(e.text());
    }
}

// Starts `request` on `controller` from the program's event loop and returns the exit status
// its one result gives; `said` puts the result's reason into words.
int carryOut(Controller& controller, const CommandRequest& request, const ControllerCommandOptions& options,
             const std::function<QString(const CommandResult&)>& said)
{
    int exitCode = Failed;
    QObject::connect(&controller, &Controller::finished, &controller, [&](const CommandResult& result) {
        exitCode = resultExitCode(result, options, said);
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, &controller, [&] { controller.start(request); });
    QCoreApplication::exec();
    return exitCode;
}

int runOnPort(const ControllerCommandOptions& options)
{
    SettingsImage image;
    SettingsValues values;
    if (options.command == ControllerCommand::Send) {
        loadForSending(options.file, image);
        // Sent from the values as the configurator sends them: the request carries no file.
        values = SettingsRules::loadedSettings(image);
    }
    SerialPort port;
    port.setPort(options.port);
    LocalController controller(port, port, image, values);
    controller.setReadTimeout(ReadTimeout);
    CommandRequest request;
    request.command = options.command;
    return carryOut(controller, request, options, [](const CommandResult& result) { return result.reason; });
}

int runVia(const ControllerCommandOptions& options)
{
    const std::optional<MqttAddress> address = MqttAddress::parse(options.via);
    if (!address)
        return fail(
            QStringLiteral("--via must be mqtt://HOST[:PORT]/NAME or mqtts://HOST[:PORT]/NAME, NAME as "
                           "the service's --name"));
    MqttEndpoint endpoint = MqttEndpoint::of(*address);
    endpoint.user = options.mqttUser;
    if (!options.mqttPasswordFile.isEmpty()) {
        const PasswordFile file = readPasswordFile(options.mqttPasswordFile);
        if (!file.ok())
            return fail(file.describe(options.mqttPasswordFile));
        endpoint.password = file.password;
    } else {
        endpoint.password = passwordFromEnvironment();
    }

    QByteArray settings;
    if (options.command == ControllerCommand::Send) {
        SettingsImage image;
        loadForSending(options.file, image);
        settings = settingsFileText(image);
    }

    const QString clientId = uniqueClientId(QStringLiteral("kelvor-settings"));
    MqttClient client(clientId, endpoint);
    if (!client.isValid())
        return fail(QStringLiteral("cannot create the MQTT client: %1").arg(client.creationError()));
    client.setMaxIncomingPayload(RemoteCommand::MaxResultBytes);
    ServiceController controller(client, Topics(address->name, options.roots));
    controller.setTimeout(options.timeoutSeconds * 1000);
    CommandRequest request;
    request.command = options.command;
    request.settings = settings;

    int exitCode = Failed;
    bool asked = false;
    QTimer brokerLimit;
    brokerLimit.setSingleShot(true);
    const auto giveUp = [&](const QString& why) {
        say(why);
        QCoreApplication::quit();
    };
    QObject::connect(&client, &MqttClient::message, &controller, [&](const QString& text) {
        // Before the command went out nothing is lost by giving up; after it, the result may
        // still come once the broker is back.
        if (!asked)
            giveUp(QString(text).remove(QStringLiteral("; trying again")));
    });
    QObject::connect(&client, &MqttClient::subscribed, &controller, [&] {
        if (asked)
            return;
        asked = true;
        brokerLimit.stop();
        controller.start(request);
    });
    QObject::connect(&controller, &Controller::finished, &controller, [&](const CommandResult& result) {
        exitCode = resultExitCode(result, options, [](const CommandResult& failed) {
            return QStringLiteral("%1: %2").arg(statusName(failed.status), failed.reason);
        });
        QCoreApplication::quit();
    });
    QObject::connect(&brokerLimit, &QTimer::timeout, &controller, [&] {
        giveUp(QStringLiteral("the broker did not take the command within %1 s").arg(options.timeoutSeconds));
    });
    brokerLimit.start(options.timeoutSeconds * 1000);
    // From inside the loop: a broker refusing at once is said once the loop runs.
    QTimer::singleShot(0, &controller, [&] { client.start(); });
    QCoreApplication::exec();
    client.stop();
    return exitCode;
}

// Where a read's settings go, looked at before the controller is read: a read of half a
// minute should not end in a folder that was never there.
bool outputFileWritable(const QString& path, QString* error)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        *error = QStringLiteral("cannot write %1: the folder %2 does not exist").arg(path, folder.filePath());
    else if (file.exists() && !file.isFile())
        *error = QStringLiteral("cannot write %1: it is not a regular file").arg(path);
    else if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
        *error =
            QStringLiteral("cannot write %1: the folder %2 is not writable").arg(path, folder.filePath());
    else
        return true;
    return false;
}

} // namespace

int runControllerCommand(const ControllerCommandOptions& options)
{
    QString error;
    if (options.command == ControllerCommand::Read && !outputFileWritable(options.file, &error))
        return fail(error);
    try {
        return options.via.isEmpty() ? runOnPort(options) : runVia(options);
    } catch (const KelvorError& e) {
        return fail(e.text());
    }
}
