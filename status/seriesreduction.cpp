/*
 * Reduces time-sorted history samples to what a chart of a given pixel width draws. Each column
 * keeps its lowest and highest value in their original order, and the nearest sample outside the
 * range on each side is added. It also finds the stretches in which the alarm was on. reduce() and
 * alarmPeriods() work on a whole sorted vector found by binary search. Stream does the same work
 * one sample at a time, keeping only each column's extremes, a copy of the samples while they are
 * few, and the closest samples before and after the range. finish() must follow the last add() to
 * close the last column and the last open period.
 */
#include "status/seriesreduction.h"

#include <algorithm>

namespace SeriesReduction {

namespace {

// A gap longer than this is a pause in logging, not part of an alarm.
constexpr qint64 LongestStep = qint64(2) * 60 * 1000;

float valueOf(const HistorySample& sample, Value value)
{
    return value == Value::Temperature ? sample.temperature : sample.ph;
}

QPointF pointOf(const HistorySample& sample, Value value)
{
    return QPointF(double(sample.msecs), double(valueOf(sample, value)));
}

using Iterator = std::vector<HistorySample>::const_iterator;

// Binary searches give the samples with from <= msecs <= to, both ends inclusive. The vector must
// be sorted by msecs.
std::pair<Iterator, Iterator> within(const std::vector<HistorySample>& samples, qint64 from, qint64 to)
{
    const auto first = std::lower_bound(samples.begin(), samples.end(), from,
                                        [](const HistorySample& s, qint64 t) { return s.msecs < t; });
    const auto last = std::upper_bound(first, samples.end(), to,
                                       [](qint64 t, const HistorySample& s) { return t < s.msecs; });
    return {first, last};
}

} // namespace

QList<QPointF> reduce(const std::vector<HistorySample>& samples, Value value, qint64 from, qint64 to,
                      int columns)
{
    QList<QPointF> points;
    // An empty input or an inverted range gives no points, not even edge samples.
    if (samples.empty() || to < from)
        return points;
    // A column count below 1 counts as one column.
    columns = std::max(columns, 1);
    const auto [first, last] = within(samples, from, to);
    const qsizetype count = last - first;
    // At most two points per column, or every sample when there are fewer, plus the two edge
    // samples.
    points.reserve(std::min<qsizetype>(count, 2 * qsizetype(columns)) + 2);
    if (first != samples.begin())
        points.append(pointOf(*(first - 1), value));

    // With no more than two samples per column, reducing would save nothing, so every sample is
    // drawn.
    if (count <= 2 * qsizetype(columns)) {
        for (auto it = first; it != last; ++it)
            points.append(pointOf(*it, value));
    } else {
        // The +1 makes the span inclusive, so a sample at `to` lands in the last column. For
        // example, with from 0, to 999 and 10 columns the span is 1000, and a sample at 999 gives
        // 999*10/1000 = 9.
        const double span = double(to - from) + 1;
        auto it = first;
        while (it != last) {
            // The samples are sorted, so each column's samples are contiguous and the inner loop
            // consumes exactly one column.
            const int column = int(double(it->msecs - from) * columns / span);
            Iterator low = it;
            Iterator high = it;
            for (; it != last && int(double(it->msecs - from) * columns / span) == column; ++it) {
                if (valueOf(*it, value) < valueOf(*low, value))
                    low = it;
                if (valueOf(*it, value) > valueOf(*high, value))
                    high = it;
            }
            // In the order they came, so the line runs through both.
            if (high < low)
                std::swap(low, high);
            points.append(pointOf(*low, value));
            // A column whose lowest and highest are the same sample gives a single point.
            if (high != low)
                points.append(pointOf(*high, value));
        }
    }
    if (last != samples.end())
        points.append(pointOf(*last, value));
    return points;
}

std::vector<Period> alarmPeriods(const std::vector<HistorySample>& samples, qint64 from, qint64 to)
{
    std::vector<Period> periods;
    auto [first, last] = within(samples, from, to);
    if (first != samples.begin())
        --first; // an alarm that began before the range shows from its left edge
    bool open = false;
    Period current{0, 0};
    // The walk reaches one sample past `last` so that the first sample after the range can still
    // close a period; the check below stops any period from opening there.
    for (auto it = first; it != samples.end(); ++it) {
        if (open) {
            const qint64 step = it->msecs - current.end;
            // A gap over two minutes ends the period even while the alarm stays on. For example,
            // with the last alarm row at 60000 and the next at 300000, the step is 240000, which
            // is more than 120000, so the period ends at 120000.
            if (!it->alarm || step > LongestStep) {
                // It lasted until the next row, or a minute past its last one across a pause.
                current.end = step > LongestStep ? current.end + qint64(60) * 1000 : it->msecs;
                periods.push_back(current);
                open = false;
            } else {
                current.end = it->msecs;
            }
        }
        if (it >= last)
            break;
        if (!open && it->alarm) {
            current = {it->msecs, it->msecs};
            open = true;
        }
    }
    // A period still open at the end of the input ends at its last alarm sample.
    if (open)
        periods.push_back(current);
    for (Period& period : periods) {
        // A period begun before `from` is clipped to start there. One that lies wholly outside the
        // range ends up with end < start and is erased.
        period.start = std::max(period.start, from);
        period.end = std::min(period.end, to);
    }
    std::erase_if(periods, [](const Period& p) { return p.end < p.start; });
    return periods;
}

// Without `from`, the first add() fixes where the range starts.
Stream::Stream(std::optional<qint64> from, qint64 to, int columns) : m_to(to), m_columns(std::max(columns, 1))
{
    if (from)
        start(*from);
}

void Stream::start(qint64 from)
{
    m_from = from;
    m_span = double(m_to - from) + 1;
}

void Stream::add(const HistorySample& sample, quint64 order)
{
    // The first sample starts an open range, but never later than `to`.
    if (!m_from)
        start(std::min(sample.msecs, m_to));
    if (sample.msecs < *m_from) {
        // Of the samples before the range, the latest is kept. On equal times the higher order
        // wins, so their arrival order does not matter; the same holds after the range with the
        // earliest kept.
        if (!m_before || std::pair(sample.msecs, order) > std::pair(m_before->sample.msecs, m_before->order))
            m_before = Ranked{sample, order};
    } else if (sample.msecs > m_to) {
        if (!m_after || std::pair(sample.msecs, order) < std::pair(m_after->sample.msecs, m_after->order))
            m_after = Ranked{sample, order};
    } else {
        addWithin(sample);
    }
}

void Stream::addWithin(const HistorySample& sample)
{
    // The sample before the range enters the alarm walk once, just before the first sample within,
    // as alarmPeriods() starts one row early. An alarm already on there opens a period, which is
    // later clipped to `from`.
    if (!m_alarmStarted) {
        m_alarmStarted = true;
        if (m_before)
            alarmStep(m_before->sample, true);
    }
    alarmStep(sample, true);
    // `at` is the sample's place among those within; it orders a column's low and high.
    const qint64 at = m_rows++;
    // All samples within are copied while there are at most two per column. The first one past
    // that frees the copy for good, and finish() then draws from the columns.
    if (m_rows <= 2 * qint64(m_columns))
        m_few.push_back(sample);
    else
        std::vector<HistorySample>().swap(m_few);
    const int column = int(double(sample.msecs - *m_from) * m_columns / m_span);
    for (Line& line : m_values) {
        // A line starts at column -1, so its first sample opens a column and closeColumn() does
        // nothing. The samples arrive in time order, so a change of column means the previous one
        // is complete.
        if (column != line.column) {
            closeColumn(line);
            line.column = column;
            line.low = line.high = sample;
            line.lowAt = line.highAt = at;
            continue;
        }
        const float value = line.value == Value::Temperature ? sample.temperature : sample.ph;
        if (value < (line.value == Value::Temperature ? line.low.temperature : line.low.ph)) {
            line.low = sample;
            line.lowAt = at;
        }
        if (value > (line.value == Value::Temperature ? line.high.temperature : line.high.ph)) {
            line.high = sample;
            line.highAt = at;
        }
    }
}

void Stream::closeColumn(Line& line)
{
    // A line that never received a sample has no column to close.
    if (line.column < 0)
        return;
    // In the order they came, so the line runs through both.
    const bool highFirst = line.highAt < line.lowAt;
    const HistorySample& first = highFirst ? line.high : line.low;
    const HistorySample& second = highFirst ? line.low : line.high;
    line.points.append(pointOf(first, line.value));
    // Equal places mean the low and the high are one sample, so it is drawn once.
    if (line.highAt != line.lowAt)
        line.points.append(pointOf(second, line.value));
}

void Stream::finish()
{
    // Running only once keeps a second call from adding the edge points again.
    if (m_finished)
        return;
    m_finished = true;
    // With no sample and no `from`, the range becomes the single moment `to`.
    if (!m_from)
        start(m_to);
    for (Line& line : m_values) {
        // With few rows, the kept samples replace whatever the closed columns added, as reduce()
        // gives every sample.
        if (m_rows <= 2 * qint64(m_columns)) {
            line.points.clear();
            for (const HistorySample& sample : m_few)
                line.points.append(pointOf(sample, line.value));
        } else {
            closeColumn(line);
        }
        // The edge samples are added only now, when the closest outside samples are final.
        if (m_before)
            line.points.prepend(pointOf(m_before->sample, line.value));
        if (m_after)
            line.points.append(pointOf(m_after->sample, line.value));
    }
    // With no sample within the range, the sample before it still opens any alarm it carries. The
    // sample after the range can only end a period.
    if (!m_alarmStarted && m_before)
        alarmStep(m_before->sample, true);
    if (m_after)
        alarmStep(m_after->sample, false);
    // A period still open ends at its last alarm sample.
    if (m_open) {
        m_open = false;
        addPeriod(m_current);
    }
}

// One step of alarmPeriods()' walk: a sample after the range only ends a period.
void Stream::alarmStep(const HistorySample& sample, bool within)
{
    if (m_open) {
        const qint64 step = sample.msecs - m_current.end;
        if (!sample.alarm || step > LongestStep) {
            m_current.end = step > LongestStep ? m_current.end + qint64(60) * 1000 : sample.msecs;
            m_open = false;
            addPeriod(m_current);
        } else {
            m_current.end = sample.msecs;
        }
    }
    if (within && !m_open && sample.alarm) {
        m_current = {sample.msecs, sample.msecs};
        m_open = true;
    }
}

void Stream::addPeriod(Period period)
{
    // Periods are clipped to the range as alarmPeriods() clips them, and empty ones are dropped.
    period.start = std::max(period.start, *m_from);
    period.end = std::min(period.end, m_to);
    if (period.end < period.start)
        return;
    // m_periods grows to at most one more than columns. That extra entry is what switches alarms()
    // to m_joined.
    if (m_periods.size() <= size_t(m_columns))
        m_periods.push_back(period);
    // Joined periods merge across a gap shorter than one column's width in ms. For example, with
    // from 0, to 999 and 10 columns the width is 100, so a period ending at 150 joins one starting
    // at 220.
    const qint64 column = std::max<qint64>(1, (m_to - *m_from + 1) / m_columns);
    if (!m_joined.empty() && period.start - m_joined.back().end < column)
        m_joined.back().end = std::max(m_joined.back().end, period.end);
    else
        m_joined.push_back(period);
}

} // namespace SeriesReduction
