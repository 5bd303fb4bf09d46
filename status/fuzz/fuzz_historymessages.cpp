// libFuzzer target: the chart's history over MQTT. The first byte picks the side: even, a
// request's payload as the service reads it; odd, a result as a window reads it. Checks that
// a request over the limit or with a range that ends before it begins is refused with one
// line, that an accepted one is answered within the window's limit and reads back the same,
// and that a result a window takes holds its bounds and reads back the same once written.
#include "status/historycommand.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A few rows around a fixed time, an alarm among them.
const HistoryReading& reading()
{
    static const HistoryReading rows = [] {
        HistoryReading r;
        const qint64 start = 1'765'615'805'000;
        for (int i = 0; i < 50; ++i)
            r.samples.push_back(
                {start + i * 60'000LL, 24.0f + float(i % 7) / 10, 6.9f + float(i % 5) / 100, i % 11 == 3});
        r.skipped = {QStringLiteral("inne.csv")};
        return r;
    }();
    return rows;
}

void checkSummary(const HistorySummary& s)
{
    check(s.from <= s.to && s.intervals >= 1 && s.intervals <= MaxHistoryIntervals);
    for (const QList<QPointF>* points : {&s.temperature, &s.ph}) {
        check(points->size() <= 2 * qsizetype(s.intervals) + 2);
        for (qsizetype i = 0; i < points->size(); ++i) {
            check(std::isfinite(points->at(i).y()));
            check(i == 0 || points->at(i - 1).x() <= points->at(i).x());
        }
    }
    for (const SeriesReduction::Period& period : s.alarms)
        check(period.start >= s.from && period.start <= period.end && period.end <= s.to);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        HistoryRequest request;
        QString reason;
        if (!parseHistoryRequest(payload, &request, &reason)) {
            check(!reason.isEmpty() && !reason.contains(u'\n'));
            return 0;
        }
        check(payload.size() <= MaxHistoryRequestBytes);
        check(!payload.startsWith("\xef\xbb\xbf") && QJsonDocument::fromJson(payload).isObject());
        check(request.intervals >= 1 && request.intervals <= MaxHistoryIntervals);
        check(!request.from || !request.to || *request.from <= *request.to);
        HistoryRequest again;
        check(parseHistoryRequest(request.toJson(), &again, &reason));
        check(again.from == request.from && again.to == request.to && again.intervals == request.intervals &&
              again.id == request.id);
        const HistoryResult answer =
            answerHistory(request, reading(), QDateTime::fromMSecsSinceEpoch(1'765'619'405'000));
        const QByteArray json = answer.toJson();
        check(json.size() <= MaxHistoryResultBytes);
        HistoryResult read;
        check(HistoryResult::fromJson(json, &read));
        check(read.status == answer.status);
        if (answer.status == CommandStatus::Ok) {
            checkSummary(read.summary);
            check(read.summary == answer.summary);
        }
        return 0;
    }
    HistoryResult result;
    if (!HistoryResult::fromJson(payload, &result))
        return 0;
    check(payload.size() <= MaxHistoryResultBytes);
    if (result.status != CommandStatus::Ok)
        return 0;
    checkSummary(result.summary);
    check(result.summary.skipped.size() <= MaxSkippedNames &&
          result.summary.skippedCount >= result.summary.skipped.size());
    HistoryResult again;
    check(HistoryResult::fromJson(result.toJson(), &again));
    check(again.summary == result.summary);
    return 0;
}
