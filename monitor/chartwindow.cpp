/*
 * Draws temperature and pH against time in a Qt chart, from samples read out of a folder's logs,
 * from a service's ready-made summary, or from live frames added one at a time. ChartWindow owns
 * the rows and the chart. Every change of the time axis's range comes back through its
 * rangeChanged signal to redraw(), which rebuilds both series from only as many points as the
 * plot's pixel columns can show and hands the alarm periods to ChartView for shading. ChartView
 * turns wheel turns, right-button drags and pointer moves into zoomTime() calls, chart scrolls and
 * the pointer label. The value axes are fitted only when a time range is chosen, never on a plain
 * redraw.
 */
#include "monitor/chartwindow.h"

#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 MinuteMsecs = 60LL * 1000;
constexpr qint64 HourMsecs = 60 * MinuteMsecs;
constexpr qint64 DayMsecs = 24 * HourMsecs;
// One notch in scales the shown span by 0.8, so an hour becomes 48 minutes; one notch out scales
// it by 1.25, so an hour becomes 75 minutes.
constexpr double WheelStep = 0.8; // one notch in; its inverse out
// Zooming out stops at four centuries: wider than any log, and well inside what a date can
// label, so the time's arithmetic cannot overflow however often the wheel turns.
constexpr qint64 WidestSpan = qint64(400) * 365 * DayMsecs;
// Opened on a log shorter than its range, the chart shows the log with this much before it.
constexpr qint64 OpeningMargin = 5 * MinuteMsecs;
// Skipped files the status line names; it counts the rest.
constexpr int MaxShownSkipped = 3;
const QColor TemperatureColour(214, 88, 40);
const QColor PhColour(40, 110, 200);
// An alpha of 48 out of 255 keeps both lines visible under the shading.
const QColor AlarmShade(255, 0, 0, 48);

// The range buttons and what each shows.
const struct
{
    ChartWindow::Range range;
    const char* objectName;
    const char* text;
    qint64 span; // 0: everything
} Ranges[] = {
    {ChartWindow::Range::Hour, "hourButton", QT_TRANSLATE_NOOP("ChartWindow", "1 godzina"), HourMsecs},
    {ChartWindow::Range::Day, "dayButton", QT_TRANSLATE_NOOP("ChartWindow", "1 dzień"), DayMsecs},
    {ChartWindow::Range::Week, "weekButton", QT_TRANSLATE_NOOP("ChartWindow", "1 tydzień"), 7 * DayMsecs},
    {ChartWindow::Range::Everything, "everythingButton", QT_TRANSLATE_NOOP("ChartWindow", "Wszystko"), 0},
};

// A range missing from Ranges gives 0, the same as Everything, and callers take 0 to mean no fixed
// span.
qint64 spanOf(ChartWindow::Range range)
{
    for (const auto& entry : Ranges) {
        if (entry.range == range)
            return entry.span;
    }
    return 0;
}

// Fixed-point text with a decimal comma; decimal(7.5, 2) gives "7,50".
QString decimal(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

// A time from the chart's coordinates, held to [from, to]; the middle when it is no number
// (a chart without a plot area yet).
qint64 timeWithin(double x, qint64 from, qint64 to)
{
    // Before layout the mapping gives NaN, and converting NaN to an integer is undefined, so the
    // middle is used instead: from 0 and to 3600000 give 1800000.
    if (!std::isfinite(x))
        return from + (to - from) / 2;
    return qint64(std::clamp(x, double(from), double(to)));
}

// Points (in time order) within [from, to], with the nearest on either side so the line
// reaches the edges, as SeriesReduction::reduce() gives them.
QList<QPointF> pointsWithin(const QList<QPointF>& points, qint64 from, qint64 to)
{
    // Both bounds come from binary searches, so the points must be sorted by x: first is the first
    // point at or after from, and last is one past the last point at or before to.
    auto first = std::lower_bound(points.begin(), points.end(), double(from),
                                  [](const QPointF& p, double t) { return p.x() < t; });
    auto last = std::upper_bound(first, points.end(), double(to),
                                 [](double t, const QPointF& p) { return t < p.x(); });
    // Widening by one on each side keeps the segments that cross the plot's edges: points at 10,
    // 20 and 30 with [15, 25] give all three rather than only 20.
    if (first != points.begin())
        --first;
    if (last != points.end())
        ++last;
    return QList<QPointF>(first, last);
}

// Returns null for an empty list. Otherwise it compares the first point at or after `at` with the
// point before it.
const QPointF* nearestPoint(const QList<QPointF>& points, qint64 at)
{
    if (points.isEmpty())
        return nullptr;
    const auto next = std::lower_bound(points.begin(), points.end(), double(at),
                                       [](const QPointF& p, double t) { return p.x() < t; });
    // Past the last point, the last point is taken. A tie goes to the later point because the
    // comparison is strict: with points at 0 and 10, at 5 gives 10 and at 4 gives 0.
    if (next == points.end() || (next != points.begin() && at - (next - 1)->x() < next->x() - at))
        return &*(next - 1);
    return &*next;
}

} // namespace

