/*
 * Carries the history command from end to end. A request is parsed from JSON or written as JSON,
 * and it is answered by reducing log samples to per-column temperature and pH points plus alarm
 * periods. The result is written as compact JSON, or read back and checked field by field. Both
 * answerHistory overloads halve the column count until the result fits MaxHistoryResultBytes: one
 * works from samples already in memory, the other streams a log folder. HistoryService queues
 * requests and runs one folder read at a time on a QThread, emitting answered on its own thread
 * before starting the next. Inside point and alarm arrays, times travel as offsets from "from".
 */
#include "status/historycommand.h"

#include "core/printabletext.h"
#include "mqtt/mqttclient.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Times of a result lie within this many msecs of the epoch (some 30,000 years), so that no
// sum of them overflows.
constexpr qint64 FarthestTime = 1'000'000'000'000'000LL;

// Written in UTC with milliseconds, so timeOf() reads the text back to the same msecs.
QString isoTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Only a string that parses as an ISO 8601 time gives a value; numbers, null and malformed text
// give nothing, which callers turn into a refusal or a failed parse.
std::optional<qint64> timeOf(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

// A value as the shortest text that reads back as the same float, so that a window gets
// the very value the log held and the result stays short.
QJsonValue valueJson(float value)
{
    char text[32];
    // One byte is held back for the terminator written at `end`; to_chars gives the shortest
    // digits that read back as the same float.
    const auto [end, error] = std::to_chars(text, text + sizeof text - 1, value);
    if (error == std::errc()) {
        *end = '\0';
        // For example, 21.3f becomes "21.3"; as a double that rounds back to 21.3f, so the JSON
        // holds 21.3 rather than the float's full double expansion.
        const double shortest = std::strtod(text, nullptr);
        if (float(shortest) == value)
            return shortest;
    }
    // When to_chars fails or the check misses, the exact widened value is used instead.
    return double(value);
}

// Times as steps from `from` and from each other, which stay short at any range.
QJsonObject pointsJson(const QList<QPointF>& points, qint64 from)
{
    QJsonArray times;
    QJsonArray values;
    qint64 previous = from;
    for (const QPointF& point : points) {
        // x is cut to whole msecs before the step is taken.
        const qint64 at = qint64(point.x());
        // The first step may be negative when a point lies before `from`; from 1000 with points at
        // 900, 1500 and 1600, the steps are -100, 600 and 100.
        times.append(at - previous);
        previous = at;
        values.append(valueJson(float(point.y())));
    }
    return {{QStringLiteral("t"), times}, {QStringLiteral("v"), values}};
}

// Inverse of pointsJson(): each entry appends the running sum of the steps as x; on false, points
// may already hold the entries before the bad one.
bool readPoints(const QJsonValue& json, qint64 from, int intervals, QList<QPointF>* points)
{
    const QJsonArray times = json.toObject().value(QStringLiteral("t")).toArray();
    const QJsonArray values = json.toObject().value(QStringLiteral("v")).toArray();
    // reduce() gives at most two points a column and one beyond each edge.
    if (!json.isObject() || times.size() != values.size() || times.size() > 2 * qsizetype(intervals) + 2)
        return false;
    qint64 at = from;
    for (qsizetype i = 0; i < times.size(); ++i) {
        // The qint64 minimum marks a missing or non-integer step, which the check below rejects.
        const qint64 step = times.at(i).toInteger(std::numeric_limits<qint64>::min());
        const double value = values.at(i).toDouble(std::nan(""));
        // The points run in time order; the first may lie before `from`.
        if (step == std::numeric_limits<qint64>::min() || (i > 0 && step < 0) ||
            std::abs(step) > FarthestTime || std::abs(at + step) > FarthestTime || !values.at(i).isDouble() ||
            !std::isfinite(value) || std::abs(value) > double(std::numeric_limits<float>::max()))
            return false;
        at += step;
        // The value is narrowed to float, the same precision valueJson() wrote.
        points->append(QPointF(double(at), double(float(value))));
    }
    return true;
}

} // namespace

