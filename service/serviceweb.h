#pragma once

#include "core/clock.h"
#include "web/webserver.h"

#include <QObject>

#include <memory>

class HeadlessMonitor;
struct FrameDisplay;
struct HeadlessOptions;
class SettingsImage;

// The web page of the service: the server on --web, answered by the service's own state
// JSON, history command and command dispatch.
class ServiceWeb : public QObject, public WebBackend
{
    Q_OBJECT
public:
    ServiceWeb(HeadlessMonitor& monitor, const HeadlessOptions& options, const Clock& clock,
               QObject* parent = nullptr);
    ~ServiceWeb() override;

    // Reads the password, certificate and key and listens. False with `error` (one line).
    bool start(QString* error);
    quint16 port() const;
    WebServer* server() const { return m_server.get(); }

    QByteArray state() const override { return m_state; }
    QByteArray settings() const override { return m_settings; }
    QByteArray info() const override { return m_info; }
    // The controller's settings, newly read or sent: for /api/settings and the live pages.
    void settingsKnown(const SettingsImage& image);
    void request(const QString& name, const QByteArray& payload, Reply reply) override;

    // A certificate or key file is no larger than this.
    static constexpr qint64 MaxPemBytes = 64 * 1024;

Q_SIGNALS:
    void message(const QString& line);

private:
    QByteArray describe() const;
    void frame(const FrameDisplay& display);

    HeadlessMonitor& m_monitor;
    const HeadlessOptions& m_options;
    const Clock& m_clock;
    std::unique_ptr<WebServer> m_server;
    QByteArray m_state;
    QByteArray m_settings;
    QByteArray m_info;
};
