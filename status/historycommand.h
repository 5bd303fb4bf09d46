#pragma once

#include "mqtt/commandprotocol.h"
#include "status/csvhistory.h"
#include "status/seriesreduction.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "mqtt/mqttclient.h"

// The chart's history asked of the service that logs a controller: its log folder read as
// the chart reads a local one, reduced as the chart reduces it to the columns asked for,
// with the alarm periods. It only repeats what the state topic published already and never
// touches the line, so it needs no --commands and runs beside any other command.
inline constexpr char HistoryCommandName[] = "history";
// Columns a request may ask for: wider than most screens. Each gives at most two points of
// each value, so 2000 fit the result's limit at the usual lengths of times and values.
inline constexpr int MaxHistoryIntervals = 2000;
inline constexpr int DefaultHistoryIntervals = 1000;
// What a window takes of a result; an answer that would be longer gives fewer columns.
inline constexpr qsizetype MaxHistoryResultBytes = MaxCommandPayload;
inline constexpr qsizetype MaxHistoryRequestBytes = 4096;
// The files a result names as skipped; the rest are counted.
inline constexpr int MaxSkippedNames = 10;

struct HistoryRequest
{
    QJsonValue id{QJsonValue::Undefined};
    std::optional<qint64> from; // msecs since the epoch; none: from the first row
    std::optional<qint64> to;   // none: up to the service's present time
    int intervals = DefaultHistoryIntervals;

    // {"from": ISO time, "to": ISO time, "points": N, "id": ...}, each optional.
    QByteArray toJson() const;
};

// Reads a request's payload: a JSON object with optional "from" and "to" (ISO 8601 times,
// with milliseconds or without; without an offset they are the service's local time),
// "points" (1 to MaxHistoryIntervals) and "id". False with `reason` (one English line);
// `request->id` is set whenever the payload gave one.
bool parseHistoryRequest(const QByteArray& payload, HistoryRequest* request, QString* reason);

// What the chart draws of a history between `from` and `to` at `intervals` columns.
struct HistorySummary
{
    qint64 from = 0;
    qint64 to = 0;
    int intervals = 0;
    QList<QPointF> temperature; // x: msecs since the epoch
    QList<QPointF> ph;
    std::vector<SeriesReduction::Period> alarms;
    qint64 rows = 0;         // rows of the logs within [from, to]
    QStringList skipped;     // files not read as logs, the first MaxSkippedNames
    qint64 skippedCount = 0; // all of them

    bool operator==(const HistorySummary& other) const;
};

// The points are SeriesReduction::reduce()'s and the periods alarmPeriods()', except that
// more periods than columns are joined where less than a column apart, so that a result
// stays bounded however often an alarm came and went.
HistorySummary summarizeHistory(const HistoryReading& reading, qint64 from, qint64 to, int intervals);

struct HistoryResult
{
    QJsonValue id{QJsonValue::Undefined};
    CommandStatus status = CommandStatus::Ok;
    QString reason; // when not Ok
    QDateTime time;
    HistorySummary summary; // when Ok

    QByteArray toJson() const;
    // From a result message of a history; false when it is not a well-formed one (anything
    // longer than MaxHistoryResultBytes included).
    static bool fromJson(const QByteArray& json, HistoryResult* result);
    QString describe() const;
};

// The answer to `request` from the reading of a log folder at `now`: the columns asked for,
// or fewer, halved until the result fits MaxHistoryResultBytes.
HistoryResult answerHistory(const HistoryRequest& request, const HistoryReading& reading,
                            const QDateTime& now);

// The same answer read from a log folder: only the logs that can hold the range's rows or
// its nearest rows on either side are read, one at a time, their rows streamed into the
// columns; so what it holds grows with the columns, not the rows. Skipped are only the
// files it looked at. Nothing when `stop` ended it.
std::optional<HistoryResult> answerHistory(const HistoryRequest& request, const CsvHistory& reader,
                                           const QString& folder, const QDateTime& now,
                                           const std::function<bool()>& stop = {});

// A file name as a result or a window may show it: on one line, at most this long.
inline constexpr int MaxSkippedNameChars = 80;
QString shownFileName(const QString& name);

// Answers history requests from a log folder on a thread of its own, one at a time, so that
// a long read never holds the event loop.
class HistoryService : public QObject
{
    Q_OBJECT
public:
    HistoryService(const QString& folder, const QLocale& locale, QObject* parent = nullptr);
    // A read under way is cut short and waited for.
    ~HistoryService() override;

    // Queues the request, or false when MaxWaiting wait already. `now` is the time a
    // request without "to" reaches.
    bool ask(const HistoryRequest& request, const MqttResponseInfo& response, const QDateTime& now);
    // The folder's read gives up past this (a folder of many large logs on a slow disk).
    void setReadLimit(int milliseconds) { m_readLimit = milliseconds; }
    bool isReading() const { return m_thread != nullptr; }

    static constexpr int MaxWaiting = 4;
    static constexpr int DefaultReadLimit = 20000;

Q_SIGNALS:
    void answered(const HistoryResult& result, const MqttResponseInfo& response);

private:
    struct Waiting;
    void startNext();

    QString m_folder;
    QLocale m_locale;
    int m_readLimit = DefaultReadLimit;
    QList<std::shared_ptr<Waiting>> m_waiting;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
};
