#pragma once

#include "mqtt/commandprotocol.h"

#include <QString>
#include <QStringView>
#include <optional>

// A controller's name in topics: letters, digits, "_" and "-", at most 64.
bool isValidControllerName(const QString& name);

// The two roots every topic hangs from: the service's own tree (BASE/NAME/...) and Home
// Assistant's discovery (PREFIX/COMPONENT/kelvor_NAME/KEY/config, PREFIX/status).
struct TopicRoots
{
    QString base = QLatin1String(DefaultBase);
    QString discoveryPrefix = QLatin1String(DefaultDiscoveryPrefix);

    static constexpr char DefaultBase[] = "kelvor";
    static constexpr char DefaultDiscoveryPrefix[] = "homeassistant";
    static constexpr qsizetype MaxChars = 128;

    // Empty when `root` can head topics: not empty, at most MaxChars, no wildcard (+ #),
    // no empty level, no control character, not starting with "$" (the broker's own); else
    // why not, one English line.
    static QString problem(const QString& root);
    bool operator==(const TopicRoots&) const = default;
};

// Every topic of one controller's service, built in one place.
class Topics
{
public:
    explicit Topics(const QString& name, const TopicRoots& roots = {});

    const QString& name() const { return m_name; }
    const TopicRoots& roots() const { return m_roots; }

    // BASE/NAME: the service's own tree.
    QString root() const { return m_roots.base + u'/' + m_name; }
    QString state() const { return leaf(u"state"); }
    QString availability() const { return leaf(u"availability"); }
    QString result() const { return leaf(u"result"); }
    QString progress() const { return leaf(u"progress"); }
    // Retained: the settings the controller holds, by their stable names.
    QString settings() const { return leaf(u"settings"); }
    // Under the result topic: where a caller's own answers may go (an MQTT 5 response topic).
    QString resultBranch(const QString& token) const { return result() + u'/' + token; }
    bool isResultBranch(const QString& topic) const;
    QString command(const QString& command) const;
    QString command(ControllerCommand command) const { return this->command(commandName(command)); }
    // Every command topic, as one subscription.
    QString commandFilter() const { return command(QStringLiteral("+")); }
    // The command a topic names (its last level), or nothing when it is not one of ours.
    std::optional<QString> commandOf(const QString& topic) const;
    // Within the service's own tree.
    bool isOwn(const QString& topic) const { return topic.startsWith(root() + u'/'); }

    // PREFIX/status: Home Assistant's birth and last will.
    QString homeAssistantStatus() const { return m_roots.discoveryPrefix + QStringLiteral("/status"); }
    // PREFIX/COMPONENT/kelvor_NAME/KEY/config.
    QString discovery(const QString& component, const QString& key) const;
    bool isDiscovery(const QString& topic) const { return topic.startsWith(m_roots.discoveryPrefix + u'/'); }

    // BASE/+/availability: every service's availability under one base.
    static QString availabilityFilter(const QString& base);
    // The controller's name in BASE/NAME/availability; empty for any other topic.
    static QString nameOfAvailability(const QString& topic, const QString& base);

private:
    QString leaf(QStringView leaf) const { return root() + u'/' + leaf; }

    QString m_name;
    TopicRoots m_roots;
};
