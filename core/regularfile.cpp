/*
 * Opens a path only after stat shows a regular file, then checks the opened descriptor again with
 * fstat. The descriptor is either read into a buffer or handed to a QFile. A refusal travels as a
 * FileRefusal, with errno where the system gave one, and RegularFileRead::error turns it into a
 * FileError text. openRegularFile throws that error instead of returning it.
 */
#include "core/regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RegularFileRead refused(FileRefusal refusal, int code = 0)
{
    RegularFileRead read;
    read.refusal = refusal;
    read.code = code;
    return read;
}

RegularFileRead refusedKind(const struct stat& status)
{
    // A directory is told apart so that error() can report it as access denied; every other
    // non-regular kind is NotRegular.
    return refused(S_ISDIR(status.st_mode) ? FileRefusal::Folder : FileRefusal::NotRegular);
}

// The descriptor of `path` opened for reading, or -1 with `refusal` saying why.
int openChecked(const QString& path, struct stat& status, RegularFileRead& refusal)
{
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &status) != 0) {
        refusal = refused(FileRefusal::System, errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        refusal = refusedKind(status);
        return -1;
    }
    // O_NONBLOCK keeps open from waiting on a FIFO or a terminal, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket, or a device with nothing behind it, put there since the first look.
        refusal = errno == ENXIO ? refused(FileRefusal::NotRegular) : refused(FileRefusal::System, errno);
        return -1;
    }
    if (::fstat(fd, &status) != 0) {
        refusal = refused(FileRefusal::System, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        refusal = refusedKind(status);
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never block; the flag only had to keep the open from waiting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

FileError RegularFileRead::error() const
{
    switch (refusal) {
    case FileRefusal::None:
        break;
    case FileRefusal::System:
        return FileError::fromErrno(code);
    case FileRefusal::Folder:
        return FileError::accessDenied();
    case FileRefusal::NotRegular:
        return FileError::notRegular();
    case FileRefusal::TooLarge:
        return FileError::tooLarge();
    }
    // Reached only for None, which gives an error with empty text.
    return FileError(QString());
}

RegularFileRead readRegularFile(const QString& path, qint64 maxBytes, Oversize oversize)
{
    struct stat status = {};
    RegularFileRead read;
    const int fd = openChecked(path, status, read);
    if (fd < 0)
        return read;
    // Refuse sizes the buffer from fstat. A 100-byte file with a bound of 4096 gets 100 bytes and
    // stops there even if it grows meanwhile.
    if (oversize == Oversize::Refuse && status.st_size > maxBytes) {
        ::close(fd);
        return refused(FileRefusal::TooLarge);
    }
    read.bytes =
        QByteArray(qsizetype(oversize == Oversize::Refuse ? status.st_size : maxBytes), Qt::Uninitialized);
    qsizetype size = 0;
    while (size < read.bytes.size()) {
        const ssize_t got = ::read(fd, read.bytes.data() + size, size_t(read.bytes.size() - size));
        // A read interrupted by a signal is retried. Any other failure closes the descriptor and
        // keeps errno as the refusal's code.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            return refused(FileRefusal::System, code);
        }
        // End of file ends the loop early, for a file that shrank since fstat or is shorter than
        // the bound.
        if (got == 0)
            break;
        size += got;
    }
    ::close(fd);
    // Truncating to what was read drops the unused tail of the allocation.
    read.bytes.truncate(size);
    return read;
}

void openRegularFile(QFile& file, const QString& path)
{
    struct stat status = {};
    RegularFileRead refusal;
    const int fd = openChecked(path, status, refusal);
    if (fd < 0)
        throw refusal.error();
    // AutoCloseHandle gives the descriptor to the QFile to close. If that open fails, the
    // descriptor is closed here and the error is a plain EIO.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError::io(EIO);
    }
}
