#pragma once

#include "monitor/livechart.h"
#include "status/csvhistory.h"
#include "status/historycommand.h"
#include "status/seriesreduction.h"

#include <QChartView>
#include <QWidget>
#include <vector>

class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QValueAxis;
class QChart;

// The chart's view: the wheel zooms the time around the pointer, a dragged rectangle
// zooms into it, the right button drags the chart along, and alarm periods are shaded.
class ChartView : public QChartView
{
    Q_OBJECT
public:
    using QChartView::QChartView;

    void setAlarmPeriods(std::vector<SeriesReduction::Period> periods);
    const std::vector<SeriesReduction::Period>& alarmPeriods() const { return m_periods; }

Q_SIGNALS:
    void pointerMoved(const QPointF& value); // in the chart's values; x is msecs
    void pointerLeft();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    std::vector<SeriesReduction::Period> m_periods;
    bool m_panning = false;
    QPointF m_panFrom;
};

// "Wykres": temperature and pH over time, from the logs in the log folder and from the
// frames while connected. All samples are kept; only what the pixels can show is drawn.
class ChartWindow : public QWidget, public LiveChart
{
    Q_OBJECT
public:
    enum class Range
    {
        Hour,
        Day,
        Week,
        Everything
    };

    explicit ChartWindow(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void setHistoryWanted(std::function<void(const HistoryRequest&)> wanted) override;

    // Replaces the history with what the folder's logs hold.
    void loadHistory(const QString& directory, const QLocale& locale = QLocale::system()) override;

    // A remote controller's history comes from its service: the range buttons ask for it
    // through historyWanted(); loadHistory() goes back to a folder's logs.
    void setHistoryFromService(bool on) override;
    bool historyFromService() const override { return m_fromService; }
    // What the chosen range asks of the service: up to now, as many columns as it shows.
    HistoryRequest historyRequest() const override;
    void showHistoryLoading() override;
    // The service's answer, drawn as given; the live samples go on after it.
    void setServiceHistory(HistorySummary summary) override;
    // Said in the status line until the next answer; the live samples go on.
    void showHistoryProblem(const QString& reason) override;
    const std::optional<HistorySummary>& serviceHistory() const { return m_given; }
    void setSamples(std::vector<HistorySample> samples);
    // A live frame; the range follows it while its right edge is at the newest sample.
    void addSample(const HistorySample& sample) override;

    void showRange(Range range);
    void resetZoom();
    // Shows exactly this time, with the values fitted to it.
    void showPeriod(qint64 from, qint64 to);
    // Zooms the time by `factor` (below 1 zooms in) around the time `centre`.
    void zoomTime(double factor, qint64 centre);

    const std::vector<HistorySample>& samples() const { return m_samples; }
    QChart* chart() const { return m_chart; }
    ChartView* view() const { return m_view; }
    QLineSeries* temperatureSeries() const { return m_temperature; }
    QLineSeries* phSeries() const { return m_ph; }
    QString statusText() const;
    QString pointerText() const;
    std::pair<qint64, qint64> timeRange() const;

Q_SIGNALS:
    void historyWanted(const HistoryRequest& request);

private:
    void redraw();
    void fitValues();
    void setTimeRange(qint64 from, qint64 to);
    void showPointer(const QPointF& value);
    void showStatus();
    // Opening on data shorter than the range: just the data, widening as it grows.
    void openOnData(qint64 oldest, qint64 newest);

    std::vector<HistorySample> m_samples;
    Range m_range = Range::Day;
    QStringList m_skipped;
    qint64 m_skippedCount = 0;
    bool m_openedOnData = false;
    bool m_fromService = false;
    std::optional<HistorySummary> m_given; // the service's, before the live samples
    QString m_historyNote;                 // loading, or why the service gave nothing
    bool m_redrawing = false;

    QChart* m_chart = nullptr;
    ChartView* m_view = nullptr;
    QLineSeries* m_temperature = nullptr;
    QLineSeries* m_ph = nullptr;
    QDateTimeAxis* m_timeAxis = nullptr;
    QValueAxis* m_temperatureAxis = nullptr;
    QValueAxis* m_phAxis = nullptr;
    QLabel* m_pointerLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
};