// The new periods are painted by drawForeground() on the repaint scheduled here.
void ChartView::setAlarmPeriods(std::vector<SeriesReduction::Period> periods)
{
    m_periods = std::move(periods);
    viewport()->update();
}

void ChartView::wheelEvent(QWheelEvent* event)
{
    auto* window = qobject_cast<ChartWindow*>(parentWidget());
    // The wheel is handled here only under a ChartWindow that has a series and only for a vertical
    // turn; anything else gets QChartView's default handling.
    if (!window || chart()->series().isEmpty() || event->angleDelta().y() == 0)
        return QChartView::wheelEvent(event);
    // The pointer is mapped from the widget to the scene, then to the chart, then to the values of
    // the first series, whose x axis is the shared time axis in msecs.
    const QPointF value = chart()->mapToValue(chart()->mapFromScene(mapToScene(event->position().toPoint())),
                                              chart()->series().first());
    const auto [from, to] = window->timeRange();
    // A positive delta zooms in by 0.8 and a negative one zooms out by 1.25, around the time under
    // the pointer held inside the shown range.
    window->zoomTime(event->angleDelta().y() > 0 ? WheelStep : 1 / WheelStep,
                     timeWithin(value.x(), from, to));
    event->accept();
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    // The right button drags the chart; the left one draws the zoom rectangle.
    if (event->button() == Qt::RightButton) {
        // The start point is kept so that each move scrolls only by its own step from the previous
        // position.
        m_panning = true;
        m_panFrom = event->position();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panning) {
        // The reference moves with every event, so steps are not added up twice. The negated x
        // makes dragging right bring earlier times into view. The scroll changes the time axis and
        // so redraws.
        const QPointF delta = event->position() - m_panFrom;
        m_panFrom = event->position();
        chart()->scroll(-delta.x(), delta.y());
    }
    // Inside the plot area the pointer's values go to the label; anywhere else, or with no series,
    // pointerLeft() clears the label.
    if (!chart()->series().isEmpty() && chart()->plotArea().contains(event->position())) {
        Q_EMIT pointerMoved(chart()->mapToValue(
            chart()->mapFromScene(mapToScene(event->position().toPoint())), chart()->series().first()));
    } else {
        Q_EMIT pointerLeft();
    }
    // The event is still passed on so that the left button's rubber band keeps following the
    // pointer.
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    // A right release ends the drag and is kept from QChartView's own right-button handling.
    if (event->button() == Qt::RightButton) {
        m_panning = false;
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void ChartView::leaveEvent(QEvent* event)
{
    Q_EMIT pointerLeft();
    QChartView::leaveEvent(event);
}

void ChartView::drawForeground(QPainter* painter, const QRectF& rect)
{
    // The shading is painted over the base foreground, at the plot's full height, clipped to the
    // plot so periods reaching past the shown time are cut at its edges.
    QChartView::drawForeground(painter, rect);
    if (m_periods.empty() || chart()->series().isEmpty())
        return;
    QAbstractSeries* series = chart()->series().first();
    const QRectF plot = chart()->mapToScene(chart()->plotArea()).boundingRect();
    // The painter is saved and restored so the clip does not carry over into later painting.
    painter->save();
    painter->setClipRect(plot);
    for (const SeriesReduction::Period& period : m_periods) {
        // Only the x of each mapped point is used; the y of 0 has no effect.
        const qreal left =
            chart()->mapToScene(chart()->mapToPosition(QPointF(double(period.start), 0), series)).x();
        qreal right = chart()->mapToScene(chart()->mapToPosition(QPointF(double(period.end), 0), series)).x();
        // A period whose start equals its end maps to the same x, and is widened here to one
        // pixel.
        right = std::max(right, left + 1); // a one-row alarm still shows
        painter->fillRect(QRectF(QPointF(left, plot.top()), QPointF(right, plot.bottom())), AlarmShade);
    }
    painter->restore();
}

ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chartWindow"));
    setWindowTitle(tr("Wykres"));
    resize(900, 520);

    // The chart takes ownership of the series and axes added to it, and the view takes ownership
    // of the chart.
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_temperature = new QLineSeries;
    m_temperature->setName(tr("Temperatura [°C]"));
    m_temperature->setPen(QPen(TemperatureColour, 1.5));
    m_ph = new QLineSeries;
    m_ph->setName(QStringLiteral("pH"));
    m_ph->setPen(QPen(PhColour, 1.5));
    m_chart->addSeries(m_temperature);
    m_chart->addSeries(m_ph);

    m_timeAxis = new QDateTimeAxis;
    m_timeAxis->setTitleText(tr("Czas"));
    m_timeAxis->setTickCount(7);
    m_temperatureAxis = new QValueAxis;
    m_temperatureAxis->setTitleText(tr("Temperatura [°C]"));
    m_temperatureAxis->setLabelsColor(TemperatureColour);
    m_phAxis = new QValueAxis;
    m_phAxis->setTitleText(QStringLiteral("pH"));
    m_phAxis->setLabelsColor(PhColour);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_temperatureAxis, Qt::AlignLeft);
    m_chart->addAxis(m_phAxis, Qt::AlignRight);
    // Both series share the time axis, and each has its own value axis, so temperature and pH
    // scale independently on the left and right.
    m_temperature->attachAxis(m_timeAxis);
    m_temperature->attachAxis(m_temperatureAxis);
    m_ph->attachAxis(m_timeAxis);
    m_ph->attachAxis(m_phAxis);

    m_view = new ChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    // A left drag zooms into the rectangle. That changes the time axis's range and so triggers a
    // redraw.
    m_view->setRubberBand(QChartView::RectangleRubberBand);
    // Tracking delivers moves without a pressed button, so the pointer label follows the cursor.
    m_view->setMouseTracking(true);
    m_view->setToolTip(tr("Kółko: powiększenie, przeciągnięcie: wybór obszaru, prawy przycisk: przesuwanie"));

    auto* buttons = new QHBoxLayout;
    for (const auto& entry : Ranges) {
        auto* button = new QPushButton(tr(entry.text), this);
        button->setObjectName(QString::fromLatin1(entry.objectName));
        const Range range = entry.range;
        // A range button resets the view to its range. With history from a service, it also asks
        // the service for that range at the plot's current width.
        connect(button, &QPushButton::clicked, this, [this, range] {
            showRange(range);
            if (m_fromService)
                Q_EMIT historyWanted(historyRequest());
        });
        buttons->addWidget(button);
    }
    auto* reset = new QPushButton(tr("Resetuj widok"), this);
    reset->setObjectName(QStringLiteral("resetButton"));
    connect(reset, &QPushButton::clicked, this, &ChartWindow::resetZoom);
    buttons->addWidget(reset);
    buttons->addStretch();
    m_pointerLabel = new QLabel(this);
    m_pointerLabel->setObjectName(QStringLiteral("pointerLabel"));
    m_pointerLabel->setTextFormat(Qt::PlainText);
    buttons->addWidget(m_pointerLabel);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setTextFormat(Qt::PlainText); // file names are not markup
    m_statusLabel->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    // The view takes all the spare height.
    layout->addWidget(m_view, 1);
    layout->addWidget(m_statusLabel);

    // Zooming and dragging move the axis; a new width changes the columns.
    connect(m_timeAxis, &QDateTimeAxis::rangeChanged, this, [this] { redraw(); });
    // A new plot width changes the column count used by redraw() and historyRequest().
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { redraw(); });
    connect(m_view, &ChartView::pointerMoved, this, &ChartWindow::showPointer);
    connect(m_view, &ChartView::pointerLeft, m_pointerLabel, &QLabel::clear);
    // The window opens on one day. This first redraw can run before layout, and redraw() then uses
    // a single column.
    showRange(Range::Day);
}

