/*
 * Turns command payloads into checked CommandRequest values and builds the JSON replies, results
 * and progress, that go back, along with the name lookups both ways. parseCommandRequest is the
 * entry point. It caps the size and tries the payload as a JSON object through readRequestObject;
 * failing that, it falls back to a button's fixed text or to raw settings-file text. For an
 * object, it takes the id, refuses unknown keys, then hands each command to its own take helper.
 * Every refusal fills a reason and returns false.
 */
#include "mqtt/commandprotocol.h"

#include "core/printabletext.h"
#include "settings/settingschanges.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// statusName indexes this table by the CommandStatus value, and CommandResult::fromJson maps back
// from it by position, so its order must match the enum's.
const char* const StatusNames[] = {"ok", "refused", "busy", "error"};

// The keys each command's JSON may hold; anything else is a typing error refused whole.
QStringList knownKeys(ControllerCommand command)
{
    // id is allowed for every command.
    QStringList keys{QStringLiteral("id")};
    switch (command) {
    case ControllerCommand::Clock:
        keys << QStringLiteral("time") << QStringLiteral("date");
        break;
    case ControllerCommand::Read:
        break;
    case ControllerCommand::Send:
        keys << QStringLiteral("settings");
        break;
    case ControllerCommand::Reset:
        keys << QStringLiteral("confirm");
        break;
    case ControllerCommand::Set:
        keys << QStringLiteral("changes");
        break;
    }
    return keys;
}

// Only readRequestObject calls this, to name a value that is not an object in its refusal.
QString jsonKind(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("an object");
}

// A missing id is accepted and leaves request->id as the reset left it. Any number is taken, a
// text only up to MaxRequestIdChars, and anything else, such as true or an object, is refused.
bool takeId(const QJsonObject& object, CommandRequest* request, QString* reason)
{
    if (!object.contains(QStringLiteral("id")))
        return true;
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (id.isString() && id.toString().size() <= MaxRequestIdChars) {
        request->id = id;
        return true;
    }
    if (id.isDouble()) {
        request->id = id;
        return true;
    }
    *reason =
        QStringLiteral("\"id\" must be a number or a text of at most %1 characters").arg(MaxRequestIdChars);
    return false;
}

// With neither time nor date, the request keeps an empty clockEntry. A time such as 07:05:09 must
// be a text of exactly that form, in range and not midnight, and becomes 070509 in clockEntry. A
// date is taken only with a time, and must both match YYYY-MM-DD and be a real day, so 2026-02-30
// is refused.
bool takeClock(const QJsonObject& object, CommandRequest* request, QString* reason)
{
    const QJsonValue time = object.value(QStringLiteral("time"));
    const QJsonValue date = object.value(QStringLiteral("date"));
    if (time.isUndefined()) {
        if (!date.isUndefined()) {
            *reason = QStringLiteral("\"date\" goes with \"time\"");
            return false;
        }
        return true;
    }
    // The whole text: "$" would also match before a final line feed.
    static const QRegularExpression clockPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2}):([0-9]{2}):([0-9]{2})")));
    const QRegularExpressionMatch m = clockPattern.match(time.toString());
    // time.toString() gives an empty text for a non-string, which fails the match, so a number or
    // null is refused here too.
    if (!time.isString() || !m.hasMatch()) {
        *reason = QStringLiteral("\"time\" must be HH:MM:SS");
        return false;
    }
    const int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    const int seconds = m.captured(3).toInt();
    // The manual clock's rule: hours under 24, minutes and seconds under 60.
    if (hours >= 24 || minutes >= 60 || seconds >= 60) {
        *reason = QStringLiteral("time %1: the hour must be under 24, minutes and seconds under 60")
                      .arg(time.toString());
        return false;
    }
    // The manual clock sends nothing for midnight: it would be set to nothing.
    if (hours == 0 && minutes == 0 && seconds == 0) {
        *reason =
            QStringLiteral("time 00:00:00 cannot be set by hand; leave \"time\" out for the host's clock");
        return false;
    }
    request->clockEntry = m.captured(1) + m.captured(2) + m.captured(3);
    if (!date.isUndefined()) {
        // The date's own reader also takes a signed year ("-2026-12-15").
        static const QRegularExpression datePattern(
            QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
        // When the pattern fails, clockDate stays invalid because parseCommandRequest reset the
        // request, so the one test below catches both a bad form and a day that does not exist.
        if (date.isString() && datePattern.match(date.toString()).hasMatch())
            request->clockDate = QDate::fromString(date.toString(), QStringLiteral("yyyy-MM-dd"));
        if (!request->clockDate.isValid()) {
            *reason = QStringLiteral("\"date\" must be YYYY-MM-DD");
            return false;
        }
    }
    return true;
}

