#pragma once

// Every file the programs write or read as text (placement files, CSV logs) and the
// controller's status frames use the Windows code page of Central Europe.
namespace TextCodec {
inline constexpr char Name[] = "windows-1250";
} // namespace TextCodec
