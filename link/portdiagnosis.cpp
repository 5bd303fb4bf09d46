/*
 * Gathers facts about a serial device that did not open and turns them into a message a user can
 * act on. examine stats the device and checks read and write access. It finds other holders
 * through holders, and compares the device's owning group with the user's group entry and with
 * this process's groups; a missing device gets the list of present ports instead. explain picks
 * one cause in a fixed order: missing device, then holders, then lack of access. holders walks
 * /proc and uses serviceAddress on a holder's command line to recognise the publishing service.
 */
#include "link/portdiagnosis.h"

#include "core/printabletext.h"
#include "link/portlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace PortDiagnosis {

namespace {

QString quoted(const QString& text)
{
    return QCoreApplication::translate("PortDiagnosis", "„%1”").arg(printableText(text));
}

// Named only for a device that is missing: asking the system for every port costs more
// than the rest of the diagnosis.
QStringList presentPortNames()
{
    QStringList names;
    for (const PortList::Port& port : PortList::present())
        names << port.name;
    return names;
}

#ifdef Q_OS_UNIX
// The pseudo-terminal index of a slave device, or -1 for any other device.
int ptyIndex(dev_t rdev)
{
    // Example: major 137 and minor 5 give (137 - 136) * 256 + 5 = 261; any major outside 136..143
    // yields -1.
    const unsigned int majorNumber = major(rdev);
    if (majorNumber < 136 || majorNumber > 143)
        return -1;
    return int((majorNumber - 136) * 256 + minor(rdev));
}

// Whether the descriptor is a pseudo-terminal master of the given index.
bool isMasterOf(const QString& fdinfo, int index)
{
    QFile file(fdinfo);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Only the value after the 10-character key is compared; a file without such a line counts
        // as no master.
        if (line.startsWith("tty-index:"))
            return line.mid(10).trimmed().toInt() == index;
    }
    return false;
}
#endif

} // namespace

// Every name in the text comes from outside (the command line, the system, a process that
// named itself) and is made printable: none may break a line of the explanation.
QString explain(const Facts& facts)
{
    const QString device = printableText(facts.device);
    QStringList lines;
    // A missing device ends the text here, and examine gathers no holders or access facts for it
    // anyway.
    if (!facts.exists) {
        lines << QCoreApplication::translate(
                     "PortDiagnosis",
                     "Port %1 nie istnieje: adapter nie jest podłączony albo nazwa portu jest błędna.")
                     .arg(device);
        lines << (facts.presentPorts.isEmpty()
                      ? QCoreApplication::translate("PortDiagnosis",
                                                    "W komputerze nie ma teraz żadnego portu szeregowego.")
                      : QCoreApplication::translate("PortDiagnosis", "Dostępne porty: %1.")
                            .arg(printableText(facts.presentPorts.join(QStringLiteral(", ")))));
        return lines.join(u'\n');
    }
    if (!facts.holders.isEmpty()) {
        QStringList names;
        for (const Holder& holder : facts.holders)
            names << QStringLiteral("%1 (PID %2)").arg(printableText(holder.program)).arg(holder.pid);
        // If any one holder is the service, that message is chosen even when other programs hold
        // the device too; every holder is still listed by name and PID.
        const auto service =
            std::find_if(facts.holders.cbegin(), facts.holders.cend(),
                         [](const Holder& holder) { return !holder.serviceAddress.isEmpty(); });
        if (service != facts.holders.cend()) {
            lines << QCoreApplication::translate("PortDiagnosis",
                                                 "Port %1 jest zajęty przez usługę KELVOR II: %2.")
                         .arg(device, names.join(QStringLiteral(", ")));
            lines << QCoreApplication::translate("PortDiagnosis",
                                                 "Usługa udostępnia sterownik pod adresem %1.")
                         .arg(printableText(service->serviceAddress));
            return lines.join(u'\n');
        }
        lines << QCoreApplication::translate("PortDiagnosis", "Port %1 jest zajęty przez inny program: %2.")
                     .arg(device, names.join(QStringLiteral(", ")));
        lines << QCoreApplication::translate("PortDiagnosis", "Zamknij ten program i połącz ponownie.");
        return lines.join(u'\n');
    }
    // Reached only when no holder was found, so a device that is both held and inaccessible is
    // explained as held.
    if (!facts.accessible) {
        lines << QCoreApplication::translate("PortDiagnosis", "Brak uprawnień do portu %1.").arg(device);
        if (facts.group.isEmpty())
            return lines.join(u'\n');
        // The cases run from nearest to farthest. If the process already carries the group, the
        // device's mode bits are at fault. If only the group database lists the user, a new login
        // is needed. Otherwise the user must be added first.
        if (facts.sessionInGroup) {
            lines << QCoreApplication::translate(
                         "PortDiagnosis",
                         "Urządzenie należy do grupy %1, ale uprawnienia urządzenia nie pozwalają "
                         "tej grupie na odczyt i zapis.")
                         .arg(quoted(facts.group));
        } else if (facts.userInGroup) {
            lines << QCoreApplication::translate(
                         "PortDiagnosis",
                         "Użytkownik %1 należy już do grupy %2, ale ta sesja zaczęła się przed "
                         "dodaniem go do niej.")
                         .arg(quoted(facts.user), quoted(facts.group));
            lines << QCoreApplication::translate("PortDiagnosis", "Wyloguj się i zaloguj ponownie.");
        } else {
            lines << QCoreApplication::translate(
                         "PortDiagnosis",
                         "Urządzenie należy do grupy %1, a użytkownik %2 nie jest jej członkiem.")
                         .arg(quoted(facts.group), quoted(facts.user));
            lines << QCoreApplication::translate("PortDiagnosis",
                                                 "Dodaj go poleceniem: sudo usermod -aG %1 %2")
                         .arg(printableText(facts.group), printableText(facts.user));
            lines << QCoreApplication::translate(
                "PortDiagnosis",
                "i zaloguj się ponownie: nowa grupa obowiązuje dopiero po ponownym zalogowaniu.");
        }
        return lines.join(u'\n');
    }
    // Empty when the device exists, has no other holder and is accessible: none of the gathered
    // facts explains the failure.
    return QString();
}

