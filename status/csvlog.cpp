#include "status/csvlog.h"

#include "core/errors.h"
#include "core/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <cerrno>
#include <cstdio>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

// The outputs' columns; the service names Home Assistant's entities after them, translated
// there, never in the log.
const char* const OutputColumns[] = {
    QT_TRANSLATE_NOOP("OutputNames", "Grzałka"), QT_TRANSLATE_NOOP("OutputNames", "Wiatrak"),
    QT_TRANSLATE_NOOP("OutputNames", "CO2"),     QT_TRANSLATE_NOOP("OutputNames", "Pompka"),
    QT_TRANSLATE_NOOP("OutputNames", "LED"),     QT_TRANSLATE_NOOP("OutputNames", "Ośw. A"),
    QT_TRANSLATE_NOOP("OutputNames", "Ośw. B"),  QT_TRANSLATE_NOOP("OutputNames", "Timer 1"),
    QT_TRANSLATE_NOOP("OutputNames", "Timer 2"), QT_TRANSLATE_NOOP("OutputNames", "Timer 3")};

const QString Header = [] {
    QString header = QStringLiteral("Godzina;Temp.;PH;Alarm");
    for (const char* column : OutputColumns)
        header += u';' + QString::fromUtf8(column);
    return header;
}();

QByteArray windows1250(const QString& text)
{
    QStringEncoder encoder(TextCodec::Name);
    return encoder.encode(text);
}

// Qt keeps the errno of the failed call; where Qt refused on its own, its category decides
// (its number is no errno, and would read as one).
FileError failure(const QFile& file)
{
    if (errno != 0)
        return FileError::fromErrno(errno);
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return FileError::diskFull();
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return FileError::accessDenied();
    default:
        return FileError::io(EIO);
    }
}

// A row is in the file whole or not at all: whatever part of it reached the disk before an
// error (a full disk, a size limit) is cut off again. A file that was created for the
// write and got nothing whole is removed.
void writeWhole(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    errno = 0;
    if (!file.open(mode))
        throw failure(file);
    const qint64 sizeBefore = (mode & QIODevice::Truncate) ? 0 : file.size();
    errno = 0;
    if (file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return;
    }
    const FileError error = failure(file);
    file.close();
    if (sizeBefore == 0 && (mode & QIODevice::Truncate))
        QFile::remove(path);
    else
        QFile::resize(path, sizeBefore);
    throw error;
}

constexpr int MaxNameCopies = 99;

// False with errno set, EEXIST when `to` is taken.
bool renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    errno = 0;
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
        // A file system without the flag: look first.
#endif
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        errno = EEXIST;
        return false;
    }
    errno = 0;
    return std::rename(source.constData(), target.constData()) == 0;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The locale's time separator: what follows the hours in its short time format.
QString separatorOf(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (i < 0)
        return QStringLiteral(":");
    while (i < format.size() && (format.at(i) == u'h' || format.at(i) == u'H'))
        ++i;
    qsizetype end = i;
    while (end < format.size() && !format.at(end).isLetter())
        ++end;
    const QString separator = format.mid(i, end - i);
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}

// The spreadsheet reads a decimal comma: 25.3 is written 25,3.
QString withComma(const QString& text, int index)
{
    QString result = text;
    if (index < result.size())
        result[index] = u',';
    return result;
}

// A number as the spreadsheet reads one: an optional sign, digits, at most one comma.
bool isNumber(const QString& cell)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]*,?[0-9]*$"));
    return cell.contains(QRegularExpression(QStringLiteral("[0-9]"))) && number.match(cell).hasMatch();
}

// A cell holding text from the frame: it may not add a cell (";"), end a row (CR, LF),
// open a quoted cell that swallows the separators after it ("), or start a formula. A
// value that reads as a number, such as -1,5, stays as it is.
QString safeCell(QString cell)
{
    for (QChar& c : cell) {
        if (c == u';' || c == u'\r' || c == u'\n' || c == u'"')
            c = u' ';
    }
    const QString start = cell.trimmed().left(1);
    if (!start.isEmpty() && QStringLiteral("=+-@").contains(start) && !isNumber(cell))
        cell.prepend(u'\'');
    return cell;
}

} // namespace