// "points" is always written; "from", "to" and "id" only when set.
QByteArray HistoryRequest::toJson() const
{
    QJsonObject object{{QStringLiteral("points"), intervals}};
    if (from)
        object.insert(QStringLiteral("from"), isoTime(*from));
    if (to)
        object.insert(QStringLiteral("to"), isoTime(*to));
    if (!id.isUndefined())
        object.insert(QStringLiteral("id"), id);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The request is reset first, so a failure leaves defaults apart from any id read. Checks run in
// order: size, object, id, unknown keys, times, time order, points; the first failure sets
// `reason`.
bool parseHistoryRequest(const QByteArray& payload, HistoryRequest* request, QString* reason)
{
    *request = {};
    if (payload.size() > MaxHistoryRequestBytes) {
        *reason = QStringLiteral("the payload is larger than %1 bytes").arg(MaxHistoryRequestBytes);
        return false;
    }
    QJsonObject object;
    if (!readRequestObject(payload, &object, reason)) {
        // readRequestObject() may fail without a reason; a generic example is given then.
        if (reason->isEmpty())
            *reason = QStringLiteral("a history needs a JSON object such as {\"from\": "
                                     "\"2026-12-13T09:00:00+01:00\", \"points\": 1000}");
        return false;
    }
    // The id is read before any other check, so that a refusal for a later reason can still echo
    // it.
    if (object.contains(QStringLiteral("id"))) {
        const QJsonValue id = object.value(QStringLiteral("id"));
        // Accepts any JSON number, or a string of at most MaxRequestIdChars; booleans, null,
        // arrays and objects are refused.
        if (!(id.isString() && id.toString().size() <= MaxRequestIdChars) && !id.isDouble()) {
            *reason = QStringLiteral("\"id\" must be a number or a text of at most %1 characters")
                          .arg(MaxRequestIdChars);
            return false;
        }
        request->id = id;
    }
    static const QStringList keys{QStringLiteral("id"), QStringLiteral("from"), QStringLiteral("to"),
                                  QStringLiteral("points")};
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!keys.contains(it.key())) {
            *reason = QStringLiteral("\"%1\" means nothing to history").arg(printableText(it.key().left(64)));
            return false;
        }
    }
    // Both keys share this loop and write into the request's optionals through the paired
    // pointers.
    for (const auto& [key, time] :
         {std::pair{QStringLiteral("from"), &request->from}, std::pair{QStringLiteral("to"), &request->to}}) {
        if (!object.contains(key))
            continue;
        *time = timeOf(object.value(key));
        // Times beyond FarthestTime are refused, which keeps later sums and differences bounded.
        if (!*time || std::abs(**time) > FarthestTime) {
            *reason =
                QStringLiteral("\"%1\" must be an ISO 8601 time such as 2026-12-13T09:30:05+01:00").arg(key);
            return false;
        }
    }
    // Equal "from" and "to" are allowed.
    if (request->from && request->to && *request->from > *request->to) {
        *reason = QStringLiteral("\"from\" is later than \"to\"");
        return false;
    }
    if (object.contains(QStringLiteral("points"))) {
        // toInteger(0) gives 0 for anything that is not a whole number, such as 2.5 or "10", so
        // such a value falls below 1 and is refused.
        const qint64 points = object.value(QStringLiteral("points")).toInteger(0);
        if (points < 1 || points > MaxHistoryIntervals) {
            *reason =
                QStringLiteral("\"points\" must be a whole number from 1 to %1").arg(MaxHistoryIntervals);
            return false;
        }
        request->intervals = int(points);
    }
    return true;
}

bool HistorySummary::operator==(const HistorySummary& other) const
{
    // Alarm periods compare by start and end only; every other member compares with its own ==.
    const auto samePeriods = [](const std::vector<SeriesReduction::Period>& a,
                                const std::vector<SeriesReduction::Period>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const auto& x, const auto& y) { return x.start == y.start && x.end == y.end; });
    };
    return from == other.from && to == other.to && intervals == other.intervals &&
           temperature == other.temperature && ph == other.ph && samePeriods(alarms, other.alarms) &&
           rows == other.rows && skipped == other.skipped && skippedCount == other.skippedCount;
}

