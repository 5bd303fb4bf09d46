#include "core/regularfile.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

FileError kindError(bool directory)
{
    return directory ? FileError::accessDenied() : FileError::notRegular();
}

} // namespace

void openRegularFile(QFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A socket, or a device with nothing behind it, cannot even be opened.
    if (fd < 0)
        throw errno == ENXIO ? FileError::notRegular() : FileError::fromErrno(errno);
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        throw FileError::fromErrno(code);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw kindError(S_ISDIR(status.st_mode));
    }
    // Reads of a regular file never block; the flag only had to keep the open from waiting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError::io(EIO);
    }
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw kindError(info.isDir());
    file.setFileName(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw errno != 0 ? FileError::fromErrno(errno) : FileError::notFound();
#endif
}
