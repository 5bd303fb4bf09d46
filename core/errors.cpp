#include "core/errors.h"

#include <cerrno>

FileError FileError::fromErrno(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return notFound();
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return accessDenied();
    case ENOSPC:
    case EDQUOT:
        return diskFull();
    // Over the process's file size limit or the file system's largest file.
    case EFBIG:
        return tooLarge();
    // The runtime's texts have nothing for it, and "I/O error 40" sends the user nowhere.
    case ELOOP:
        return FileError(qt_error_string(code));
    default:
        return io(code);
    }
}

int toInteger(const QString& text)
{
    const int n = text.size();
    int i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        throw ConversionError::notInteger(text);
    qint64 value = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            throw ConversionError::notInteger(text);
        value = value * 10 + (c.unicode() - u'0');
        if (value > qint64(INT_MAX) + 1)
            throw ConversionError::notInteger(text);
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        throw ConversionError::notInteger(text);
    return int(value);
}