// Each character must fit in one byte because the text is stored through toLatin1. For example, é
// (U+00E9) passes, while € (U+20AC) is refused rather than turned into a question mark.
bool takeSettings(const QString& text, CommandRequest* request, QString* reason)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff) {
            *reason = QStringLiteral("the settings hold a character a settings file cannot");
            return false;
        }
    }
    request->settings = text.toLatin1();
    return true;
}

const QString SetNeeds = QStringLiteral("a set needs {\"changes\": {NAME: VALUE, ...}}");

// Judged whole here, so that a refusal comes before anything goes on the line; what the
// rules make of the changes is judged once the controller's settings are read.
bool takeChanges(const QJsonObject& object, CommandRequest* request, QString* reason)
{
    const QJsonValue changes = object.value(QStringLiteral("changes"));
    if (!changes.isObject()) {
        *reason = SetNeeds;
        return false;
    }
    QList<SettingChanges::Change> read;
    QStringList reasons;
    // The parsed list serves only to judge the changes; the request keeps the raw object. Several
    // faults are joined into one reason, separated by semicolons.
    if (!SettingChanges::read(changes.toObject(), &read, &reasons)) {
        *reason = reasons.join(QStringLiteral("; "));
        return false;
    }
    request->changes = changes.toObject();
    return true;
}

} // namespace

