/*
 * Keeps the configurator window's dependent controls in step with the controls that drive them.
 * The constructor looks up every control once by object name and groups them into rule records: a
 * checkbox with the editors it enables, and a timer box that can be switched to a dedicated
 * output. It then connects each driving signal to the matching apply method and runs them all once
 * through applyInterlocks. Every apply method writes through the change-only helpers below, so
 * running the rules again with unchanged inputs costs nothing. A single-shot precise timer re-arms
 * itself after each timeout to refresh the clock label just after each second boundary, reading
 * the time from a replaceable Clock.
 */
#include "configurator/interlocks.h"
#include "configurator/controlnames.h"

#include "configurator/editoradapter.h"
#include "settings/programmes.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QGroupBox>
#include <QLabel>

namespace {

// Setting a property to the value it already has must cost nothing and repaint
// nothing: the rules are applied again and again with unchanged results.
void setEnabled(QWidget* w, bool on)
{
    // The widget's own flag, not isEnabled(): a disabled section must not make
    // its children look disabled to us while it is not connected.
    if (w->testAttribute(Qt::WA_ForceDisabled) != on)
        return;
    // WA_ForceDisabled is set only when this widget itself was disabled, so the test above returns
    // when the widget is already in the asked state: forced with on false, or not forced with on
    // true. Only the other two cases reach this call and flip the state.
    w->setEnabled(on);
}

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setTitle(QGroupBox* box, const QString& title)
{
    if (box->title() != title)
        box->setTitle(title);
}

void setHint(QWidget* w, const QString& hint)
{
    if (w->toolTip() != hint)
        w->setToolTip(hint);
}

// Enabled states only, so the label still greys out while its section is disabled.
void setTextColor(QLabel* label, const QColor& color)
{
    // Works on a copy of the label's palette and writes it back only when a colour has to change.
    QPalette palette = label->palette();
    // Both enabled groups must already hold the colour to skip. The Disabled group is never
    // touched, so it keeps the style's dimmed colour.
    if (palette.color(QPalette::Active, QPalette::WindowText) == color &&
        palette.color(QPalette::Inactive, QPalette::WindowText) == color)
        return;
    for (auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
}

// Rows are numbered 1..48 within timer t = 0..2.
void appendRows(const WindowEditor& controls, int timer, int firstRow, std::vector<QWidget*>& into)
{
    // firstRow is 1-based and the loop runs through the last row of the timer, so firstRow 1 takes
    // the whole timer.
    for (int row = firstRow; row <= Programmes::PerTimer; ++row) {
        // Programmes are numbered across all timers. If PerTimer is 48, timer 2 row 11 gives j = 2
        // * 48 + 11 - 1 = 106.
        const int j = timer * Programmes::PerTimer + row - 1;
        // Each row adds its on and off edits, then one box per day of the week, in that order.
        into.push_back(controls.widget(ProgrammeControls::onTimeEdit(j)));
        into.push_back(controls.widget(ProgrammeControls::offTimeEdit(j)));
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            into.push_back(controls.widget(ProgrammeControls::dayBox(j, d)));
    }
}

// Filter header colours: red while the filter timer is a dedicated output, navy otherwise.
const QColor Red(255, 0, 0);
const QColor Navy(0, 0, 128);

} // namespace

// The clock defaults to the system one until setClock replaces it. Every control is looked up once
// here; the rule methods then use the stored pointers only.
Interlocks::Interlocks(const WindowEditor& c, QObject* parent)
    : QObject(parent), m_clock(std::make_unique<SystemClock>()),
      m_clockLabel(c.control<QLabel>(controlName(Control::ClockLabel))),
      m_synchro(c.control<QAbstractButton>(QStringLiteral("RadioButton1"))),
      m_minSpeed(c.control<QAbstractButton>(QStringLiteral("RadioButton2"))),
      m_cycle(c.control<QAbstractButton>(QStringLiteral("RadioButton3"))),
      m_slider(c.control<QAbstractSlider>(QStringLiteral("RxSlider1"))),
      m_sliderLabel(c.control<QLabel>(controlName(Control::FanSliderLabel))),
      m_filterBox(c.control<QAbstractButton>(QStringLiteral("CheckBox1020"))),
      m_filterHeader(c.control<QLabel>(controlName(Control::FilterHeader)))
{
    // A box and the editors it enables while checked.
    const struct
    {
        // Object name of the checkbox that drives the rule.
        const char* box;
        // Object names of the widgets enabled only while that box is checked.
        std::vector<const char*> dependents;
    } dependencies[] = {
        {"CheckBox1", {"RxSpinEdit14", "Label12"}},
        {"CheckBox2", {"RadioGroup2"}},
        {"CheckBox3", {"RadioGroup1"}},
        {"CheckBox4", {"RadioGroup3"}},
        {"CheckBox5", {"RadioGroup4"}},
    };
    // Each table entry becomes a Dependency, its box looked up as a button and its dependents as
    // plain widgets, so any widget type can be greyed.
    for (const auto& d : dependencies) {
        Dependency rule{c.control<QAbstractButton>(QLatin1String(d.box)), {}};
        for (const char* name : d.dependents)
            rule.dependents.push_back(c.widget(QLatin1String(name)));
        m_dependencies.push_back(std::move(rule));
    }

    // The work and pause editors and their captions, enabled only while the CYKL fan mode is
    // chosen.
    for (const char* name : {"CurrencyEdit5", "CurrencyEdit6", "Label24", "Label25"})
        m_cycleControls.push_back(c.widget(QLatin1String(name)));
    // The four option boxes whose tooltips follow their checked state.
    for (const char* name : {"CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9"})
        m_optionBoxes.push_back(c.control<QAbstractButton>(QLatin1String(name)));

    // A timer used as a dedicated output: its box, caption, and the rows it greys
    // (rows 11..48, or the whole of timer 2 with its headers).
    const struct
    {
        // Object name of the checkbox that turns the timer into a dedicated output.
        const char* box;
        // Object name of the timer's group box, whose title is switched.
        const char* group;
        // Title shown while dedicated. It is marked for translation and translated with tr in the
        // loop below.
        const char* dedicatedTitle;
        // Title shown while the box is a plain timer. It is taken as it stands, untranslated.
        const char* timerTitle;
        // 0-based timer index passed to appendRows.
        int timer;
        // First 1-based row greyed; 1 greys the whole timer.
        int firstRow;
        // Extra widgets greyed along with the rows, such as column headers.
        std::vector<const char*> headers;
    } dedicated[] = {
        {"CheckBox1018",
         "GroupBox13",
         QT_TRANSLATE_NOOP("Interlocks", " 8. Lampa UV "),
         " 8. Timer 1 ",
         0,
         11,
         {}},
        {"CheckBox1019",
         "GroupBox1",
         QT_TRANSLATE_NOOP("Interlocks", " 9. Auto-Dolewka "),
         " 9. Timer 2 ",
         1,
         1,
         {"Label130", "Label31"}},
        {"CheckBox1020",
         "GroupBox9",
         QT_TRANSLATE_NOOP("Interlocks", " 10. Filtr "),
         " 10. Timer 3 ",
         2,
         11,
         {}},
    };
    // Headers go into controls before the rows; applyDedicated greys everything in the list alike,
    // so the order only sets the order of the setEnabled calls.
    for (const auto& d : dedicated) {
        DedicatedTimer rule{c.control<QAbstractButton>(QLatin1String(d.box)),
                            c.control<QGroupBox>(QLatin1String(d.group)),
                            tr(d.dedicatedTitle),
                            QString::fromUtf8(d.timerTitle),
                            {}};
        // Only the second timer lists headers, so only its column captions grey out together with
        // its grid.
        for (const char* name : d.headers)
            rule.controls.push_back(c.widget(QLatin1String(name)));
        appendRows(c, d.timer, d.firstRow, rule.controls);
        m_dedicated.push_back(std::move(rule));
    }

    // Each rule runs when one of the values it depends on changes.
    for (std::size_t i = 0; i < m_dependencies.size(); ++i)
        connect(m_dependencies[i].box, &QAbstractButton::toggled, this,
                [this, i] { applyDependency(m_dependencies[i]); });
    // Switching between the exclusive radios emits toggled on both the old and the new button, so
    // applyFan can run twice per click; the change-only setters make the second run a no-op.
    for (QAbstractButton* b : {m_synchro, m_minSpeed, m_cycle})
        connect(b, &QAbstractButton::toggled, this, [this] { applyFan(); });
    // The hint follows every value change, including changes made from code.
    connect(m_slider, &QAbstractSlider::valueChanged, this, [this] { applySliderHint(); });
    // One handler refreshes all four hints, since each hint depends only on its own box.
    for (QAbstractButton* b : m_optionBoxes)
        connect(b, &QAbstractButton::toggled, this, [this] { applyOptionHints(); });
    // The lambdas capture an index rather than a pointer into the vector. The vectors are filled
    // above and not resized afterwards in this file, so the index stays valid.
    for (std::size_t i = 0; i < m_dedicated.size(); ++i)
        connect(m_dedicated[i].box, &QAbstractButton::toggled, this, [this, i] {
            applyDedicated(m_dedicated[i]);
            // The filter box is also the third dedicated box, so its toggle updates both the timer
            // title and the filter header.
            if (m_dedicated[i].box == m_filterBox)
                applyFilterHeader();
        });

    // Single-shot rather than repeating: each timeout recomputes the delay to the next second, so
    // the wake-up time does not drift.
    m_clockTimer.setSingleShot(true);
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    // Refresh first, then arm the next wake-up.
    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        applyClock();
        scheduleClock();
    });

    // Runs after every connection is made, so the initial states match the values the controls
    // were built with.
    applyInterlocks();
    scheduleClock();
}

