#pragma once

#include "monitor/headless.h"
#include "packaging/launch/launchoptions.h"

// What `monitor` tells on its command line; the headless program answers as `monitor`
// too, since `monitor --headless` hands its arguments over to it unchanged.
inline ProgramInfo monitorProgram()
{
    return {QStringLiteral("monitor"), QStringLiteral("Live monitor of the KELVOR II aquarium controller."),
            QStringLiteral("monitor"), HeadlessOptions::helpText()};
}

// The program that runs `monitor --headless`: Qt Core, the serial port and MQTT only,
// installed next to `monitor`.
inline constexpr char HeadlessProgramName[] = "kelvor-monitor-headless";