QList<Holder> holders(const QString& device, int ownFd)
{
    QList<Holder> found;
#ifdef Q_OS_UNIX
    struct stat target
    {
    };
    // A path that cannot be stat'ed, or is not a character device, has no holders, and the empty
    // list is returned.
    if (::stat(QFile::encodeName(device).constData(), &target) != 0 || !S_ISCHR(target.st_mode))
        return found;
    // index stays -1 for anything but a pseudo-terminal slave, and that switches off the far-end
    // test below.
    const int index = ptyIndex(target.st_rdev);
    const qint64 self = ::getpid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : pids) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        bool holds = false;
        bool farEnd = false;
        // Unreadable for other users' processes unless privileged: those stay unknown.
        const QStringList fds = QDir(fdFolder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QString& fd : fds) {
            // Only the caller's one descriptor is skipped. Any other descriptor this process has
            // on the device still lists this process as a holder.
            if (pid == self && fd.toInt() == ownFd)
                continue;
            struct stat st
            {
            };
            // stat follows the descriptor's link to the open file; anything that is not a
            // character device is skipped.
            if (::stat(QFile::encodeName(fdFolder + u'/' + fd).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
                continue;
            if (st.st_rdev == target.st_rdev)
                holds = true;
            else if (index >= 0 && isMasterOf(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd), index))
                farEnd = true;
        }
        // A process that holds both the slave and its master is the far end, and is left out even
        // though it has the device open.
        if (!holds || farEnd)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        QString program = QStringLiteral("?");
        if (comm.open(QIODevice::ReadOnly))
            program = QString::fromLocal8Bit(comm.read(256).trimmed());
        const QStringList arguments = commandLineOf(pid);
        const QString address = serviceAddress(arguments);
        // The kernel keeps only 15 characters of a program's name.
        if (!address.isEmpty())
            program = QFileInfo(arguments.first()).fileName();
        found.append({program, pid, address});
    }
#else
    Q_UNUSED(device);
    Q_UNUSED(ownFd);
#endif
    return found;
}

