/*
 * Parses and builds controller addresses of the form mqtt[s]://HOST[:PORT]/NAME, and derives
 * broker URLs and topics from them. parse rejects user info, queries, fragments, a missing host, a
 * port of zero or less, and any name that fails isValidName.
 */
#include "remote/remoteaddress.h"

#include <QRegularExpression>
#include <QUrl>

std::optional<RemoteAddress> RemoteAddress::parse(const QString& text)
{
    if (!looksRemote(text))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    const QString path = url.path();
    if (!path.startsWith(u'/'))
        return std::nullopt;
    RemoteAddress address;
    address.tls = url.scheme() == QLatin1String("mqtts");
    address.host = url.host();
    address.port = url.port(address.tls ? DefaultTlsPort : DefaultPort);
    address.name = path.mid(1);
    if (address.port <= 0 || !isValidName(address.name))
        return std::nullopt;
    return address;
}

bool RemoteAddress::looksRemote(const QString& text)
{
    return text.startsWith(QLatin1String("mqtt://")) || text.startsWith(QLatin1String("mqtts://"));
}

bool RemoteAddress::isValidName(const QString& name)
{
    static const QRegularExpression valid(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    return valid.match(name).hasMatch();
}

QString RemoteAddress::brokerUrl() const
{
    QUrl url;
    url.setScheme(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
    url.setHost(host);
    url.setPort(port);
    return url.toString();
}

QString RemoteAddress::url() const
{
    return brokerUrl() + u'/' + name;
}

bool RemoteAddress::sameBroker(const RemoteAddress& other) const
{
    return tls == other.tls && port == other.port && host.compare(other.host, Qt::CaseInsensitive) == 0;
}

QString RemoteAddress::topic(const QString& leaf) const
{
    // Uses the fixed "kelvor/" prefix: name "abc" with leaf "state" gives "kelvor/abc/state".
    return QStringLiteral("kelvor/%1/%2").arg(name, leaf);
}