void Interlocks::setClock(std::unique_ptr<Clock> clock)
{
    // The label is refreshed at once from the new clock instead of waiting for the next tick.
    m_clock = std::move(clock);
    applyClock();
}

void Interlocks::applyInterlocks()
{
    // The clock comes first, then each rule group. Apart from the filter header, which reads the
    // third dedicated box, each rule reads only its own controls.
    applyClock();
    for (const Dependency& rule : m_dependencies)
        applyDependency(rule);
    applyFan();
    applySliderHint();
    applyOptionHints();
    for (const DedicatedTimer& rule : m_dedicated)
        applyDedicated(rule);
    // Runs after the dedicated loop so that the header matches the filter box's current state.
    applyFilterHeader();
}

// The days table is indexed 0 for Sunday through 6 for Saturday, matching the modulo below.
QString Interlocks::clockCaption(const QDateTime& time)
{
    static const char* const days[] = {
        QT_TRANSLATE_NOOP("Interlocks", "nie"), QT_TRANSLATE_NOOP("Interlocks", "pon"),
        QT_TRANSLATE_NOOP("Interlocks", "wto"), QT_TRANSLATE_NOOP("Interlocks", "sro"),
        QT_TRANSLATE_NOOP("Interlocks", "czw"), QT_TRANSLATE_NOOP("Interlocks", "pia"),
        QT_TRANSLATE_NOOP("Interlocks", "sob")};
    // dayOfWeek() counts Monday 1 .. Sunday 7.
    const int day = time.date().dayOfWeek() % 7;
    // Example: a Sunday at 23:59:01 has dayOfWeek 7, 7 % 7 = 0, which gives " nie 23:59:01". A
    // Monday gives 1 % 7 = 1, "pon".
    return u' ' + tr(days[day]) + u' ' + time.time().toString(QStringLiteral("hh:mm:ss"));
}