namespace {

// The value of --option, --option=VALUE, or of the one-dash forms Qt's parser also takes.
QString optionValue(const QStringList& arguments, const QString& option)
{
    QString value;
    // Starts at 1 to skip argv[0]. A later occurrence overrides an earlier one, and "--" ends the
    // search.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        const QString forms[] = {QStringLiteral("--") + option, QStringLiteral("-") + option};
        for (const QString& form : forms) {
            // Example: for "mqtt", both "--mqtt host" and "-mqtt=host" give "host"; a bare
            // "--mqtt" as the last argument leaves the value unchanged.
            if (argument == form && i + 1 < arguments.size())
                value = arguments[i + 1];
            else if (argument.startsWith(form + u'='))
                value = argument.mid(form.size() + 1);
        }
    }
    return value;
}

bool hasOption(const QStringList& arguments, const QString& option)
{
    // Looks only for exact flags, and in every argument, argv[0] and anything after "--" included;
    // "--headless=x" does not match.
    return arguments.contains(QStringLiteral("--") + option) ||
           arguments.contains(QStringLiteral("-") + option);
}

} // namespace

QString serviceAddress(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return QString();
    const QString program = QFileInfo(arguments.first()).fileName();
    // One program name is the service on its own; the two general names count only when the
    // headless flag is also present.
    const bool service =
        program == QLatin1String("kelvor-monitor-headless") ||
        ((program == QLatin1String("monitor") || program == QLatin1String("kelvor-monitor")) &&
         hasOption(arguments, QStringLiteral("headless")));
    if (!service)
        return QString();
    QString broker = optionValue(arguments, QStringLiteral("mqtt"));
    if (broker.isEmpty())
        return QString();
    while (broker.endsWith(u'/'))
        broker.chop(1);
    // The service names itself after its port unless told otherwise.
    QString name = optionValue(arguments, QStringLiteral("name"));
    if (name.isEmpty())
        name = QFileInfo(optionValue(arguments, QStringLiteral("port"))).fileName();
    if (name.isEmpty())
        return QString();
    return broker + u'/' + name;
}

QStringList commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(MaxCommandLineBytes);
    // The arguments are NUL-separated, with a final NUL; dropping that NUL keeps the split from
    // adding an empty last argument.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0'))
        arguments << QString::fromLocal8Bit(argument);
    return arguments;
}

Facts examine(const QString& device)
{
    Facts facts;
    facts.device = device;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    struct stat st
    {
    };
    // Every later check needs this stat result, so a failed stat is treated as a missing device
    // and only the port list is gathered.
    facts.exists = ::stat(path.constData(), &st) == 0;
    if (!facts.exists) {
        facts.presentPorts = presentPortNames();
        return facts;
    }
    facts.accessible = ::access(path.constData(), R_OK | W_OK) == 0;
    // Called without ownFd, so a descriptor this process still has on the device makes this
    // process a holder too.
    facts.holders = holders(device);
    if (const group* owner = ::getgrgid(st.st_gid)) {
        facts.group = QString::fromLocal8Bit(owner->gr_name);
        const passwd* me = ::getpwuid(::geteuid());
        if (me) {
            facts.user = QString::fromLocal8Bit(me->pw_name);
            // The user counts as a member either by having this as the primary group or by being
            // listed in the group's members.
            facts.userInGroup = me->pw_gid == st.st_gid;
            for (char** member = owner->gr_mem; member && *member && !facts.userInGroup; ++member)
                facts.userInGroup = qstrcmp(*member, me->pw_name) == 0;
        }
        facts.sessionInGroup = ::getegid() == st.st_gid;
        // These are the groups this process carries now, which is what sets sessionInGroup apart
        // from the database view. If there are more than 256 groups, getgroups returns -1 and only
        // the effective group is checked.
        gid_t groups[256];
        const int count = ::getgroups(256, groups);
        for (int i = 0; i < count && !facts.sessionInGroup; ++i)
            facts.sessionInGroup = groups[i] == st.st_gid;
    }
#else
    // Elsewhere only existence is checked; accessible is set true, so explain never reports
    // missing rights there.
    facts.exists = QFile::exists(device);
    facts.accessible = true;
    if (!facts.exists)
        facts.presentPorts = presentPortNames();
#endif
    return facts;
}

} // namespace PortDiagnosis