void ChartWindow::setHistoryWanted(std::function<void(const HistoryRequest&)> wanted)
{
    // Each call adds one more connection, so every function given so far is called on each
    // request.
    connect(this, &ChartWindow::historyWanted, this, std::move(wanted));
}

void ChartWindow::loadHistory(const QString& directory, const QLocale& locale)
{
    // Through the service's reader, one log at a time; the chart keeps the rows, since it
    // zooms and drags over them without asking again.
    std::vector<HistorySample> samples;
    QStringList skipped;
    // Each sample streamFolder() hands over is appended in the order given; the files it cannot
    // read are collected in skipped.
    CsvHistory(locale).streamFolder(
        directory, std::nullopt, std::numeric_limits<qint64>::max(),
        [&samples](const HistorySample& sample, quint64) { samples.push_back(sample); }, &skipped);
    // Going back to a folder drops the service's summary and its note, so statusText() and
    // redraw() count only these rows.
    m_fromService = false;
    m_given.reset();
    m_historyNote.clear();
    m_skipped = skipped;
    m_skippedCount = skipped.size();
    setSamples(std::move(samples));
    // Only when there are rows can the view be narrowed to them; an empty folder keeps the full
    // range that setSamples() set.
    if (!m_samples.empty())
        openOnData(m_samples.front().msecs, m_samples.back().msecs);
}

