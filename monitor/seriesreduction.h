#pragma once

#include "monitor/csvhistory.h"

#include <QList>
#include <QPointF>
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

} // namespace SeriesReduction
