#include "configurator/editorhandlers.h"
#include "configurator/controlnames.h"

#include "configurator/editoradapter.h"
#include "controls/gauge.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"
#include "settings/settingstable.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <cmath>

namespace {

int hundredths(double value)
{
    return int(std::lround(value * 100.0));
}

} // namespace

EditorHandlers::EditorHandlers(const WindowEditor& c, QObject* parent)
    : QObject(parent), m_controls(c), m_kh(c.control<SpinEdit>(Setting::Kh)),
      m_phDayMin(c.control<SpinEdit>(Setting::PhDayMin)), m_phDayMax(c.control<SpinEdit>(Setting::PhDayMax)),
      m_phNightMin(c.control<SpinEdit>(Setting::PhNightMin)),
      m_phNightMax(c.control<SpinEdit>(Setting::PhNightMax)),
      m_extraModule(c.control<QAbstractButton>(Setting::ExtraModule)),
      m_autoTopUp(c.control<QAbstractButton>(Setting::Timer2Output)),
      m_panel(c.widget(controlName(Control::ControlPanel))),
      m_downloadGauge(c.control<Gauge>(controlName(Control::DownloadGauge))),
      m_fileLabel(c.control<QLabel>(controlName(Control::FileLabel))),
      m_openFolder([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
{
    for (const SettingsTable::Row& row : SettingsTable::Rows) {
        if (!row.partner)
            continue;
        QWidget* second = c.widget(row.setting);
        if (auto* time = qobject_cast<TimeEdit*>(second))
            connect(time, &TimeEdit::changed, this, [this, s = row.setting] { followTimePartner(s); });
        else if (auto* spin = qobject_cast<SpinEdit*>(second))
            connect(spin, &SpinEdit::bottomClicked, this, [this, s = row.setting] { followSpinMinimum(s); });
    }
    connect(m_kh, &SpinEdit::changed, this, &EditorHandlers::applyPhBandFromKh);
    connect(m_extraModule, &QAbstractButton::toggled, this, &EditorHandlers::uncheckAutoTopUp);
    connect(m_autoTopUp, &QAbstractButton::toggled, this, &EditorHandlers::uncheckExtraModule);

    // The panel sees the pointer move without a button held.
    m_panel->setMouseTracking(true);
    m_panel->installEventFilter(this);
    m_fileLabel->installEventFilter(this);
}

void EditorHandlers::setFolderOpener(FolderOpener opener)
{
    m_openFolder = std::move(opener);
}

void EditorHandlers::followTimePartner(Setting second)
{
    const SettingsTable::Row& row = SettingsTable::rowOf(second);
    auto* edit = m_controls.control<TimeEdit>(second);
    edit->setMinValue(m_controls.control<TimeEdit>(*row.partner)->value() + row.margin);
}

void EditorHandlers::followSpinMinimum(Setting maximum)
{
    const SettingsTable::Row& row = SettingsTable::rowOf(maximum);
    auto* spin = m_controls.control<SpinEdit>(maximum);
    spin->setMinValue(m_controls.control<SpinEdit>(*row.partner)->value() + row.margin);
}

int EditorHandlers::phDayMax(int kh)
{
    return hundredths(7.0 - std::log10(15.0 / (3.0 * kh)));
}

int EditorHandlers::phDayMin(int kh)
{
    return hundredths(7.0 - std::log10(30.0 / (3.0 * kh)));
}

void EditorHandlers::applyPhBandFromKh()
{
    // As typed: a sign typed first is no KH yet, and no text at all reads as the bottom.
    const int kh = m_kh->typedValue().value_or(m_kh->minValue());
    // A sign being typed has no band; the spin holds 0 once it is left.
    if (kh < 0)
        return;
    if (kh == 0) {
        m_phDayMin->setValue(695);
        m_phDayMax->setValue(705);
        m_phNightMin->setValue(700);
        m_phNightMax->setValue(710);
        return;
    }
    m_phDayMax->setValue(phDayMax(kh));
    m_phDayMin->setValue(phDayMin(kh));
    // The night band follows the day values as the spins now hold them.
    m_phNightMin->setValue(m_phDayMin->value() + 5);
    m_phNightMax->setValue(m_phDayMax->value() + 5);
}

void EditorHandlers::uncheckAutoTopUp()
{
    // The uncheck made here must not run the other box's handler, or the box just
    // changed would be unchecked in turn.
    if (m_inExclusion)
        return;
    m_inExclusion = true;
    m_autoTopUp->setChecked(false);
    m_inExclusion = false;
}

void EditorHandlers::uncheckExtraModule()
{
    if (m_inExclusion)
        return;
    m_inExclusion = true;
    m_extraModule->setChecked(false);
    m_inExclusion = false;
}

void EditorHandlers::clearFinishedDownloadGauge()
{
    // A finished download leaves its bar full until the pointer passes over the panel.
    if (m_downloadGauge->progress() == 100)
        m_downloadGauge->setProgress(0);
}

void EditorHandlers::openSettingsFolder()
{
    m_openFolder(m_fileLabel->toolTip());
}

bool EditorHandlers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel && event->type() == QEvent::MouseMove) {
        clearFinishedDownloadGauge();
    } else if (watched == m_fileLabel && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_fileLabel->rect().contains(mouse->position().toPoint()))
            openSettingsFolder();
    }
    return QObject::eventFilter(watched, event);
}