void ChartWindow::openOnData(qint64 oldest, qint64 newest)
{
    const auto [from, to] = timeRange();
    // Nothing is narrowed for Everything, or when the data, minus the margin, already reaches the
    // range's start.
    if (m_range == Range::Everything || oldest - OpeningMargin <= from)
        return; // the data reaches the range's start
    // A little room before the first point, at least a minute in all.
    const qint64 shown =
        std::clamp(newest - oldest + OpeningMargin, MinuteMsecs, std::max(to - from, MinuteMsecs));
    // This flag lets addSample() widen the view from its left edge instead of sliding it.
    m_openedOnData = true;
    setTimeRange(newest - shown, newest);
    fitValues();
}

void ChartWindow::setSamples(std::vector<HistorySample> samples)
{
    // Replacing the rows re-shows the current range, which drops any zoom and the opened-on-data
    // state.
    m_samples = std::move(samples);
    showStatus();
    showRange(m_range);
}

void ChartWindow::setHistoryFromService(bool on)
{
    m_fromService = on;
}

HistoryRequest ChartWindow::historyRequest() const
{
    HistoryRequest request;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The end is now, or the newest live sample if that lies ahead of the PC's clock.
    const qint64 to = m_samples.empty() ? now : std::max(now, m_samples.back().msecs);
    request.to = to;
    // Day with an end of T gives a start of T - 86400000. Everything leaves the start as
    // HistoryRequest has it.
    if (const qint64 span = spanOf(m_range))
        request.from = to - span;
    const int columns = int(m_chart->plotArea().width());
    // One interval per pixel column, capped at MaxHistoryIntervals. A width of zero or less, as
    // before layout, gives DefaultHistoryIntervals.
    request.intervals = columns > 0 ? std::min(columns, MaxHistoryIntervals) : DefaultHistoryIntervals;
    return request;
}

