/*
 * Serves the service's web page by building a WebServer from the service options and feeding it
 * the same JSON the MQTT side publishes. start reads the optional password file, then the optional
 * certificate and key, fixes the info JSON once, creates the server and connects its messages and
 * each decoded frame before listening. Each frame rebuilds the state JSON, and settingsKnown
 * rebuilds the settings JSON; both keep the last bytes for state() and settings() and push them to
 * the server, so both expect start to have created it. Requests from the page go straight to the
 * headless monitor.
 */
#include "service/serviceweb.h"

#include "core/printabletext.h"
#include "core/regularfile.h"
#include "mqtt/mqttpassword.h"
#include "service/headless.h"
#include "service/mqttpublisher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool readPem(const QString& path, const QString& what, QByteArray* bytes, QString* error)
{
    // A file over MaxPemBytes (64 KiB) is refused, not cut short.
    const RegularFileRead read = readRegularFile(path, ServiceWeb::MaxPemBytes, Oversize::Refuse);
    if (!read.ok()) {
        *error =
            QStringLiteral("cannot read the %1 %2: %3").arg(what, printableText(path), read.error().text());
        return false;
    }
    *bytes = read.bytes;
    return true;
}

} // namespace

ServiceWeb::ServiceWeb(HeadlessMonitor& monitor, const HeadlessOptions& options, const Clock& clock,
                       QObject* parent)
    : QObject(parent), m_monitor(monitor), m_options(options), m_clock(clock)
{
}

ServiceWeb::~ServiceWeb() = default;

bool ServiceWeb::start(QString* error)
{
    WebOptions web;
    web.address = QHostAddress(m_options.webAddress);
    web.port = m_options.webPort;
    // An empty path means no login; describe reports "login" from the same test.
    if (!m_options.webPasswordFile.isEmpty()) {
        const PasswordFile file = readPasswordFile(m_options.webPasswordFile);
        if (!file.ok()) {
            *error = file.describe(m_options.webPasswordFile);
            return false;
        }
        web.password = file.password;
    }
    // TLS only when a certificate is named; the key path is then read as well.
    if (!m_options.webCertificate.isEmpty()) {
        QByteArray pem;
        if (!readPem(m_options.webCertificate, QStringLiteral("certificate"), &pem, error))
            return false;
        web.certificate = QSslCertificate(pem, QSsl::Pem);
        if (web.certificate.isNull()) {
            *error =
                QStringLiteral("%1 holds no PEM certificate").arg(printableText(m_options.webCertificate));
            return false;
        }
        // The certificate has been parsed already, so the same buffer is reused for the key bytes.
        if (!readPem(m_options.webKey, QStringLiteral("key"), &pem, error))
            return false;
        // The key's algorithm is not given, so RSA is tried first, then EC; the first key that
        // parses wins. No passphrase is passed, so an encrypted key stays null and ends in the
        // error below.
        for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
            web.key = QSslKey(pem, algorithm, QSsl::Pem);
            if (!web.key.isNull())
                break;
        }
        if (web.key.isNull()) {
            *error = QStringLiteral("%1 holds no unencrypted PEM key (RSA or EC)")
                         .arg(printableText(m_options.webKey));
            return false;
        }
    }
    // What the page is told of the service does not change while it runs.
    m_info = describe();
    m_server = std::make_unique<WebServer>(web, *this);
    connect(m_server.get(), &WebServer::message, this, &ServiceWeb::message);
    // Connected only here, so frame never runs before the server exists.
    connect(&m_monitor.session(), &MonitorSession::frameDecoded, this, &ServiceWeb::frame);
    return m_server->listen(error);
}

quint16 ServiceWeb::port() const
{
    // 0 before start has made the server.
    return m_server ? m_server->port() : 0;
}

void ServiceWeb::frame(const FrameDisplay& display)
{
    // The session's current state with this frame and the clock's time, the same encoder as the
    // MQTT state topic.
    m_state = MqttPublisher::stateJson(m_monitor.session().state(), display, m_clock.now());
    m_server->publishState(m_state);
}

void ServiceWeb::settingsKnown(const SettingsImage& image)
{
    // The same JSON the settings topic carries.
    const QByteArray json = MqttPublisher::settingsJson(image);
    // An image with a slot that is no number gives empty JSON; the last good settings are kept.
    if (json.isEmpty())
        return;
    m_settings = json;
    m_server->publishSettings(m_settings);
}

QByteArray ServiceWeb::describe() const
{
    QJsonArray commands;
    // Commands appear in CommandNames order, only those allowed.
    for (const CommandName& entry : CommandNames) {
        if (m_options.allowedCommands.allows(entry.command))
            commands.append(QLatin1String(entry.name));
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("name"), m_options.name},
                           {QStringLiteral("commands"), commands},
                           {QStringLiteral("login"), !m_options.webPasswordFile.isEmpty()},
                           // Written once, in the publisher: the page shows what Home Assistant does.
                           {QStringLiteral("outputs"), MqttPublisher::outputsJson()},
                           {QStringLiteral("setpoints"), MqttPublisher::setpointsJson()}})
        .toJson(QJsonDocument::Compact);
}

void ServiceWeb::request(const QString& name, const QByteArray& payload, Reply reply)
{
    // The reply is handed on; the monitor answers the page.
    m_monitor.takeRequest(name, payload, reply);
}
