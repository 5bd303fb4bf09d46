#pragma once

#include "core/commandline.h"

#include <QString>

// The names of the service's own options, as its option table and its reader spell them
// (the broker's user and topics: MqttOption).
namespace ServiceOption {
inline const QString Headless = QStringLiteral("headless");
inline const QString Menu = QStringLiteral("menu");
inline const QString LogDir = QStringLiteral("log-dir");
inline const QString Name = QStringLiteral("name");
inline const QString Mqtt = QStringLiteral("mqtt");
inline const QString Commands = QStringLiteral("commands");
inline const QString ClockSync = QStringLiteral("clock-sync");
inline const QString Web = QStringLiteral("web");
inline const QString WebPasswordFile = QStringLiteral("web-password-file");
inline const QString WebCertificate = QStringLiteral("web-certificate");
inline const QString WebKey = QStringLiteral("web-key");
inline const QString WebPassword = QStringLiteral("web-password"); // refused
} // namespace ServiceOption

// `kelvor-monitor`: the window's options, and those of a run without a window (--headless).
ProgramCommandLine monitorCommandLine();

// `kelvor-monitor-headless`: the run without a window alone, which `kelvor-monitor --headless`
// hands its arguments to unchanged; --headless may be given or left out.
ProgramCommandLine headlessCommandLine();

// The program that runs `kelvor-monitor --headless`: Qt Core, the serial port and MQTT only,
// installed next to `kelvor-monitor`.
inline constexpr char HeadlessProgramName[] = "kelvor-monitor-headless";