// Looks the command up in CommandNames; a command with no entry gives an empty text.
QString commandName(ControllerCommand command)
{
    for (const CommandName& entry : CommandNames) {
        if (entry.command == command)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// The reverse lookup, exact and case-sensitive.
std::optional<ControllerCommand> commandNamed(QStringView name)
{
    for (const CommandName& entry : CommandNames) {
        if (name == QLatin1String(entry.name))
            return entry.command;
    }
    return std::nullopt;
}

// Reads a comma-separated list such as "read, clock", trimming spaces around each name. allowed is
// cleared first, so after a refusal it keeps the names accepted before the bad one. An empty part,
// as after a trailing comma, is looked up like any other name.
bool AllowedCommands::parse(const QString& text, AllowedCommands* allowed, QString* error)
{
    *allowed = {};
    for (const QString& part : text.split(u',')) {
        const QString name = part.trimmed();
        const std::optional<ControllerCommand> command = commandNamed(name);
        if (!command) {
            QStringList known;
            for (const CommandName& entry : CommandNames)
                known << QString::fromLatin1(entry.name);
            *error = QStringLiteral("unknown command \"%1\"; the commands are %2")
                         .arg(printableText(name), known.join(QStringLiteral(", ")));
            return false;
        }
        allowed->allow(*command);
    }
    return true;
}

// Returns true with the object, or false. On false, reason is set when the payload was meant as
// JSON and failed: empty, marked, a JSON value other than an object, or a broken object or array.
// It is left empty when the payload does not look like JSON at all, which parseCommandRequest
// takes as leave to try its other forms.
bool readRequestObject(const QByteArray& payload, QJsonObject* object, QString* reason)
{
    reason->clear();
    if (payload.isEmpty()) {
        *reason = QStringLiteral("the payload is empty");
        return false;
    }
    // JSON's own reader skips a UTF-8 mark; the text around it would not.
    for (const char* mark : {"\xef\xbb\xbf", "\xfe\xff", "\xff\xfe"}) {
        if (payload.startsWith(mark)) {
            *reason = QStringLiteral("the payload begins with a byte order mark; send UTF-8 without one");
            return false;
        }
    }
    // Wrapped, so that a number, a text or null reads as JSON too: JSON's own reader takes
    // only an object or an array.
    QJsonParseError error{};
    // A payload of 5 becomes [5], a one-element array holding a number, and is refused as a
    // number. A payload such as 1,2 makes two elements, starts with neither brace nor bracket, and
    // ends as not JSON, with no reason.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + payload + ']', &error);
    if (wrapped.isArray() && wrapped.array().size() == 1) {
        const QJsonValue value = wrapped.array().first();
        if (value.isObject()) {
            *object = value.toObject();
            return true;
        }
        *reason = QStringLiteral("the payload is JSON but not an object: %1").arg(jsonKind(value));
        return false;
    }
    // Text that means to be JSON, by its first character, and is not.
    const QByteArray trimmed = payload.trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        // The unwrapped parse gives an error text about the payload as sent, not about the added
        // brackets.
        QJsonDocument::fromJson(payload, &error);
        *reason = QStringLiteral("the payload is not a JSON object: %1").arg(error.errorString());
    }
    return false;
}

// Resets the request first, so any field a helper does not set keeps its default. Each check below
// refuses with a reason and stops, in this order: size, digit-led send, JSON form, id, unknown
// keys, then the command's own fields.
bool parseCommandRequest(ControllerCommand command, const QByteArray& payload, CommandRequest* request,
                         QString* reason)
{
    *request = {};
    request->command = command;
    if (payload.size() > MaxCommandPayload) {
        *reason = QStringLiteral("the payload is larger than %1 bytes").arg(MaxCommandPayload);
        return false;
    }
    // A settings file begins with a digit; one of a single line would read as a JSON number,
    // and is better refused by the send's own check.
    if (command == ControllerCommand::Send && !payload.isEmpty() && payload.front() >= '0' &&
        payload.front() <= '9') {
        request->settings = payload;
        return true;
    }
    QJsonObject object;
    if (!readRequestObject(payload, &object, reason)) {
        // A set reason means the payload tried to be JSON and failed; an empty one means it is
        // some other text.
        if (!reason->isEmpty())
            return false;
        // Not JSON at all: a button's fixed payload, or a settings file's text.
        switch (command) {
        case ControllerCommand::Clock:
        case ControllerCommand::Read:
            // Clock and read also take the plain ButtonPayload, which leaves the request as reset.
            if (payload == ButtonPayload)
                return true;
            *reason = QStringLiteral("the payload is neither %1 nor a JSON object").arg(ButtonPayload);
            return false;
        case ControllerCommand::Send:
            // Any other non-JSON text is taken as a settings file and left to the send's own
            // checks.
            request->settings = payload;
            return true;
        case ControllerCommand::Reset:
            *reason = QStringLiteral("a reset needs {\"confirm\": \"default\"}");
            return false;
        case ControllerCommand::Set:
            *reason = SetNeeds;
            return false;
        }
    }
    if (!takeId(object, request, reason))
        return false;
    const QStringList keys = knownKeys(command);
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The key is cut to 64 characters and made printable before it goes into the reason.
        if (!keys.contains(it.key())) {
            *reason = QStringLiteral("\"%1\" means nothing to %2")
                          .arg(printableText(it.key().left(64)), commandName(command));
            return false;
        }
    }
    switch (command) {
    case ControllerCommand::Clock:
        return takeClock(object, request, reason);
    case ControllerCommand::Read:
        return true;
    case ControllerCommand::Send: {
        const QJsonValue settings = object.value(QStringLiteral("settings"));
        if (!settings.isString()) {
            *reason = QStringLiteral("a send needs \"settings\": the settings file's text");
            return false;
        }
        return takeSettings(settings.toString(), request, reason);
    }
    case ControllerCommand::Reset:
        // Only the exact text "default" confirms; true or "Default" do not.
        request->confirmed = object.value(QStringLiteral("confirm")) == QJsonValue(QStringLiteral("default"));
        if (!request->confirmed) {
            *reason = QStringLiteral("a reset needs {\"confirm\": \"default\"}");
            return false;
        }
        return true;
    case ControllerCommand::Set:
        return takeChanges(object, request, reason);
    }
    return false;
}

// status must be one of the values the StatusNames table names, since it is used as an index into
// it.
QString statusName(CommandStatus status)
{
    return QString::fromLatin1(StatusNames[int(status)]);
}

// Gives " (id 7)" for a number or a printable text, and nothing for any other id, ready to append
// to a line.
QString describedId(const QJsonValue& id)
{
    if (id.isString())
        return QStringLiteral(" (id %1)").arg(printableText(id.toString()));
    if (id.isDouble())
        return QStringLiteral(" (id %1)").arg(id.toDouble());
    return QString();
}

QByteArray settingsFileText(const SettingsImage& image)
{
    QByteArray text;
    text.reserve(qsizetype(SettingsFile::LineCount) * 6);
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        text += image.slot(i).toLatin1() + "\r\n";
    return text;
}

