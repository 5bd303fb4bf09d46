#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// What the windows read from a service's topics. Everything here comes from the network
// and is judged before use: a message that is not exactly what a service sends is ignored.
namespace RemoteMessages {

enum class Availability
{
    Unknown, // anything else, an empty (removed) message included
    Online,
    Offline
};
Availability availability(const QByteArray& payload);

// The status frame a state message carries under "frame", as text ready for the frame
// parser: its 18 lines, each ended by CR LF. Nothing for a message without one, with
// another count of lines, a line holding a line break, a frame longer than the frame
// parser keeps, or a message longer than any state.
std::optional<QString> frameText(const QByteArray& stateJson);

// The "frame" entry a state message gets: the 18 lines as the controller sent them.
inline constexpr char FrameKey[] = "frame";
inline constexpr int FrameLineCount = 18;
inline constexpr qsizetype MaxStateBytes = 16384;
inline constexpr qsizetype MaxFrameChars = 1024;

} // namespace RemoteMessages