void ChartWindow::showHistoryLoading()
{
    m_historyNote = tr("Wczytywanie historii z usługi…");
    showStatus();
}

void ChartWindow::setServiceHistory(HistorySummary summary)
{
    // Only the first summary since construction or loadHistory() may narrow the view to short
    // data.
    const bool opening = !m_given;
    m_given = std::move(summary);
    m_historyNote.clear();
    // Live samples the history holds already would draw the line back in time.
    std::erase_if(m_samples, [this](const HistorySample& s) { return s.msecs <= m_given->to; });
    m_skipped = m_given->skipped;
    // The count never falls below the number of names given, so the status line never states fewer
    // files than it lists.
    m_skippedCount = std::max<qint64>(m_given->skippedCount, m_skipped.size());
    showStatus();
    // The view runs from the summary's start to the newest point, whether live or given.
    setTimeRange(m_given->from, m_samples.empty() ? m_given->to : m_samples.back().msecs);
    fitValues();
    // The first temperature point's x serves as the oldest time.
    if (opening && m_samples.empty() && !m_given->temperature.isEmpty())
        openOnData(qint64(m_given->temperature.first().x()), m_given->to);
}

void ChartWindow::showHistoryProblem(const QString& reason)
{
    m_historyNote = tr("Historia z usługi niedostępna: %1").arg(reason);
    showStatus();
}

void ChartWindow::showStatus()
{
    QString text = statusText();
    if (!m_historyNote.isEmpty())
        text += QStringLiteral(". ") + m_historyNote;
    m_statusLabel->setText(text);
}

void ChartWindow::addSample(const HistorySample& sample)
{
    // Whether the view follows is judged before the sample goes in: a right edge at or past the
    // newest sample means the view tracks new samples.
    const bool following = m_samples.empty() || timeRange().second >= m_samples.back().msecs;
    if (!m_samples.empty() && sample.msecs < m_samples.back().msecs)
        return; // the PC's clock went back; the series stays in time order
    if (m_given && sample.msecs <= m_given->to)
        return; // within what the service's history holds already
    m_samples.push_back(sample);
    showStatus();
    // A view scrolled back stays where it is; the new row shows only if it falls within that view.
    if (!following)
        return redraw();
    const auto [from, to] = timeRange();
    if (m_openedOnData) {
        // Opened on a short log: the view widens with it up to its range.
        const qint64 span = spanOf(m_range);
        // With Day opened at 9:55 to 12:00, a sample at 12:01 gives 9:55 to 12:01. The view keeps
        // widening until it spans a whole day, and after that it slides.
        m_openedOnData = sample.msecs - from < span;
        return setTimeRange(std::max(from, sample.msecs - span), sample.msecs);
    }
    // Otherwise the span is kept and the view slides. Everything keeps its left edge and stretches
    // instead, so 8:00 to 12:00 with a sample at 12:01 becomes 8:00 to 12:01.
    const qint64 span = m_range == Range::Everything ? sample.msecs - from : to - from;
    setTimeRange(sample.msecs - span, sample.msecs);
}

QString ChartWindow::statusText() const
{
    const qint64 given = m_given ? m_given->rows : 0;
    // The count adds the summary's rows to the live samples.
    QString text = tr("Pomiary: %1").arg(qint64(m_samples.size()) + given);
    if (m_skipped.isEmpty())
        return text;
    // Names from the folder or a service: on one line each, shortened, and only a few.
    QStringList names;
    for (const QString& name : m_skipped.mid(0, MaxShownSkipped))
        names << shownFileName(name);
    text += tr(". Pominięte pliki (nie można ich odczytać): ") + names.join(QStringLiteral(", "));
    // Five unreadable files with a count of 5 show three names followed by the total of 5.
    if (m_skippedCount > names.size())
        text += tr(" (razem %1)").arg(m_skippedCount);
    return text;
}

QString ChartWindow::pointerText() const
{
    return m_pointerLabel->text();
}