HistorySummary summarizeHistory(const HistoryReading& reading, qint64 from, qint64 to, int intervals)
{
    HistorySummary summary;
    summary.from = from;
    summary.to = to;
    // Intervals below 1 count as 1, which also keeps the column division below from dividing by
    // zero.
    summary.intervals = std::max(intervals, 1);
    const std::vector<HistorySample>& samples = reading.samples;
    summary.temperature =
        SeriesReduction::reduce(samples, SeriesReduction::Value::Temperature, from, to, summary.intervals);
    summary.ph = SeriesReduction::reduce(samples, SeriesReduction::Value::Ph, from, to, summary.intervals);
    std::vector<SeriesReduction::Period> periods = SeriesReduction::alarmPeriods(samples, from, to);
    // Periods are joined only when they outnumber the columns; otherwise they pass through as
    // alarmPeriods() gave them.
    if (periods.size() > size_t(summary.intervals)) {
        // For example, from 0 to 9999 at 10 columns gives a column of 1000; periods [0,100] and
        // [900,1200] join into [0,1200], while [2500,2600] starts 1300 later and stays apart.
        const qint64 column = std::max<qint64>(1, (to - from + 1) / summary.intervals);
        std::vector<SeriesReduction::Period> joined;
        for (const SeriesReduction::Period& period : periods) {
            if (!joined.empty() && period.start - joined.back().end < column)
                joined.back().end = std::max(joined.back().end, period.end);
            else
                joined.push_back(period);
        }
        periods = std::move(joined);
    }
    summary.alarms = std::move(periods);
    // The binary searches require samples in ascending msecs order.
    const auto first = std::lower_bound(samples.begin(), samples.end(), from,
                                        [](const HistorySample& s, qint64 t) { return s.msecs < t; });
    const auto last = std::upper_bound(first, samples.end(), to,
                                       [](qint64 t, const HistorySample& s) { return t < s.msecs; });
    // Counts the samples with from ≤ msecs ≤ to, both ends included.
    summary.rows = last - first;
    // Names are kept for the first MaxSkippedNames files only; skippedCount covers all of them.
    for (const QString& name : reading.skipped.mid(0, MaxSkippedNames))
        summary.skipped << shownFileName(name);
    summary.skippedCount = reading.skipped.size();
    return summary;
}

QString shownFileName(const QString& name)
{
    QString shown = printableText(name);
    if (shown.size() <= MaxSkippedNameChars)
        return shown;
    // The start and the end tell logs apart: the date and the ".csv".
    const int head = MaxSkippedNameChars / 2;
    const int tail = MaxSkippedNameChars - head - 1;
    return shown.left(head) + u'\u2026' + shown.right(tail);
}

QByteArray HistoryResult::toJson() const
{
    // The time is converted to a fixed offset equal to its own, so the ISO text carries a numeric
    // offset.
    QJsonObject object{
        {QStringLiteral("command"), QString::fromLatin1(HistoryCommandName)},
        {QStringLiteral("result"), statusName(status)},
        {QStringLiteral("time"), time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate)},
    };
    if (!id.isUndefined())
        object.insert(QStringLiteral("id"), id);
    // A result that is not Ok carries only command, result, time, any id, and reason.
    if (status != CommandStatus::Ok) {
        object.insert(QStringLiteral("reason"), reason);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    const HistorySummary& s = summary;
    object.insert(QStringLiteral("from"), isoTime(s.from));
    object.insert(QStringLiteral("to"), isoTime(s.to));
    object.insert(QStringLiteral("points"), s.intervals);
    object.insert(QStringLiteral("rows"), s.rows);
    object.insert(QStringLiteral("temperature"), pointsJson(s.temperature, s.from));
    object.insert(QStringLiteral("ph"), pointsJson(s.ph, s.from));
    QJsonArray alarms;
    for (const SeriesReduction::Period& period : s.alarms)
        alarms.append(QJsonArray{period.start - s.from, period.end - s.from});
    object.insert(QStringLiteral("alarms"), alarms);
    object.insert(QStringLiteral("skipped"), QJsonArray::fromStringList(s.skipped));
    object.insert(QStringLiteral("skipped_count"), s.skippedCount);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool HistoryResult::fromJson(const QByteArray& json, HistoryResult* result)
{
    *result = {};
    if (json.size() > MaxHistoryResultBytes)
        return false;
    // Invalid JSON or a non-object gives an empty object, which fails the command check below.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    if (object.value(QStringLiteral("command")).toString() != QLatin1String(HistoryCommandName))
        return false;
    const QString status = object.value(QStringLiteral("result")).toString();
    bool known = false;
    // The status text must match one of the four names statusName() gives; anything else fails.
    for (const CommandStatus candidate :
         {CommandStatus::Ok, CommandStatus::Refused, CommandStatus::Busy, CommandStatus::Error}) {
        if (status == statusName(candidate)) {
            result->status = candidate;
            known = true;
        }
    }
    if (!known)
        return false;
    result->id = object.value(QStringLiteral("id"));
    // The time is taken unchecked; an absent or unreadable time leaves an invalid QDateTime.
    result->time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODate);
    if (result->status != CommandStatus::Ok) {
        result->reason = object.value(QStringLiteral("reason")).toString();
        return true;
    }
    HistorySummary& s = result->summary;
    const std::optional<qint64> from = timeOf(object.value(QStringLiteral("from")));
    const std::optional<qint64> to = timeOf(object.value(QStringLiteral("to")));
    const qint64 intervals = object.value(QStringLiteral("points")).toInteger(0);
    // The same bounds as a request's: times within FarthestTime in order, and 1 to
    // MaxHistoryIntervals columns.
    if (!from || !to || *from > *to || std::abs(*from) > FarthestTime || std::abs(*to) > FarthestTime ||
        intervals < 1 || intervals > MaxHistoryIntervals)
        return false;
    s.from = *from;
    s.to = *to;
    s.intervals = int(intervals);
    // A default of -1 makes a missing or non-integer count fail the check below.
    s.rows = object.value(QStringLiteral("rows")).toInteger(-1);
    s.skippedCount = object.value(QStringLiteral("skipped_count")).toInteger(-1);
    if (s.rows < 0 || s.skippedCount < 0)
        return false;
    if (!readPoints(object.value(QStringLiteral("temperature")), s.from, s.intervals, &s.temperature) ||
        !readPoints(object.value(QStringLiteral("ph")), s.from, s.intervals, &s.ph))
        return false;
    const QJsonArray alarms = object.value(QStringLiteral("alarms")).toArray();
    if (!object.value(QStringLiteral("alarms")).isArray() || alarms.size() > qsizetype(s.intervals) + 1)
        return false;
    for (const auto& period : alarms) {
        const QJsonArray pair = period.toArray();
        const qint64 start = pair.at(0).toInteger(-1);
        const qint64 end = pair.at(1).toInteger(-1);
        // Offsets are measured from `from`. Each period may not start before the previous one
        // ended, and the first may not start before `from`.
        const qint64 previousEnd = s.alarms.empty() ? 0 : s.alarms.back().end - s.from;
        if (pair.size() != 2 || start < previousEnd || end < start || end > s.to - s.from)
            return false;
        s.alarms.push_back({s.from + start, s.from + end});
    }
    const QJsonArray skipped = object.value(QStringLiteral("skipped")).toArray();
    // More names than the count, or than MaxSkippedNames, fails.
    if (skipped.size() > MaxSkippedNames || skipped.size() > s.skippedCount)
        return false;
    for (const auto& name : skipped) {
        if (!name.isString())
            return false;
        s.skipped << name.toString();
    }
    return true;
}

