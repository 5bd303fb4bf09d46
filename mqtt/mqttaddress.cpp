#include "mqtt/mqttaddress.h"

#include "mqtt/topics.h"

#include <QUrl>

namespace {

// The broker's part, and the path after it as it stands.
std::optional<MqttAddress> read(const QString& text, QString* path)
{
    if (!MqttAddress::looksRemote(text))
        return std::nullopt;
    // StrictMode makes QUrl refuse malformed text instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    MqttAddress address;
    address.tls = url.scheme() == QLatin1String("mqtts");
    address.host = url.host();
    address.port = url.port(address.tls ? MqttAddress::DefaultTlsPort : MqttAddress::DefaultPort);
    if (address.port <= 0)
        return std::nullopt;
    *path = url.path();
    return address;
}

} // namespace

std::optional<MqttAddress> MqttAddress::parse(const QString& text)
{
    QString path;
    std::optional<MqttAddress> address = read(text, &path);
    if (!address || !path.startsWith(u'/'))
        return std::nullopt;
    address->name = path.mid(1);
    if (!isValidControllerName(address->name))
        return std::nullopt;
    return address;
}

std::optional<MqttAddress> MqttAddress::parseBroker(const QString& text)
{
    QString path;
    std::optional<MqttAddress> address = read(text, &path);
    if (!address || (!path.isEmpty() && path != u"/"))
        return std::nullopt;
    return address;
}

bool MqttAddress::looksRemote(const QString& text)
{
    // A scheme is read whatever its case.
    return text.startsWith(QLatin1String("mqtt://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("mqtts://"), Qt::CaseInsensitive);
}

QString MqttAddress::brokerUrl() const
{
    QUrl url;
    url.setScheme(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
    url.setHost(host);
    url.setPort(port);
    return url.toString();
}

QString MqttAddress::url() const
{
    return brokerUrl() + u'/' + name;
}

bool MqttAddress::sameBroker(const MqttAddress& other) const
{
    // The controller name plays no part; hosts differing only in case count as the same broker.
    return tls == other.tls && port == other.port && host.compare(other.host, Qt::CaseInsensitive) == 0;
}
