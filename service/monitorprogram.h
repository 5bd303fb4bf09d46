#pragma once

#include "core/commandline.h"

// `kelvor-monitor`: the window's options, and those of a run without a window (--headless).
ProgramCommandLine monitorCommandLine();

// `kelvor-monitor-headless`: the run without a window alone, which `kelvor-monitor --headless`
// hands its arguments to unchanged; --headless may be given or left out.
ProgramCommandLine headlessCommandLine();

// The program that runs `kelvor-monitor --headless`: Qt Core, the serial port and MQTT only,
// installed next to `kelvor-monitor`.
inline constexpr char HeadlessProgramName[] = "kelvor-monitor-headless";
