/*
 * Gets a broker password from the KELVOR_MQTT_PASSWORD environment variable, or from the first
 * line of a regular file, and turns a failed file read into one English message. readPasswordFile
 * fills a PasswordFile whose fault says why no password came. describe maps that fault to a line
 * of text with the path made printable, and returns an empty string when there is no fault.
 */
#include "mqtt/mqttpassword.h"

#include "core/printabletext.h"
#include "core/regularfile.h"

#include <cstring>

QByteArray passwordFromEnvironment()
{
    // qgetenv gives an empty array when the variable is unset, the same as when it is set to
    // nothing.
    return qgetenv(MqttPasswordVariable);
}

PasswordFile readPasswordFile(const QString& path)
{
    // Reads a head of at most MaxPasswordBytes + 2 = 4098 bytes. That leaves room for a 4096-byte
    // line, a '\r', and one byte beyond, so an over-long line still shows up as too long.
    PasswordFile file;
    // One byte beyond the limit tells a line that is too long from one that just fits.
    const RegularFileRead read =
        readRegularFile(path, PasswordFile::MaxPasswordBytes + 2, Oversize::ReadHead);
    if (!read.ok()) {
        // Folders and other non-regular files become NotRegular; every other refusal or read error
        // becomes Unreadable. On any failure, password stays empty.
        const bool regular = read.refusal != FileRefusal::Folder && read.refusal != FileRefusal::NotRegular;
        file.fault = regular ? PasswordFault::Unreadable : PasswordFault::NotRegular;
        // The same failure is kept twice: once in the system's words for its errno code, once in
        // the file layer's own words.
        file.systemError = QString::fromLocal8Bit(std::strerror(read.code));
        file.fileError = read.error().text();
        return file;
    }
    const QByteArray& head = read.bytes;
    // Only the first line counts; when the head has no line feed, the whole head is the line.
    const qsizetype lineEnd = head.indexOf('\n');
    QByteArray line = lineEnd < 0 ? head : head.left(lineEnd);
    // Drops a Windows line ending's '\r', so "secret\r\n" gives "secret".
    if (line.endsWith('\r'))
        line.chop(1);
    // The checks run in this order, so a line that is both too long and holds a NUL reports
    // TooLong. password is set only when every check passes. Example: a 4097-byte first line gives
    // TooLong, while a 4096-byte one is taken.
    if (line.size() > PasswordFile::MaxPasswordBytes)
        file.fault = PasswordFault::TooLong;
    else if (line.contains('\0'))
        file.fault = PasswordFault::Nul;
    else if (line.isEmpty())
        file.fault = PasswordFault::Empty;
    else
        file.password = line;
    return file;
}

QString PasswordFile::describe(const QString& path) const
{
    const QString shown = printableText(path);
    switch (fault) {
    case PasswordFault::None:
        break;
    case PasswordFault::NotRegular:
        return QStringLiteral("the password file %1 is not a regular file").arg(shown);
    case PasswordFault::Unreadable:
        return QStringLiteral("cannot read the password file %1: %2").arg(shown, systemError);
    case PasswordFault::TooLong:
        return QStringLiteral("the first line of the password file %1 is longer than %2 bytes")
            .arg(shown)
            .arg(MaxPasswordBytes);
    case PasswordFault::Nul:
        return QStringLiteral("the password file %1 holds a NUL character").arg(shown);
    case PasswordFault::Empty:
        return QStringLiteral("the first line of the password file %1 is empty").arg(shown);
    }
    // Reached only for None, so an empty string means there is nothing to report.
    return QString();
}
