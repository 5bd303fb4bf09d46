#include "tools/controllercommand.h"

#include "core/errors.h"
#include "core/printabletext.h"
#include "link/controllersession.h"
#include "link/serialport.h"
#include "monitor/mqttclient.h"
#include "remote/remotecommand.h"
#include "remote/remotecontroller.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"
#include "settings/settingsrules.h"
#include "settings/settingsvalues.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

constexpr int Failed = 2;
constexpr int ReadTimeout = 30000;
const char* const PasswordVariable = "KELVOR_MQTT_PASSWORD";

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

int runOnPort(const ControllerCommandOptions& options)
{
    SettingsImage image;
    SettingsValues values;
    if (options.command == ControllerCommand::Send) {
        loadForSending(options.file, image);
        values = SettingsRules::loadedSettings(image);
    }
    SerialPort port;
    port.setPort(options.port);
    ControllerSession session(port, port, image, values);
    QEventLoop loop;
    QString readFailure;
    bool readDone = false;
    QObject::connect(&session, &ControllerSession::dumpComplete, &loop, [&] {
        readDone = true;
        loop.quit();
    });
    QObject::connect(&session, &ControllerSession::dumpFailed, &loop, [&](const QString& why) {
        readFailure = why;
        loop.quit();
    });
    QObject::connect(&session, &ControllerSession::connectionLost, &loop, [&] {
        readFailure = QStringLiteral("the port went away");
        loop.quit();
    });
    session.open();
    switch (options.command) {
    case ControllerCommand::Clock:
        session.setClockFromPc();
        session.close();
        return 0;
    case ControllerCommand::Send:
        session.sendSettings();
        return 0;
    case ControllerCommand::Read: {
        session.readSettings();
        QTimer::singleShot(ReadTimeout, &loop, [&] {
            readFailure = QStringLiteral("no whole settings dump from the controller within %1 s")
                              .arg(ReadTimeout / 1000);
            loop.quit();
        });
        if (!readDone && readFailure.isEmpty())
            loop.exec();
        session.close();
        if (!readDone)
            return fail(readFailure);
        return writeReadSettings(options.file, settingsFileText(image));
    }
    case ControllerCommand::Reset:
        break;
    }
    return fail(QStringLiteral("no such command"));
}

// mqtt://HOST[:PORT]/NAME into the broker and the controller's name.
bool readVia(const QString& via, MqttEndpoint* endpoint, QString* name, QString* error)
{
    const QUrl url(via, QUrl::StrictMode);
    *name = url.path().mid(1);
    QUrl broker = url;
    broker.setPath({});
    if (!url.isValid() || !url.path().startsWith(u'/') || !isValidControllerName(*name)) {
        *error =
            QStringLiteral("--via must be mqtt://HOST[:PORT]/NAME or mqtts://HOST[:PORT]/NAME, NAME as the "
                           "service's --name");
        return false;
    }
    return MqttEndpoint::fromUrl(broker.toString(), endpoint, error);
}

int runVia(const ControllerCommandOptions& options)
{
    MqttEndpoint endpoint;
    QString name;
    QString error;
    if (!readVia(options.via, &endpoint, &name, &error))
        return fail(error);
    endpoint.user = options.mqttUser;
    if (!options.mqttPasswordFile.isEmpty()) {
        if (!MqttEndpoint::readPasswordFile(options.mqttPasswordFile, &endpoint.password, &error))
            return fail(error);
    } else {
        endpoint.password = qgetenv(PasswordVariable);
    }

    QJsonObject arguments;
    if (options.command == ControllerCommand::Send) {
        SettingsImage image;
        loadForSending(options.file, image);
        arguments.insert(QStringLiteral("settings"), QString::fromLatin1(settingsFileText(image)));
    }

    const QString clientId = uniqueClientId(QStringLiteral("kelvor-settings"));
    MqttClient client(clientId, endpoint);
    if (!client.isValid())
        return fail(QStringLiteral("cannot create the MQTT client: %1").arg(client.creationError()));
    client.setMaxIncomingPayload(RemoteCommand::MaxResultBytes);
    RemoteCommand command(client, name);

    QEventLoop loop;
    int exitCode = Failed;
    bool asked = false;
    QObject::connect(&client, &MqttClient::message, &loop, [&](const QString& text) {
        // Before the command went out nothing is lost by giving up; after it, the result may
        // still come once the broker is back.
        if (!asked) {
            say(QString(text).remove(QStringLiteral("; trying again")));
            loop.quit();
        }
    });
    QObject::connect(&client, &MqttClient::subscribed, &loop, [&] {
        if (asked)
            return;
        asked = command.send(options.command, arguments, options.timeoutSeconds * 1000);
    });
    QObject::connect(&command, &RemoteCommand::finished, &loop, [&](const CommandResult& result) {
        exitCode = exitCodeOf(result.status);
        if (result.status != CommandStatus::Ok) {
            say(QStringLiteral("%1: %2").arg(statusName(result.status), result.reason));
        } else if (options.command == ControllerCommand::Read) {
            try {
                exitCode = writeReadSettings(options.file, result.settings);
            } catch (const KelvorError& e) {
                exitCode = fail(e.text());
            }
        }
        loop.quit();
    });
    QObject::connect(&command, &RemoteCommand::timedOut, &loop, [&] {
        say(QStringLiteral("no result from the service \"%1\" within %2 s")
                .arg(name)
                .arg(options.timeoutSeconds));
        loop.quit();
    });
    QTimer::singleShot(options.timeoutSeconds * 1000, &loop, [&] {
        if (asked)
            return;
        say(QStringLiteral("the broker did not take the command within %1 s").arg(options.timeoutSeconds));
        loop.quit();
    });
    // From inside the loop: a broker refusing at once is said before exec() would start.
    QTimer::singleShot(0, &loop, [&] { client.start(); });
    loop.exec();
    client.stop();
    return exitCode;
}

} // namespace

int runControllerCommand(const ControllerCommandOptions& options)
{
    try {
        return options.via.isEmpty() ? runOnPort(options) : runVia(options);
    } catch (const KelvorError& e) {
        return fail(e.text());
    }
}
