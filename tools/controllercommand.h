#pragma once

#include "mqtt/commandprotocol.h"
#include "mqtt/topics.h"

#include <QString>

// What kelvor-settings read, send and clock were asked: on a local port, or through a
// service over MQTT.
struct ControllerCommandOptions
{
    ControllerCommand command = ControllerCommand::Clock;
    QString file; // read: where the settings go; send: the settings file
    QString port; // --port
    QString via;  // --via mqtt://HOST[:PORT]/NAME
    QString mqttUser;
    QString mqttPasswordFile;
    TopicRoots roots;        // where the service publishes
    int timeoutSeconds = 60; // for the service's result
};

// Carries the command out and returns the exit status: 0 done, 1 refused or busy, 2 an
// error; the reason goes to standard error.
int runControllerCommand(const ControllerCommandOptions& options);
