/*
 * Checks controller names and topic roots, and builds and takes apart the MQTT topics of one
 * service from its name and its two roots. The service's own topics are BASE/NAME followed by
 * further levels; discovery topics hang from the prefix instead. The parsers commandOf and
 * nameOfAvailability rebuild the same prefixes that the builders use, so a topic built here is
 * recognised here.
 */
#include "mqtt/topics.h"

#include <QRegularExpression>

bool isValidControllerName(const QString& name)
{
    // The whole name: "$" alone would also match before a final line feed.
    static const QRegularExpression valid(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
    // Example: "tank_2" matches, while "tank 2", "" and a 65-character name do not. Only ASCII
    // letters are allowed.
    return valid.match(name).hasMatch();
}

QString TopicRoots::problem(const QString& root)
{
    // The checks run in order and the first failure is returned. size counts UTF-16 units against
    // MaxChars, which is 128.
    if (root.isEmpty())
        return QStringLiteral("a topic root must not be empty");
    if (root.size() > MaxChars)
        return QStringLiteral("a topic root must be at most %1 characters").arg(MaxChars);
    if (root.contains(u'+') || root.contains(u'#'))
        return QStringLiteral("a topic root must not hold the wildcards + and #");
    // Splitting keeps empty parts, so "a//b", "/a" and "a/" each yield an empty level and are
    // refused.
    if (root.split(u'/').contains(QString()))
        return QStringLiteral("a topic root must not have an empty level (a leading, trailing or doubled /)");
    // Only the first character is tested, so "a/$b" passes.
    if (root.startsWith(u'$'))
        return QStringLiteral("a topic root must not start with $, which the broker keeps for itself");
    for (const QChar c : root) {
        // Code units below 0x20 and DEL (0x7f) count as control characters; any other Unicode
        // character is allowed.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("a topic root must not hold control characters");
    }
    return QString();
}

// The name and roots are stored without any check, so the topics built are only as valid as what
// the caller passes in.
Topics::Topics(const QString& name, const TopicRoots& roots) : m_name(name), m_roots(roots) {}

bool Topics::isResultBranch(const QString& topic) const
{
    // Only topics strictly below result count: "kelvor/tank2/result" itself does not, while
    // "kelvor/tank2/result/x" does.
    return topic.startsWith(result() + u'/');
}

QString Topics::command(const QString& command) const
{
    return root() + QStringLiteral("/command/") + command;
}

std::optional<QString> Topics::commandOf(const QString& topic) const
{
    // Example: "kelvor/tank2/command/clock" gives "clock". "kelvor/tank2/command/a/b" gives
    // nothing, as does a topic under another name. "kelvor/tank2/command/" gives an empty command.
    const QString prefix = root() + QStringLiteral("/command/");
    if (!topic.startsWith(prefix))
        return std::nullopt;
    const QString command = topic.mid(prefix.size());
    if (command.contains(u'/'))
        return std::nullopt;
    return command;
}

QString Topics::discovery(const QString& component, const QString& key) const
{
    // Example: prefix "homeassistant", component "sensor", name "tank2" and key "temperature" give
    // "homeassistant/sensor/kelvor_tank2/temperature/config".
    return QStringLiteral("%1/%2/kelvor_%3/%4/config").arg(m_roots.discoveryPrefix, component, m_name, key);
}

QString Topics::availabilityFilter(const QString& base)
{
    // + matches exactly one level, so this filter catches the availability of every NAME under
    // base and nothing deeper.
    return base + QStringLiteral("/+/availability");
}

QString Topics::nameOfAvailability(const QString& topic, const QString& base)
{
    const QString head = base + u'/';
    const QString tail = QStringLiteral("/availability");
    if (!topic.startsWith(head) || !topic.endsWith(tail))
        return QString();
    // With base "kelvor", the topic "kelvor/tank2/availability" is 25 long, so mid(7, 25 - 7 - 13)
    // is "tank2". A middle of several levels, such as "a/b", fails the name check and yields an
    // empty string.
    const QString name = topic.mid(head.size(), topic.size() - head.size() - tail.size());
    return isValidControllerName(name) ? name : QString();
}
