#include "remote/brokersettings.h"

#include "core/errors.h"
#include "core/printabletext.h"
#include "core/regularfile.h"
#include "core/usersettings.h"
#include "mqtt/mqttclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString UrlKey = QStringLiteral("broker/url");
const QString UserKey = QStringLiteral("broker/user");
const QString PasswordFileKey = QStringLiteral("broker/password_file");

const QString FileName = QStringLiteral("remote");

bool usable()
{
    return UserSettings::usable(FileName, BrokerSettings::MaxFileBytes);
}

} // namespace

BrokerSettings BrokerSettings::load()
{
    if (!usable())
        return {};
    const QSettings settings = UserSettings::open(FileName);
    return {settings.value(UrlKey).toString(), settings.value(UserKey).toString(),
            settings.value(PasswordFileKey).toString()};
}

void BrokerSettings::store() const
{
    if (!usable())
        return;
    QSettings settings = UserSettings::open(FileName);
    settings.setValue(UrlKey, url);
    settings.setValue(UserKey, user);
    settings.setValue(PasswordFileKey, passwordFile);
}

std::optional<RemoteAddress> BrokerSettings::broker() const
{
    // A name makes the same parser read the broker's part.
    std::optional<RemoteAddress> address = RemoteAddress::parse(url + QStringLiteral("/x"));
    if (!address || !urlProblem(url).isEmpty())
        return std::nullopt;
    address->name.clear();
    return address;
}

QString BrokerSettings::urlProblem(const QString& url)
{
    if (url.isEmpty())
        return QString();
    MqttEndpoint endpoint;
    QString error;
    if (!MqttEndpoint::fromUrl(url, &endpoint, &error))
        return QCoreApplication::translate(
            "BrokerSettings", "Adres serwera MQTT ma postać mqtt://HOST[:PORT] albo mqtts://HOST[:PORT].");
    return QString();
}

bool BrokerSettings::endpointFor(const RemoteAddress& address, MqttEndpoint* endpoint, QString* error) const
{
    endpoint->host = address.host;
    endpoint->port = address.port;
    endpoint->tls = address.tls;
    endpoint->user.clear();
    endpoint->password.clear();
    const std::optional<RemoteAddress> mine = broker();
    if (!mine || !mine->sameBroker(address) || user.isEmpty())
        return true;
    endpoint->user = user;
    if (!passwordFile.isEmpty())
        return readPasswordFile(passwordFile, &endpoint->password, error);
    endpoint->password = qgetenv(PasswordVariable);
    return true;
}

bool BrokerSettings::readPasswordFile(const QString& path, QByteArray* password, QString* error)
{
    password->clear();
    // One byte beyond the limit tells a line that is too long from one that just fits.
    const RegularFileRead read = readRegularFile(path, MaxPasswordBytes + 2, Oversize::ReadHead);
    if (!read.ok()) {
        *error = QCoreApplication::translate("BrokerSettings", "Nie można odczytać pliku z hasłem %1: %2")
                     .arg(printableText(path), read.error().text());
        return false;
    }
    QByteArray line = read.bytes;
    if (const qsizetype end = line.indexOf('\n'); end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || line.size() > MaxPasswordBytes || line.contains('\0')) {
        *error = QCoreApplication::translate(
                     "BrokerSettings",
                     "Plik z hasłem %1 nie zawiera hasła w pierwszym wierszu (najwyżej %2 bajtów).")
                     .arg(printableText(path))
                     .arg(MaxPasswordBytes);
        return false;
    }
    *password = line;
    return true;
}
