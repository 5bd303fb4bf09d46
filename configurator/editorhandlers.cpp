#include "configurator/editorhandlers.h"
#include "configurator/controlnames.h"

#include "configurator/editoradapter.h"
#include "settings/editorpairs.h"
#include "controls/gauge.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"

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
    : QObject(parent), m_controls(c), m_kh(c.control<SpinEdit>(QStringLiteral("RxSpinEdit12"))),
      m_phDayMin(c.control<SpinEdit>(QStringLiteral("RxSpinEdit7"))),
      m_phDayMax(c.control<SpinEdit>(QStringLiteral("RxSpinEdit8"))),
      m_phNightMin(c.control<SpinEdit>(QStringLiteral("RxSpinEdit9"))),
      m_phNightMax(c.control<SpinEdit>(QStringLiteral("RxSpinEdit10"))),
      m_extraModule(c.control<QAbstractButton>(QStringLiteral("CheckBox3"))),
      m_autoTopUp(c.control<QAbstractButton>(QStringLiteral("CheckBox1019"))),
      m_panel(c.widget(controlName(Control::ControlPanel))),
      m_downloadGauge(c.control<Gauge>(controlName(Control::DownloadGauge))),
      m_fileLabel(c.control<QLabel>(controlName(Control::FileLabel))),
      m_openFolder([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
{
    for (std::size_t i = 0; i < std::size(EditorPairs::TimePairs); ++i)
        connect(c.control<TimeEdit>(QLatin1String(EditorPairs::TimePairs[i].second)), &TimeEdit::changed,
                this, [this, i] { followTimePartner(i); });
    for (std::size_t i = 0; i < std::size(EditorPairs::SpinPairs); ++i)
        connect(c.control<SpinEdit>(QLatin1String(EditorPairs::SpinPairs[i].second)),
                &SpinEdit::bottomClicked, this, [this, i] { followSpinMinimum(i); });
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

void EditorHandlers::followTimePartner(std::size_t pair)
{
    const EditorPairs::Pair& p = EditorPairs::TimePairs[pair];
    auto* second = m_controls.control<TimeEdit>(QLatin1String(p.second));
    second->setMinValue(m_controls.control<TimeEdit>(QLatin1String(p.first))->value() + p.margin);
}

void EditorHandlers::followSpinMinimum(std::size_t pair)
{
    const EditorPairs::Pair& p = EditorPairs::SpinPairs[pair];
    auto* maximum = m_controls.control<SpinEdit>(QLatin1String(p.second));
    maximum->setMinValue(m_controls.control<SpinEdit>(QLatin1String(p.first))->value() + p.margin);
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
