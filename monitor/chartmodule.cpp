// The chart as a module of its own: the monitor loads it on the chart's first opening.
#include "monitor/chartwindow.h"

extern "C" Q_DECL_EXPORT LiveChart* kelvorMakeLiveChart()
{
    return new ChartWindow;
}
