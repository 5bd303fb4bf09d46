/*
 * Pairs each Control with the designer object name of its widget in the configurator window, and
 * derives the names of the timer programme editors from a programme number and a weekday.
 * objectNameOf scans the table in order; it is constexpr, so it can be evaluated at compile time.
 * controlName turns that result into a QString for lookups by object name.
 */
#pragma once

#include "settings/programmes.h"

#include <QString>

// The configurator's controls that code reaches by name, by what they do. Their object
// names are the window's designer names, on which the layout, the tests and the settings
// image rely; this table is the one place that pairs the two.
enum class Control
{
    Window,
    LockedBanner,
    UnlockedBanner,
    LoadFileButton,
    SaveFileButton,
    SendButton,
    ReadButton,
    ClockButton,
    DefaultsButton,
    FactoryResetButton,
    LoadFileCover,
    SaveFileCover,
    DefaultsCover,
    ReadCover,
    SendCover,
    FactoryResetCover,
    ClockCover,
    ClockPanelExit,
    ClockPanelSet,
    PortDownButton,
    PortUpButton,
    PortNameEdit,
    ConnectionSwitch,
    DownloadGauge,
    UploadGauge,
    LoadGauge,
    SaveGauge,
    ControlPanel,
    ClockLabel,
    ClockPanel,
    TimeEntry,
    DateEntry,
    FileLabel,
    FanSliderLabel,
    FilterHeader,
};

// One row of ControlNames: a control and the designer name its widget carries.
struct ControlName
{
    Control control;
    const char* objectName;
};

// Lookup scans this table from the top, so row order does not matter; if a Control appears twice,
// only its first row is used.
inline constexpr ControlName ControlNames[] = {
    {Control::Window, "Form1"},
    {Control::LockedBanner, "Image2"},
    {Control::UnlockedBanner, "Image1"},
    {Control::LoadFileButton, "SpeedButton1"},
    {Control::SaveFileButton, "SpeedButton2"},
    {Control::SendButton, "SpeedButton3"},
    {Control::ReadButton, "SpeedButton4"},
    {Control::ClockButton, "SpeedButton5"},
    {Control::DefaultsButton, "SpeedButton6"},
    {Control::FactoryResetButton, "SpeedButton7"},
    {Control::LoadFileCover, "SpeedButton10"},
    {Control::SaveFileCover, "SpeedButton11"},
    {Control::DefaultsCover, "SpeedButton12"},
    {Control::ReadCover, "SpeedButton13"},
    {Control::SendCover, "SpeedButton14"},
    {Control::FactoryResetCover, "SpeedButton15"},
    {Control::ClockCover, "SpeedButton16"},
    {Control::ClockPanelExit, "SpeedButton8"},
    {Control::ClockPanelSet, "SpeedButton9"},
    {Control::PortDownButton, "SpeedButton17"},
    {Control::PortUpButton, "SpeedButton18"},
    {Control::PortNameEdit, "Edit1"},
    {Control::ConnectionSwitch, "RxSwitch1"},
    {Control::DownloadGauge, "Gauge1"},
    {Control::UploadGauge, "Gauge2"},
    {Control::LoadGauge, "Gauge3"},
    {Control::SaveGauge, "Gauge4"},
    {Control::ControlPanel, "GroupBox14"},
    {Control::ClockLabel, "Label5"},
    {Control::ClockPanel, "GroupBox10"},
    {Control::TimeEntry, "CurrencyEdit303"},
    {Control::DateEntry, "DateEdit1"},
    {Control::FileLabel, "RxLabel1"},
    {Control::FanSliderLabel, "Label26"},
    {Control::FilterHeader, "Label278"},
};

// A linear search that returns the first matching row; a Control with no row falls through to the
// fallback below.
constexpr const char* objectNameOf(Control control)
{
    for (const ControlName& entry : ControlNames) {
        if (entry.control == control)
            return entry.objectName;
    }
    return "";
}

inline QString controlName(Control control)
{
    return QString::fromLatin1(objectNameOf(control));
}

// The timer programmes' editors, named by the programme numbering j = 0..143 and the
// weekday d = 0..6, Sunday first.
namespace ProgrammeControls {

inline QString timeEdit(int j, Programmes::Edge edge)
{
    // Programme j's on edit is CurrencyEdit(15 + 2j) and its off edit is CurrencyEdit(16 + 2j): j
    // = 0 gives 15 and 16, and j = 143 gives 301 and 302, just below TimeEntry's CurrencyEdit303.
    return QStringLiteral("CurrencyEdit%1").arg((edge == Programmes::Edge::On ? 15 : 16) + 2 * j);
}
inline QString onTimeEdit(int j)
{
    return timeEdit(j, Programmes::Edge::On);
}
inline QString offTimeEdit(int j)
{
    return timeEdit(j, Programmes::Edge::Off);
}
inline QString dayBox(int j, int d)
{
    // One run of seven numbers per programme: j = 0, d = 0 gives CheckBox10, and j = 143, d = 6
    // gives 10 + 1001 + 6, which is CheckBox1017.
    return QStringLiteral("CheckBox%1").arg(10 + 7 * j + d);
}

} // namespace ProgrammeControls
