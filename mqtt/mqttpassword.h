#pragma once

#include <QByteArray>
#include <QString>

// Where a broker's password comes from when no file is named. Never the command line.
inline constexpr char MqttPasswordVariable[] = "KELVOR_MQTT_PASSWORD";
QByteArray passwordFromEnvironment();

// Why a password file gave no password.
enum class PasswordFault
{
    None,
    NotRegular, // a folder, a FIFO, a device: refused unread
    Unreadable, // the system's words in `systemError`
    TooLong,    // its first line is longer than MaxPasswordBytes
    Nul,
    Empty, // its first line is
};

struct PasswordFile
{
    QByteArray password;
    PasswordFault fault = PasswordFault::None;
    QString systemError; // NotRegular, Unreadable: the system's words
    QString fileError;   // the same in the words of FileError

    bool ok() const { return fault == PasswordFault::None; }
    // The fault in one English line for standard error; the path made printable.
    QString describe(const QString& path) const;

    static constexpr qsizetype MaxPasswordBytes = 4096;
};

// The first line of a regular file, without its line break: at most MaxPasswordBytes, no
// NUL, not empty. Each caller says a fault in its own words (the windows in theirs).
PasswordFile readPasswordFile(const QString& path);
