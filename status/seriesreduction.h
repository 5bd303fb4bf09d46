#pragma once

#include "status/csvhistory.h"

#include <QList>
#include <QPointF>
#include <optional>
#include <vector>

// What a line needs to look the same at a given width: per pixel column, the smallest and
// the largest value in the order they came, so no peak is lost. The data stays whole;
// only what is drawn shrinks.
namespace SeriesReduction {

enum class Value
{
    Temperature,
    Ph
};

// Samples (sorted by time) within [from, to] reduced to `columns` columns, plus the
// nearest sample on either side so the line reaches the edges. Every point returned is
// one of the samples.
QList<QPointF> reduce(const std::vector<HistorySample>& samples, Value value, qint64 from, qint64 to,
                      int columns);

// The stretches [start, end] in which the alarm was on, within [from, to].
struct Period
{
    qint64 start;
    qint64 end;
};
std::vector<Period> alarmPeriods(const std::vector<HistorySample>& samples, qint64 from, qint64 to);

// reduce() and alarmPeriods() of both values, fed one sample at a time, holding what the
// columns need and not the samples: the samples in [from, to] in time order, the others in
// any order around them; `order` ranks samples of the same moment. The alarm periods are
// joined as a result joins them when there are more than columns.
class Stream
{
public:
    // Without `from`, the range starts at the first sample, or at `to` when that is later.
    Stream(std::optional<qint64> from, qint64 to, int columns);

    void add(const HistorySample& sample, quint64 order);
    // After the last sample.
    void finish();

    qint64 from() const { return m_from.value_or(m_to); }
    qint64 rows() const { return m_rows; }
    const QList<QPointF>& points(Value value) const { return m_values[value == Value::Ph ? 1 : 0].points; }
    const std::vector<Period>& alarms() const
    {
        return m_periods.size() > size_t(m_columns) ? m_joined : m_periods;
    }

private:
    struct Ranked
    {
        HistorySample sample;
        quint64 order = 0;
    };
    struct Line
    {
        explicit Line(Value v) : value(v) {}
        Value value;
        QList<QPointF> points;
        // The column under way: its lowest and highest sample and their places.
        int column = -1;
        HistorySample low, high;
        qint64 lowAt = 0, highAt = 0;
    };
    void start(qint64 from);
    void addWithin(const HistorySample& sample);
    void closeColumn(Line& line);
    void alarmStep(const HistorySample& sample, bool within);
    void addPeriod(Period period);

    std::optional<qint64> m_from;
    qint64 m_to;
    int m_columns;
    double m_span = 1;
    bool m_finished = false;
    std::optional<Ranked> m_before; // the latest sample before the range
    std::optional<Ranked> m_after;  // the earliest after it
    qint64 m_rows = 0;
    std::vector<HistorySample> m_few; // the samples within while they are few enough to give all
    Line m_values[2] = {Line(Value::Temperature), Line(Value::Ph)};
    bool m_alarmStarted = false;
    bool m_open = false;
    Period m_current{0, 0};
    std::vector<Period> m_periods; // as alarmPeriods() gives them, while no more than columns
    std::vector<Period> m_joined;
};

} // namespace SeriesReduction
