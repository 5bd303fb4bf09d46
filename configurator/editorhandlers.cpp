/*
 * Wires the window's controls to small reactions between them. Where a settings-table row has a
 * partner, the second control's lower bound is reset from the partner's value. The KH spin drives
 * the pH limits, and each pair of excluding options unchecks its other box. Mouse events on the
 * panel and the file label clear the download gauge and open the settings folder. Every control is
 * looked up once in the constructor through the editor, which throws if a name is missing or of
 * the wrong kind.
 */
#include "configurator/editorhandlers.h"
#include "configurator/controlnames.h"

#include "configurator/editoradapter.h"
#include "controls/gauge.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"
#include "settings/settingsrules.h"
#include "settings/settingstable.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

EditorHandlers::EditorHandlers(const WindowEditor& c, QObject* parent)
    : QObject(parent), m_controls(c), m_kh(c.control<SpinEdit>(SettingsRules::KhSetting)),
      m_panel(c.widget(controlName(Control::ControlPanel))),
      m_downloadGauge(c.control<Gauge>(controlName(Control::DownloadGauge))),
      m_fileLabel(c.control<QLabel>(controlName(Control::FileLabel))),
      m_openFolder([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
{
    // Only rows with a partner are coupled: a time edit reacts to every change, a spin only when
    // stepped down at its bottom, and a control of any other kind gets no connection.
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
    for (const SettingsRules::Exclusion& e : SettingsRules::Exclusions) {
        for (const Setting s : {e.first, e.second})
            connect(c.control<QAbstractButton>(s), &QAbstractButton::toggled, this,
                    [this, s] { uncheckExcluded(s); });
    }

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
    // The bound is the partner's current value plus the row's margin; for example, a partner at
    // 480 with margin 15 makes 495 the lowest value this edit accepts.
    edit->setMinValue(m_controls.control<TimeEdit>(*row.partner)->value() + row.margin);
}

void EditorHandlers::followSpinMinimum(Setting maximum)
{
    const SettingsTable::Row& row = SettingsTable::rowOf(maximum);
    auto* spin = m_controls.control<SpinEdit>(maximum);
    spin->setMinValue(m_controls.control<SpinEdit>(*row.partner)->value() + row.margin);
}

void EditorHandlers::applyPhBandFromKh()
{
    // As typed: a sign typed first is no KH yet (nothing is set), and no text at all reads
    // as the bottom.
    const int kh = m_kh->typedValue().value_or(m_kh->minValue());
    // setPhLimits calls back once per limit; the callback returns what the spin holds after
    // setValue, so a value the spin clamped is what the rules get back, not the one they asked
    // for.
    SettingsRules::setPhLimits(kh, [this](Setting limit, int value) {
        auto* spin = m_controls.control<SpinEdit>(limit);
        spin->setValue(value);
        return spin->value();
    });
}

void EditorHandlers::uncheckExcluded(Setting changed)
{
    // The uncheck made here must not run the other box's handler, or the box just
    // changed would be unchecked in turn.
    if (m_inExclusion)
        return;
    const std::optional<Setting> other = SettingsRules::excludedBy(changed);
    if (!other)
        return;
    m_inExclusion = true;
    m_controls.control<QAbstractButton>(*other)->setChecked(false);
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
        // Only a left-button release that ends inside the label counts as a click, so pressing and
        // then dragging off the label opens nothing.
        if (mouse->button() == Qt::LeftButton && m_fileLabel->rect().contains(mouse->position().toPoint()))
            openSettingsFolder();
    }
    // No event is swallowed: the panel and the label still receive every event after these
    // reactions.
    return QObject::eventFilter(watched, event);
}