std::pair<qint64, qint64> ChartWindow::timeRange() const
{
    return {m_timeAxis->min().toMSecsSinceEpoch(), m_timeAxis->max().toMSecsSinceEpoch()};
}

void ChartWindow::showRange(Range range)
{
    m_range = range;
    m_openedOnData = false;
    // The right edge is the newest live sample, or now when there is none; with only a service
    // summary, it is the summary's end.
    qint64 newest = m_samples.empty() ? QDateTime::currentMSecsSinceEpoch() : m_samples.back().msecs;
    if (m_given && m_samples.empty())
        newest = m_given->to;
    const qint64 span = spanOf(range);
    // Everything starts an hour back, or earlier if the oldest row or the summary starts earlier.
    // With no data at all, it therefore shows the last hour.
    qint64 from = newest - (span ? span : HourMsecs);
    if (!span && !m_samples.empty())
        from = std::min(from, m_samples.front().msecs);
    if (!span && m_given)
        from = std::min(from, m_given->from);
    setTimeRange(from, newest);
    fitValues();
}

void ChartWindow::resetZoom()
{
    showRange(m_range);
}

void ChartWindow::showPeriod(qint64 from, qint64 to)
{
    m_openedOnData = false;
    setTimeRange(from, to);
    fitValues();
}

void ChartWindow::zoomTime(double factor, qint64 centre)
{
    const auto [from, to] = timeRange();
    centre = std::clamp(centre, from, to);
    if (factor > 1) {
        // Zooming out stops at WidestSpan. A span of 350 years with a factor of 1.25 gets a factor
        // of about 1.14 instead, reaching 400 years.
        if (to - from >= WidestSpan)
            return;
        factor = std::min(factor, double(WidestSpan) / double(to - from));
    }
    // Both sides scale about the centre, so the time under the pointer stays put: 0 to 3600000
    // around 900000 with a factor of 0.8 gives 180000 to 3060000.
    const qint64 newFrom = centre - qint64(double(centre - from) * factor);
    const qint64 newTo = centre + qint64(double(to - centre) * factor);
    if (newTo - newFrom < MinuteMsecs)
        return; // closer than a minute shows nothing more
    m_openedOnData = false;
    setTimeRange(newFrom, newTo);
}

void ChartWindow::setTimeRange(qint64 from, qint64 to)
{
    const qint64 span = to - from;
    // Spans of up to a day label only times, spans of up to eight days add the day and month, and
    // longer spans show dates alone.
    m_timeAxis->setFormat(span <= DayMsecs       ? QStringLiteral("HH:mm")
                          : span <= 8 * DayMsecs ? QStringLiteral("dd.MM HH:mm")
                                                 : QStringLiteral("dd.MM.yyyy"));
    // A new range is announced by the axis, which redraws; the same range is not.
    const bool same = timeRange() == std::pair{from, to};
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    if (same)
        redraw();
}

// What is drawn follows the time shown and the pixels across it; the values' axes stay.
void ChartWindow::redraw()
{
    // This guard stops redraw() from being entered again by signals emitted while it replaces the
    // series and resets the axes.
    if (m_redrawing)
        return;
    m_redrawing = true;
    const auto [from, to] = timeRange();
    // One column per pixel, and at least one column.
    const int columns = std::max(1, int(m_chart->plotArea().width()));
    // The value axes are read here and set back after replace(), so new points never move them;
    // only fitValues() chooses their ranges.
    const qreal temperatureMin = m_temperatureAxis->min(), temperatureMax = m_temperatureAxis->max();
    const qreal phMin = m_phAxis->min(), phMax = m_phAxis->max();
    // The service's history as it came, then the live samples reduced here.
    QList<QPointF> temperature = m_given ? pointsWithin(m_given->temperature, from, to) : QList<QPointF>();
    QList<QPointF> ph = m_given ? pointsWithin(m_given->ph, from, to) : QList<QPointF>();
    std::vector<SeriesReduction::Period> periods;
    if (m_given) {
        for (const SeriesReduction::Period& period : m_given->alarms) {
            // Periods overlapping the shown time are cut to it: 10:00 to 10:30 with the view
            // starting at 10:15 gives 10:15 to 10:30.
            if (period.end >= from && period.start <= to)
                periods.push_back({std::max(period.start, from), std::min(period.end, to)});
        }
    }
    // Live points come after the given ones in time, because setServiceHistory() removed every
    // live sample up to the summary's end.
    temperature += SeriesReduction::reduce(m_samples, SeriesReduction::Value::Temperature, from, to, columns);
    ph += SeriesReduction::reduce(m_samples, SeriesReduction::Value::Ph, from, to, columns);
    const std::vector<SeriesReduction::Period> live = SeriesReduction::alarmPeriods(m_samples, from, to);
    periods.insert(periods.end(), live.begin(), live.end());
    m_temperature->replace(temperature);
    m_ph->replace(ph);
    m_temperatureAxis->setRange(temperatureMin, temperatureMax);
    m_phAxis->setRange(phMin, phMax);
    m_view->setAlarmPeriods(std::move(periods));
    m_redrawing = false;
}

