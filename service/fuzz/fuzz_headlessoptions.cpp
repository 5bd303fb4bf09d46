// libFuzzer target: the service's command line and its password file. The input is an
// argument list (arguments split at NUL) and, after the first pair of NULs, the password
// file's bytes. Checks the parse, as the service and as `monitor` read the words, against the
// rules it must keep (a valid whole name, a password never echoed, MQTT options only with a
// broker, service options only with --headless, one line for any error) and the password
// file's first line against a plain reading of it.
#include "core/commandline.h"
#include "core/printabletext.h"
#include "mqtt/mqttpassword.h"
#include "mqtt/topics.h"
#include "service/headless.h"
#include "service/monitorprogram.h"
#include "service/mqttpublisher.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// What the name check must accept: 1 to 64 of letters, digits, "_" and "-", nothing else.
bool plainValidName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
              u == u'-'))
            return false;
    }
    return true;
}

// The first line without its line break and one CR; empty when it may not be a password.
QByteArray plainPassword(const QByteArray& contents)
{
    const qsizetype end = contents.indexOf('\n');
    QByteArray line = end < 0 ? contents : contents.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > PasswordFile::MaxPasswordBytes || line.contains('\0'))
        return {};
    return line;
}

// A regular file in memory, reached by a path as the service reaches its password file.
QString passwordFile(const QByteArray& contents)
{
    static const int fd = ::memfd_create("mqtt-password", MFD_CLOEXEC);
    check(fd >= 0);
    check(::ftruncate(fd, 0) == 0);
    check(::pwrite(fd, contents.constData(), size_t(contents.size()), 0) == contents.size());
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

void checkPassword(const QString& path, const QByteArray& contents, const HeadlessOptions* options)
{
    QByteArray password = "left over";
    QString error;
    bool read = false;
    if (options) {
        read = options->readPassword(&password, &error);
    } else {
        const PasswordFile file = readPasswordFile(path);
        read = file.ok();
        password = file.password;
        error = file.describe(path);
    }
    const QByteArray expected = plainPassword(contents);
    check(read == !expected.isEmpty());
    check(password == expected);
    check(error.isEmpty() == read);
}

void checkParse(const QStringList& arguments)
{
    HeadlessOptions options;
    QString error;
    const bool accepted = HeadlessOptions::parse(arguments, &options, &error);
    HeadlessOptions again;
    QString errorAgain;
    check(HeadlessOptions::parse(arguments, &again, &errorAgain) == accepted && errorAgain == error);
    check(accepted == error.isEmpty());
    // A password given on the command line is refused without being said back.
    if (error.contains(QStringLiteral("never taken from the command line"))) {
        for (const QString& argument : arguments.mid(1)) {
            if (argument.startsWith(QStringLiteral("--mqtt-password")) &&
                !QStringLiteral("--mqtt-password-file").startsWith(argument))
                check(!error.contains(argument));
        }
    }
    if (!accepted) {
        check(!printableText(error).contains(u'\n'));
        return;
    }
    // --headless is read only from a word that names it, before the end of the options.
    if (options.headless) {
        const qsizetype end = arguments.indexOf(QStringLiteral("--"));
        const QStringList words = arguments.mid(0, end);
        check(words.contains(QStringLiteral("--headless")) || words.contains(QStringLiteral("-headless")));
    }
    check(!options.port.isEmpty());
    check(plainValidName(options.name));
    check(isValidControllerName(options.name));
    check(!options.logDirectory.isEmpty());
    if (options.mqttUrl.isEmpty())
        check(options.mqttUser.isEmpty() && options.mqttPasswordFile.isEmpty());
}

// The same words as `monitor` reads them: its window's options and Qt's beside the
// service's, which go with --headless.
void checkMonitorCommandLine(const QStringList& arguments)
{
    CommandLine commandLine(monitorCommandLine());
    const bool accepted = commandLine.parse(arguments);
    const QString error = commandLine.error();
    check(accepted == error.isEmpty());
    check(!error.contains(u'\n') && printableText(error) == error);
    if (commandLine.isSet(QStringLiteral("mqtt-password")))
        check(error.startsWith(QStringLiteral("the MQTT password is never taken from the command line;")));
    if (!accepted)
        return;
    check(commandLine.positionalArguments().isEmpty());
    const bool headless = commandLine.isSet(QStringLiteral("headless"));
    for (const char* serviceOption : {"log-dir", "name", "mqtt"})
        check(headless || !commandLine.isSet(QLatin1String(serviceOption)));
    const bool mqtt = commandLine.isSet(QStringLiteral("mqtt"));
    for (const char* brokerOption : {"mqtt-user", "mqtt-password-file"})
        check(mqtt || !commandLine.isSet(QLatin1String(brokerOption)));
    for (const char* valueOption : {"port", "log-dir", "name", "mqtt", "mqtt-user", "mqtt-password-file"}) {
        if (commandLine.isSet(QLatin1String(valueOption)))
            check(!commandLine.value(QLatin1String(valueOption)).isEmpty());
    }
    for (const QChar c : commandLine.value(QStringLiteral("port")))
        check(c.category() != QChar::Other_Control);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf(QByteArray("\0\0", 2));
    const QByteArray argumentBytes = split < 0 ? input : input.left(split);
    const QByteArray contents = split < 0 ? QByteArray() : input.mid(split + 2);

    QStringList arguments{QStringLiteral("kelvor-monitor-headless")};
    for (const QByteArray& argument : argumentBytes.split('\0'))
        arguments << QString::fromUtf8(argument);
    checkParse(arguments);
    checkMonitorCommandLine(arguments);

    const QString path = passwordFile(contents);
    checkPassword(path, contents, nullptr);
    // The same file named on an accepted command line.
    HeadlessOptions options;
    QString error;
    if (HeadlessOptions::parse(arguments, &options, &error) && !options.mqttPasswordFile.isEmpty()) {
        options.mqttPasswordFile = path;
        checkPassword(path, contents, &options);
    }
    return 0;
}
