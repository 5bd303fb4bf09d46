/*
 * Keeps the broker's URL, user, password-file name and topic base in the user settings file
 * "remote", and turns them into connection details for a given broker. load and store both go
 * through usable() first: when it fails, load gives default settings and store writes nothing.
 * endpointFor gives this user's credentials only to the broker set here. The password comes from
 * the named file through readPasswordFile, or else from passwordFromEnvironment().
 */
#include "remote/brokersettings.h"

#include "core/errors.h"
#include "core/printabletext.h"
#include "core/usersettings.h"
#include "mqtt/mqttclient.h"
#include "mqtt/mqttpassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString UrlKey = QStringLiteral("broker/url");
const QString UserKey = QStringLiteral("broker/user");
const QString PasswordFileKey = QStringLiteral("broker/password_file");
const QString BaseTopicKey = QStringLiteral("broker/base_topic");

const QString FileName = QStringLiteral("remote");

bool usable()
{
    // MaxFileBytes is the limit for the check that both load and store rely on.
    return UserSettings::usable(FileName, BrokerSettings::MaxFileBytes);
}

} // namespace

BrokerSettings BrokerSettings::load()
{
    if (!usable())
        return {};
    const QSettings settings = UserSettings::open(FileName);
    BrokerSettings loaded{settings.value(UrlKey).toString(), settings.value(UserKey).toString(),
                          settings.value(PasswordFileKey).toString()};
    // A base no service could publish under is the default's, as a missing one is.
    const QString base = settings.value(BaseTopicKey).toString();
    // A stored base is taken only when TopicRoots::problem finds nothing wrong with it; otherwise
    // roots keeps its default base.
    if (TopicRoots::problem(base).isEmpty())
        loaded.roots.base = base;
    return loaded;
}

void BrokerSettings::store() const
{
    if (!usable())
        return;
    QSettings settings = UserSettings::open(FileName);
    settings.setValue(UrlKey, url);
    settings.setValue(UserKey, user);
    settings.setValue(PasswordFileKey, passwordFile);
    settings.setValue(BaseTopicKey, roots.base);
}

std::optional<MqttAddress> BrokerSettings::broker() const
{
    return MqttAddress::parseBroker(url);
}

QString BrokerSettings::urlProblem(const QString& url)
{
    if (url.isEmpty())
        return QString();
    // An empty URL means no broker and is not a problem. Any other URL that parseBroker rejects
    // gets a message naming both accepted forms.
    if (!MqttAddress::parseBroker(url))
        return QCoreApplication::translate(
            "BrokerSettings", "Adres serwera MQTT ma postać mqtt://HOST[:PORT] albo mqtts://HOST[:PORT].");
    return QString();
}

bool BrokerSettings::endpointFor(const MqttAddress& address, MqttEndpoint* endpoint, QString* error) const
{
    // The address's own host, port and TLS are used, and both credentials are cleared first. Every
    // early return therefore leaves an anonymous endpoint rather than credentials left over from
    // an earlier call.
    endpoint->host = address.host;
    endpoint->port = address.port;
    endpoint->tls = address.tls;
    endpoint->user.clear();
    endpoint->password.clear();
    const std::optional<MqttAddress> mine = broker();
    // The endpoint stays anonymous, and the call still succeeds, when no valid broker is set, when
    // `address` is another broker, or when no user is set.
    if (!mine || !mine->sameBroker(address) || user.isEmpty())
        return true;
    endpoint->user = user;
    // A named password file takes precedence over the environment. If reading it fails, the result
    // is false with the error, while the user is already filled in.
    if (!passwordFile.isEmpty())
        return readPasswordFile(passwordFile, &endpoint->password, error);
    endpoint->password = passwordFromEnvironment();
    return true;
}

bool BrokerSettings::readPasswordFile(const QString& path, QByteArray* password, QString* error)
{
    // The password is copied out before the fault is checked, so the caller's buffer gets whatever
    // the read produced, even when it fails.
    const PasswordFile read = ::readPasswordFile(path);
    *password = read.password;
    switch (read.fault) {
    case PasswordFault::None:
        return true;
    // A file that could not be opened or read as a regular file is reported with its printable
    // path and the file error.
    case PasswordFault::NotRegular:
    case PasswordFault::Unreadable:
        *error = QCoreApplication::translate("BrokerSettings", "Nie można odczytać pliku z hasłem %1: %2")
                     .arg(printableText(path), read.fileError);
        return false;
    // Faults in the content fall through to the single message that names the byte limit.
    case PasswordFault::TooLong:
    case PasswordFault::Nul:
    case PasswordFault::Empty:
        break;
    }
    *error =
        QCoreApplication::translate(
            "BrokerSettings", "Plik z hasłem %1 nie zawiera hasła w pierwszym wierszu (najwyżej %2 bajtów).")
            .arg(printableText(path))
            .arg(PasswordFile::MaxPasswordBytes);
    return false;
}
