#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

class SettingsImage;

// What the service does for the controller on command over MQTT, and the messages that ask
// and answer. No Qt beyond Core, no network: the service, kelvor-settings and the fuzzer
// share it.
enum class ControllerCommand
{
    Clock,
    Read,
    Send,
    Reset,
    Set, // settings changed by their stable names: read, changed, sent whole
};

struct CommandName
{
    ControllerCommand command;
    const char* name; // in topics, --commands and results
};

inline constexpr CommandName CommandNames[] = {
    {ControllerCommand::Clock, "clock"}, {ControllerCommand::Read, "read"}, {ControllerCommand::Send, "send"},
    {ControllerCommand::Reset, "reset"}, {ControllerCommand::Set, "set"},
};

QString commandName(ControllerCommand command);
std::optional<ControllerCommand> commandNamed(QStringView name);

// The commands a service carries out, as given to --commands: "clock,read".
class AllowedCommands
{
public:
    AllowedCommands() = default;
    AllowedCommands(std::initializer_list<ControllerCommand> commands)
    {
        for (const ControllerCommand command : commands)
            allow(command);
    }
    bool allows(ControllerCommand command) const { return m_bits & bit(command); }
    void allow(ControllerCommand command) { m_bits |= bit(command); }
    bool isEmpty() const { return m_bits == 0; }
    // Names separated by commas; false with `error` for an unknown or empty name.
    static bool parse(const QString& text, AllowedCommands* allowed, QString* error);
    bool operator==(const AllowedCommands&) const = default;

private:
    static unsigned bit(ControllerCommand command) { return 1u << unsigned(command); }
    unsigned m_bits = 0;
};

// One command as asked: a JSON object, or bare: a button's fixed payload for clock and read,
// a settings file's text for send.
struct CommandRequest
{
    ControllerCommand command = ControllerCommand::Clock;
    QJsonValue id{QJsonValue::Undefined}; // echoed in the result; undefined when none was given
    QString clockEntry;                   // clock by hand: HHMMSS, with `clockDate` for the weekday
    QDate clockDate;                      // invalid: the host's date
    QByteArray settings;                  // send: the settings file's text
    bool confirmed = false;               // reset: "confirm": "default"
    QJsonObject changes;                  // set: stable name to value, readable by SettingChanges::read
};

// The most a command's payload may take: a settings file of the configurator with room to
// spare, escaped as JSON.
inline constexpr qsizetype MaxCommandPayload = qsizetype(128) * 1024;
inline constexpr qsizetype MaxRequestIdChars = 256;

// What a Home Assistant button publishes: a bare clock or read.
inline constexpr char ButtonPayload[] = "PRESS";

// The payload as one JSON object, whole: no byte order mark before it, nothing after it.
// False with `reason` for an empty payload, a mark, JSON that is not an object, or text
// that begins as JSON does and is not; false with `reason` empty for other text.
bool readRequestObject(const QByteArray& payload, QJsonObject* object, QString* reason);

// Reads a command's payload. False with `reason` (one English line) when it cannot be
// carried out as asked; `request->id` is set whenever the payload gave one, so that a
// refusal still echoes it.
bool parseCommandRequest(ControllerCommand command, const QByteArray& payload, CommandRequest* request,
                         QString* reason);

enum class CommandStatus
{
    Ok,
    Refused, // not allowed, not valid, or nothing to do; nothing went out on the line
    Busy,    // another command holds the line; nothing went out
    Error,   // the line or the controller failed
};

struct CommandResult
{
    ControllerCommand command = ControllerCommand::Clock;
    QJsonValue id{QJsonValue::Undefined};
    CommandStatus status = CommandStatus::Ok;
    QString reason;          // when not Ok
    QDateTime time;          // when the command ended, host time
    QByteArray settings;     // read: the settings file's text
    QString trigger;         // "auto" for the service's own clock sync
    bool notAllowed = false; // refused because the service was not given the command (--commands)
    bool noAnswer = false;   // not in a message: no result came, the link to the service failed

    QByteArray toJson() const;
    // From a result message; false when it is not one.
    static bool fromJson(const QByteArray& json, CommandResult* result);
    // One line for standard error.
    QString describe() const;
};

// How far a running command has come, published by the service a few times a second at most:
// {"command":"read","id":"...","done":40,"total":100}.
struct CommandProgress
{
    ControllerCommand command = ControllerCommand::Clock;
    QJsonValue id{QJsonValue::Undefined};
    int done = 0;
    int total = 0;

    QByteArray toJson() const;
    // False for anything else: 0 <= done <= total, 0 < total <= MaxProgressTotal, a known
    // command, at most MaxProgressBytes.
    static bool fromJson(const QByteArray& json, CommandProgress* progress);
    static constexpr int MaxProgressTotal = 1000000;
    static constexpr qsizetype MaxProgressBytes = 1024;
};

QString statusName(CommandStatus status);
// " (id X)" for a request's id on a line of standard error, empty without one.
QString describedId(const QJsonValue& id);
// A settings file's whole text, as a send carries it and a read returns it: slots 1 to 2047,
// each ended by CR LF.
QByteArray settingsFileText(const SettingsImage& image);

// What kelvor-settings exits with for a result: 0 done, 1 refused or busy, 2 error.
int exitCodeOf(CommandStatus status);