// A single log line: the status and reason, or the row count, range and column count.
QString HistoryResult::describe() const
{
    QString line = QStringLiteral("history");
    line += describedId(id);
    line += QStringLiteral(": ") + statusName(status);
    if (status != CommandStatus::Ok)
        return line + QStringLiteral(", ") + printableText(reason);
    return line + QStringLiteral(", %1 rows from %2 to %3 in %4 columns")
                      .arg(summary.rows)
                      .arg(isoTime(summary.from), isoTime(summary.to))
                      .arg(summary.intervals);
}

HistoryResult answerHistory(const HistoryRequest& request, const HistoryReading& reading,
                            const QDateTime& now)
{
    HistoryResult result;
    result.id = request.id;
    result.time = now;
    // "to" defaults to `now`; "from" defaults to the first sample, capped at "to".
    const qint64 to = request.to.value_or(now.toMSecsSinceEpoch());
    // With no samples, "from" falls back to "to", giving an empty range.
    const qint64 first = reading.samples.empty() ? to : std::min(reading.samples.front().msecs, to);
    const qint64 from = request.from.value_or(first);
    // Only an explicit "from" can come out later than "to" here.
    if (from > to) {
        result.status = CommandStatus::Refused;
        result.reason = QStringLiteral("\"from\" is later than \"to\"");
        return result;
    }
    // Each pass rebuilds the whole summary and serialises it to measure it: 1000, 500, 250 and so
    // on down to 1. A single column is kept even if still too long.
    for (int intervals = request.intervals;; intervals /= 2) {
        result.summary = summarizeHistory(reading, from, to, intervals);
        if (intervals <= 1 || result.toJson().size() <= MaxHistoryResultBytes)
            break;
    }
    return result;
}