// Busy gives 1, like Refused; only Error gives 2.
int exitCodeOf(CommandStatus status)
{
    switch (status) {
    case CommandStatus::Ok:
        return 0;
    case CommandStatus::Refused:
    case CommandStatus::Busy:
        return 1;
    case CommandStatus::Error:
        break;
    }
    return 2;
}

QByteArray CommandResult::toJson() const
{
    // The time is moved to a fixed offset equal to its own, so the ISO text carries that offset.
    QJsonObject object{
        {QStringLiteral("command"), commandName(command)},
        {QStringLiteral("result"), statusName(status)},
        {QStringLiteral("time"), time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate)},
    };
    if (!id.isUndefined())
        object.insert(QStringLiteral("id"), id);
    // A reason appears only for a status other than ok, and allowed:false only when notAllowed is
    // set.
    if (status != CommandStatus::Ok)
        object.insert(QStringLiteral("reason"), reason);
    if (!settings.isEmpty())
        object.insert(QStringLiteral("settings"), QString::fromLatin1(settings));
    if (!trigger.isEmpty())
        object.insert(QStringLiteral("trigger"), trigger);
    if (notAllowed)
        object.insert(QStringLiteral("allowed"), false);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Starts from a reset result and fails when the command or result name is unknown. Text that is
// not a JSON object reads as an empty object and fails the same way. The other fields are optional
// and keep empty defaults when missing; notAllowed holds only for a refusal that carries allowed
// set to false.
bool CommandResult::fromJson(const QByteArray& json, CommandResult* result)
{
    *result = {};
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const std::optional<ControllerCommand> command =
        commandNamed(object.value(QStringLiteral("command")).toString());
    if (!command)
        return false;
    result->command = *command;
    const QString status = object.value(QStringLiteral("result")).toString();
    bool known = false;
    for (int i = 0; i < int(std::size(StatusNames)); ++i) {
        if (status == QLatin1String(StatusNames[i])) {
            result->status = CommandStatus(i);
            known = true;
        }
    }
    if (!known)
        return false;
    result->id = object.value(QStringLiteral("id"));
    result->reason = object.value(QStringLiteral("reason")).toString();
    result->time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODate);
    result->settings = object.value(QStringLiteral("settings")).toString().toLatin1();
    result->trigger = object.value(QStringLiteral("trigger")).toString();
    result->notAllowed = result->status == CommandStatus::Refused &&
                         object.value(QStringLiteral("allowed")) == QJsonValue(false);
    return true;
}

QByteArray CommandProgress::toJson() const
{
    QJsonObject object{
        {QStringLiteral("command"), commandName(command)},
        {QStringLiteral("done"), done},
        {QStringLiteral("total"), total},
    };
    if (!id.isUndefined())
        object.insert(QStringLiteral("id"), id);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool CommandProgress::fromJson(const QByteArray& json, CommandProgress* progress)
{
    *progress = {};
    // The size is checked first, so an oversized text is never parsed.
    if (json.size() > MaxProgressBytes)
        return false;
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const std::optional<ControllerCommand> command =
        commandNamed(object.value(QStringLiteral("command")).toString());
    const QJsonValue done = object.value(QStringLiteral("done"));
    const QJsonValue total = object.value(QStringLiteral("total"));
    // Whole numbers only: 40.5 or 1e300 are no count of anything.
    const auto count = [](const QJsonValue& value) {
        const double d = value.toDouble(-1);
        return value.isDouble() && d >= 0 && d <= MaxProgressTotal && d == double(int(d)) ? int(d) : -1;
    };
    const int doneCount = count(done);
    const int totalCount = count(total);
    if (!command || doneCount < 0 || totalCount <= 0 || doneCount > totalCount)
        return false;
    progress->command = *command;
    progress->id = object.value(QStringLiteral("id"));
    progress->done = doneCount;
    progress->total = totalCount;
    return true;
}

// Builds lines such as "command NAME (id 7): refused, REASON". An automatic trigger replaces the
// command part, and the reason is made printable and shown only for a status other than ok.
QString CommandResult::describe() const
{
    QString line = QStringLiteral("command %1").arg(commandName(command));
    if (trigger == u"auto")
        line = QStringLiteral("automatic clock sync");
    line += describedId(id);
    line += QStringLiteral(": ") + statusName(status);
    if (status != CommandStatus::Ok)
        line += QStringLiteral(", ") + printableText(reason);
    return line;
}