void Interlocks::applyClock()
{
    // The caption is built from the injected clock, so a fixed clock yields a fixed caption.
    const QString caption = clockCaption(m_clock->now());
    if (m_clockLabel->text() == caption)
        return;
    // The label is resized to its new text only when the text actually changes.
    m_clockLabel->setText(caption);
    m_clockLabel->adjustSize();
}

void Interlocks::scheduleClock()
{
    // Wake just after the next second starts, so the label turns with the PC's clock.
    const int ms = QTime::currentTime().msec();
    // The delay is taken from the system time, not from m_clock. Example: at msec 998 the timer
    // fires after 4 ms, that is 2 ms into the next second; at msec 0 it fires after 1002 ms.
    m_clockTimer.start(1000 - ms + 2);
}

void Interlocks::applyDependency(const Dependency& rule)
{
    // Every dependent follows the box exactly: checked enables it, unchecked disables it.
    const bool on = rule.box->isChecked();
    for (QWidget* w : rule.dependents)
        setEnabled(w, on);
}

void Interlocks::applyFan()
{
    // Under SYNCHRO both flags are false, so the slider, its label and the cycle controls are all
    // disabled and the label text is left unchanged.
    const bool minSpeed = m_minSpeed->isChecked();
    const bool cycle = m_cycle->isChecked();
    // The slider is usable in either of the two speed modes; the two modes differ only in the
    // caption below.
    setEnabled(m_slider, minSpeed || cycle);
    setEnabled(m_sliderLabel, minSpeed || cycle);
    // Under "SYNCHRO" the label keeps the caption of the mode chosen last.
    if (minSpeed)
        setText(m_sliderLabel, tr("MIN. obroty wiatraka"));
    if (cycle)
        setText(m_sliderLabel, tr("Obroty wiatraka CYKL"));
    // The work and pause editors apply to CYKL alone.
    for (QWidget* w : m_cycleControls)
        setEnabled(w, cycle);
}

void Interlocks::applySliderHint()
{
    // Nearest whole percent; no value 0..255 lies exactly half-way.
    const int percent = (m_slider->value() * 200 + 255) / 510;
    // Example: slider value 128 gives (25600 + 255) / 510 = 50, shown as "50%"; 255 gives 100.
    setHint(m_slider, QString::number(percent) + u'%');
}

void Interlocks::applyOptionHints()
{
    // The tooltip names the action a click would take, so it is the opposite of the current state.
    for (QAbstractButton* b : m_optionBoxes)
        setHint(b, b->isChecked() ? tr("wyłącz") : tr("włącz"));
}

void Interlocks::applyDedicated(const DedicatedTimer& rule)
{
    // A dedicated timer shows the output's title and greys its programme rows; unchecking restores
    // the timer title and re-enables them.
    const bool dedicated = rule.box->isChecked();
    setTitle(rule.group, dedicated ? rule.dedicatedTitle : rule.timerTitle);
    for (QWidget* w : rule.controls)
        setEnabled(w, !dedicated);
}

void Interlocks::applyFilterHeader()
{
    // The header's text and colour both follow the filter box, red while it is a dedicated output.
    const bool filter = m_filterBox->isChecked();
    setText(m_filterHeader, filter ? tr("Wylącz od...............do") : tr("Wlącz od................do"));
    setTextColor(m_filterHeader, filter ? Red : Navy);
}