std::optional<HistoryResult> answerHistory(const HistoryRequest& request, const CsvHistory& reader,
                                           const QString& folder, const QDateTime& now,
                                           const std::function<bool()>& stop)
{
    HistoryResult result;
    result.id = request.id;
    result.time = now;
    const qint64 to = request.to.value_or(now.toMSecsSinceEpoch());
    // Without "from", the stream chooses the start itself, so only an explicit one is compared.
    if (request.from && *request.from > to) {
        result.status = CommandStatus::Refused;
        result.reason = QStringLiteral("\"from\" is later than \"to\"");
        return result;
    }
    // Halving reads again: rare, and holding the rows instead would cost what is saved.
    for (int intervals = request.intervals;; intervals /= 2) {
        // A fresh stream for each pass; the folder is read again at the halved width.
        SeriesReduction::Stream stream(request.from, to, intervals);
        QStringList skipped;
        // False from streamFolder means `stop` ended the read, so nothing is answered.
        if (!reader.streamFolder(
                folder, request.from, to,
                [&stream](const HistorySample& sample, quint64 order) { stream.add(sample, order); },
                &skipped, stop))
            return std::nullopt;
        stream.finish();
        HistorySummary& summary = result.summary;
        // Cleared so that nothing from a previous, wider pass is left in the result.
        summary = {};
        // The start the stream settled on is used, which covers a request without "from".
        summary.from = stream.from();
        summary.to = to;
        summary.intervals = std::max(intervals, 1);
        summary.temperature = stream.points(SeriesReduction::Value::Temperature);
        summary.ph = stream.points(SeriesReduction::Value::Ph);
        summary.alarms = stream.alarms();
        summary.rows = stream.rows();
        for (const QString& name : skipped.mid(0, MaxSkippedNames))
            summary.skipped << shownFileName(name);
        summary.skippedCount = skipped.size();
        if (intervals <= 1 || result.toJson().size() <= MaxHistoryResultBytes)
            break;
    }
    return result;
}

// One queued job. `result` is filled on the worker thread and read on this object's thread only
// after the thread has finished.
struct HistoryService::Waiting
{
    HistoryRequest request;
    MqttResponseInfo response;
    QDateTime now;
    HistoryResult result;
};

HistoryService::HistoryService(const QString& folder, const QLocale& locale, QObject* parent)
    : QObject(parent), m_folder(folder), m_locale(locale)
{
}

HistoryService::~HistoryService()
{
    // The queue is dropped first. m_cancel makes the reader's stop callback return true, and
    // wait() blocks until the thread ends before it is deleted.
    m_waiting.clear();
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool HistoryService::ask(const HistoryRequest& request, const MqttResponseInfo& response,
                         const QDateTime& now)
{
    // The running job stays in m_waiting until its finished handler removes it, so it counts
    // toward MaxWaiting.
    if (m_waiting.size() >= MaxWaiting)
        return false;
    auto waiting = std::make_shared<Waiting>();
    waiting->request = request;
    waiting->response = response;
    waiting->now = now;
    m_waiting.append(waiting);
    // While a thread runs, the finished handler starts the next job instead.
    if (!m_thread)
        startNext();
    return true;
}

void HistoryService::startNext()
{
    if (m_waiting.isEmpty())
        return;
    // The job stays at the front of the queue until the finished handler removes it.
    const std::shared_ptr<Waiting> job = m_waiting.first();
    m_cancel = false;
    // Copied into the lambda, so the worker touches no member but m_cancel.
    const QString folder = m_folder;
    const QLocale locale = m_locale;
    const int limit = m_readLimit;
    m_thread = QThread::create([this, job, folder, locale, limit] {
        // The deadline starts when the thread body runs, not when the request was queued.
        QDeadlineTimer deadline(limit);
        const auto stop = [&] { return m_cancel.load() || deadline.hasExpired(); };
        std::optional<HistoryResult> answer =
            answerHistory(job->request, CsvHistory(locale), folder, job->now, stop);
        if (answer) {
            job->result = std::move(*answer);
            return;
        }
        job->result.id = job->request.id;
        job->result.status = CommandStatus::Error;
        // The limit is in msecs and shown in whole seconds, so 20000 gives 20.
        job->result.reason = QStringLiteral("the logs took longer than %1 s to read").arg(limit / 1000);
        job->result.time = job->now;
    });
    // The context is `this`, so the handler runs on this object's thread. It deletes the thread,
    // removes the job, emits the answer, then starts the next job.
    connect(m_thread, &QThread::finished, this, [this, job] {
        m_thread->wait();
        // m_thread is nulled before startNext(), so isReading() is false and a new thread can be
        // assigned.
        delete std::exchange(m_thread, nullptr);
        m_waiting.removeOne(job);
        Q_EMIT answered(job->result, job->response);
        startNext();
    });
    m_thread->start();
}