CsvLog::CsvLog(const QString& directory, const Clock& clock, const QLocale& locale)
    : m_directory(directory), m_clock(clock), m_locale(locale), m_timeSeparator(separatorOf(locale))
{
}

QStringList CsvLog::outputNames()
{
    return Header.split(u';').mid(4);
}

QByteArray CsvLog::header()
{
    return windows1250(Header + QStringLiteral("\r\n"));
}

void CsvLog::logStep(bool checked, const MonitorState& state)
{
    if (!checked) {
        m_rowCounter = 1;
        if (!m_finished)
            stopStep();
        return;
    }
    // A finished log is never written again: logging anew starts a new file.
    if (m_rowCounter == 1 || m_finished)
        createLog(state);
    else if (state.minuteKey != state.previousMinuteKey)
        appendRow(state);
    ++m_rowCounter;
}

void CsvLog::createLog(const MonitorState& state)
{
    m_finished = false;
    const QDateTime now = m_clock.now();
    m_logDate = now.date();
    m_logName = m_directory + u'/' + stamp(now);
    try {
        const QByteArray first = windows1250(row(state, m_clock.now().time(), true) + QStringLiteral("\r\n"));
        writeWhole(m_logName, header() + first, QIODevice::WriteOnly | QIODevice::Truncate);
    } catch (const FileError&) {
        // No log came into being that a stop step could finish.
        m_finished = true;
        throw;
    }
}

void CsvLog::appendRow(const MonitorState& state)
{
    const QByteArray line = windows1250(row(state, m_clock.now().time(), false) + QStringLiteral("\r\n"));
    writeWhole(m_logName, line, QIODevice::WriteOnly | QIODevice::Append);
}

void CsvLog::stopStep()
{
    const QFileInfo info(m_logName);
    // Only the file's own name loses ".csv"; a folder called "x.csv" must stay where it is.
    const QString base = info.path() + u'/' + info.fileName().remove(QStringLiteral(".csv")) +
                         QStringLiteral("    ") + stamp(m_clock.now());
    // A failed rename is reported once; retrying at every frame would only repeat the error.
    m_finished = true;
    // Two logs begun and ended within the same seconds (a service writing new files after
    // write errors) would share a name: the later one gets a number rather than replacing
    // the earlier.
    QString newName = base;
    for (int copy = 2; !renameWithoutReplacing(m_logName, newName); ++copy) {
        if (errno != EEXIST || copy > MaxNameCopies)
            throw FileError::fromErrno(errno);
        newName = base.chopped(4) + QStringLiteral(" (%1).csv").arg(copy);
    }
    m_logName = newName;
}

QString CsvLog::row(const MonitorState& state, const QTime& time, bool withSeconds) const
{
    QString clock = twoDigits(time.hour()) + m_timeSeparator + twoDigits(time.minute());
    if (withSeconds)
        clock += m_timeSeparator + twoDigits(time.second());
    QString text = clock + u';' + safeCell(withComma(state.temperatureText, 2)) + u';' +
                   safeCell(withComma(state.phText, 1)) + u';' +
                   (state.alarmOn() ? QStringLiteral("ON") : QStringLiteral("OFF"));
    for (const QString& letter : state.letters)
        text += letter == u"-" ? QStringLiteral(";0") : QStringLiteral(";1");
    return text;
}

QString CsvLog::fileDate(const QDate& date) const
{
    return fileSafe(m_locale.toString(date, QLocale::ShortFormat));
}

QString CsvLog::fileSafe(QString text)
{
    for (const QChar bad : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        text.replace(bad, u'-');
    return text;
}

QString CsvLog::stamp(const QDateTime& when) const
{
    const QTime time = when.time();
    return fileDate(when.date()) + QStringLiteral(" {") + twoDigits(time.hour()) + twoDigits(time.minute()) +
           twoDigits(time.second()) + QStringLiteral("}.csv");
}