void ChartWindow::fitValues()
{
    const auto fit = [](const QList<QPointF>& points, QValueAxis* axis, double fallbackMin,
                        double fallbackMax, double margin) {
        // With nothing shown, the axis gets fixed defaults without nice numbers: 20 to 30 °C and
        // pH 6 to 8.
        if (points.isEmpty())
            return axis->setRange(fallbackMin, fallbackMax);
        const auto [low, high] = std::minmax_element(
            points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        // Temperatures from 21.3 to 24.8 give 20.8 to 25.3 before applyNiceNumbers() rounds the
        // range outward.
        axis->setRange(low->y() - margin, high->y() + margin);
        axis->applyNiceNumbers();
    };
    // This reads the series as last drawn, so it must come after setTimeRange(), whose redraw
    // fills them.
    fit(m_temperature->points(), m_temperatureAxis, 20, 30, 0.5);
    fit(m_ph->points(), m_phAxis, 6, 8, 0.1);
}

void ChartWindow::showPointer(const QPointF& value)
{
    const auto [from, to] = timeRange();
    const qint64 at = timeWithin(value.x(), from, to);
    // The service's points answer when there are no live samples, or when the pointer lies before
    // the first one.
    if (m_given && (m_samples.empty() || at < m_samples.front().msecs)) {
        // The service's points: each value's nearest, and the alarm at that time.
        const QPointF* temperature = nearestPoint(m_given->temperature, at);
        const QPointF* ph = nearestPoint(m_given->ph, at);
        if (!temperature || !ph)
            return m_pointerLabel->clear();
        // The time shown is that of the temperature point; the nearest pH point may lie at another
        // x.
        const qint64 shown = qint64(temperature->x());
        QString text =
            QDateTime::fromMSecsSinceEpoch(shown).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
            tr("   temperatura %1 °C   pH %2").arg(decimal(temperature->y(), 1), decimal(ph->y(), 2));
        for (const SeriesReduction::Period& period : m_given->alarms) {
            if (shown >= period.start && shown <= period.end) {
                text += tr("   alarm");
                break;
            }
        }
        return m_pointerLabel->setText(text);
    }
    const auto next = std::lower_bound(m_samples.begin(), m_samples.end(), at,
                                       [](const HistorySample& s, qint64 t) { return s.msecs < t; });
    if (m_samples.empty())
        return m_pointerLabel->clear();
    auto nearest = next;
    // The same nearest rule as nearestPoint(): past the end the last sample is taken, and a tie
    // goes to the later sample.
    if (next == m_samples.end() || (next != m_samples.begin() && at - (next - 1)->msecs < next->msecs - at))
        nearest = next - 1;
    QString text =
        QDateTime::fromMSecsSinceEpoch(nearest->msecs).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
        tr("   temperatura %1 °C   pH %2").arg(decimal(nearest->temperature, 1), decimal(nearest->ph, 2));
    if (nearest->alarm)
        text += tr("   alarm");
    m_pointerLabel->setText(text);
}
