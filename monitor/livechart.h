#pragma once

#include "status/csvhistory.h"
#include "status/historycommand.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// What the monitor window asks of its chart. The chart and its libraries are a module of
// their own, loaded when the chart is first opened, so the window's start does not pay
// for them.
class LiveChart
{
public:
    LiveChart() = default;
    LiveChart(const LiveChart&) = delete;
    LiveChart& operator=(const LiveChart&) = delete;
    virtual ~LiveChart() = default;

    virtual QWidget* widget() = 0;
    virtual void loadHistory(const QString& directory, const QLocale& locale) = 0;
    virtual void setHistoryFromService(bool on) = 0;
    virtual bool historyFromService() const = 0;
    virtual HistoryRequest historyRequest() const = 0;
    virtual void showHistoryLoading() = 0;
    virtual void setServiceHistory(HistorySummary summary) = 0;
    virtual void showHistoryProblem(const QString& reason) = 0;
    virtual void addSample(const HistorySample& sample) = 0;
    // Called with what the chosen range asks of a service.
    virtual void setHistoryWanted(std::function<void(const HistoryRequest&)> wanted) = 0;
};

namespace LiveChartModule {

// The module's file name, and the function it exports to make a chart.
inline constexpr char FileName[] = "kelvor-monitor-chart";
inline constexpr char MakeFunction[] = "kelvorMakeLiveChart";

// Where the program looks for it: next to itself (the build tree), then the installed folder.
QStringList folders();
// The chart from the first folder whose module loads; null with the reason when none does.
std::unique_ptr<LiveChart> load(const QStringList& folders, QString* error);

} // namespace LiveChartModule
