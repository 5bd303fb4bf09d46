#pragma once

#include <QString>
#include <stdexcept>

// Errors that end the running handler; the application's error box shows what().
// Texts keep the wording users of the controller software know.
class KelvorError : public std::runtime_error
{
public:
    explicit KelvorError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// A text that should have been a number or a date.
class ConversionError : public KelvorError
{
public:
    using KelvorError::KelvorError;
    static ConversionError notInteger(const QString& text)
    {
        return ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(quoted(text)));
    }
    // A bad value is quoted by its beginning only: a huge one would freeze the error box.
    static QString quoted(const QString& text)
    {
        constexpr qsizetype Shown = 40;
        return text.size() <= Shown ? text : text.left(Shown) + QChar(0x2026);
    }
    static ConversionError notDate(const QString& text)
    {
        return ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
    }
};

// File input and output.
class FileError : public KelvorError
{
public:
    using KelvorError::KelvorError;
    static FileError notFound() { return FileError(QStringLiteral("File not found")); }
    static FileError accessDenied() { return FileError(QStringLiteral("File access denied")); }
    static FileError diskFull() { return FileError(QStringLiteral("Disk full")); }
    static FileError io(int code) { return FileError(QStringLiteral("I/O error %1").arg(code)); }
    // Where a file was expected: a device, a pipe or a socket.
    static FileError notRegular() { return FileError(QStringLiteral("Not a regular file")); }
    // More than the file's kind can hold, and so not read further; or a write beyond the
    // largest file the system allows.
    static FileError tooLarge() { return FileError(QStringLiteral("File too large")); }
    // Maps the errno of a failed call to one of the texts above, or to the system's own
    // message where a number would tell the user nothing (a loop of links).
    static FileError fromErrno(int code);
};

// Signed 32-bit decimal as the runtime reads it: optional sign, digits, nothing else.
// Throws ConversionError naming the text.
int toInteger(const QString& text);
