/*
 * Shrinks a time-sorted list of samples into what a chart draws. reduce keeps, for each pixel
 * column, the lowest and the highest sample of the chosen value. alarmPeriods turns runs of rows
 * with the alarm set into time spans. Both find the rows inside [from, to] through within, and
 * both also look at the row just outside each end of that range.
 */
#include "monitor/seriesreduction.h"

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

// Two binary searches on msecs give the rows with from <= msecs <= to, both ends included, so the
// samples must be sorted by time. An empty range gives first == last.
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
    if (samples.empty() || to < from)
        return points;
    // Zero or a negative width counts as one column, so the column arithmetic below never works
    // with fewer than one.
    columns = std::max(columns, 1);
    const auto [first, last] = within(samples, from, to);
    const qsizetype count = last - first;
    points.reserve(std::min<qsizetype>(count, 2 * qsizetype(columns)) + 2);
    if (first != samples.begin())
        points.append(pointOf(*(first - 1), value));

    // With no more samples than two per column, reducing gains nothing, so each one is kept.
    if (count <= 2 * qsizetype(columns)) {
        for (auto it = first; it != last; ++it)
            points.append(pointOf(*it, value));
    } else {
        const double span = double(to - from) + 1;
        auto it = first;
        while (it != last) {
            // Columns split [from, to] evenly, and span adds 1 so that a sample at to lands below
            // columns. With from 0, to 999 and 10 columns, span is 1000: a sample at 250 goes to
            // column 2 and one at 999 to column 9.
            const int column = int(double(it->msecs - from) * columns / span);
            Iterator low = it;
            Iterator high = it;
            // The samples of one column are consecutive because they are sorted. The strict
            // comparisons keep the earliest of equal lows or highs.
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
    for (auto it = first; it != samples.end(); ++it) {
        if (open) {
            const qint64 step = it->msecs - current.end;
            // With alarm rows at 0 and 30 000 ms and the next row at 400 000, the step of 370 000
            // is over two minutes, so the period ends at 90 000.
            if (!it->alarm || step > LongestStep) {
                // It lasted until the next row, or a minute past its last one across a pause.
                current.end = step > LongestStep ? current.end + qint64(60) * 1000 : it->msecs;
                periods.push_back(current);
                open = false;
            } else {
                current.end = it->msecs;
            }
        }
        // Rows from last on are read only to close a period still open; no period starts there.
        if (it >= last)
            break;
        // A row after a long gap that still has the alarm closes the old period above and starts a
        // new one here.
        if (!open && it->alarm) {
            current = {it->msecs, it->msecs};
            open = true;
        }
    }
    // A period still open after the last row ends at its last alarm row.
    if (open)
        periods.push_back(current);
    for (Period& period : periods) {
        period.start = std::max(period.start, from);
        period.end = std::min(period.end, to);
    }
    // A period lying wholly before from, found through the row just before the range, clips to an
    // end before its start and is dropped here.
    std::erase_if(periods, [](const Period& p) { return p.end < p.start; });
    return periods;
}

} // namespace SeriesReduction
