#include "editorhandlers.h"

#include "editoradapter.h"
#include "gauge.h"
#include "spinedit.h"
#include "timeedit.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <cmath>

namespace {

// The second edit of a time pair stays at least `margin` after the first (HHMM,
// so 100 is one hour). The bound moves only when the second edit changes.
struct TimePair
{
    const char* first;
    const char* second;
    int margin;
    void (EditorHandlers::*handler)();
};
const TimePair timePairs[] = {
    {"CurrencyEdit1", "CurrencyEdit2", 600, &EditorHandlers::CurrencyEdit2Change},
    {"CurrencyEdit7", "CurrencyEdit8", 100, &EditorHandlers::CurrencyEdit8Change},
    {"CurrencyEdit9", "CurrencyEdit10", 100, &EditorHandlers::CurrencyEdit10Change},
    {"CurrencyEdit11", "CurrencyEdit12", 100, &EditorHandlers::CurrencyEdit12Change},
};

// After a down step the maximum stays at least `margin` (in the spin's own units:
// 0.5 is 5 tenths, 0.05 is 5 hundredths) above the minimum.
struct SpinPair
{
    const char* minimum;
    const char* maximum;
    int margin;
    void (EditorHandlers::*handler)();
};
const SpinPair spinPairs[] = {
    {"RxSpinEdit1", "RxSpinEdit2", 5, &EditorHandlers::RxSpinEdit2BottomClick},
    {"RxSpinEdit3", "RxSpinEdit4", 5, &EditorHandlers::RxSpinEdit4BottomClick},
    {"RxSpinEdit7", "RxSpinEdit8", 5, &EditorHandlers::RxSpinEdit8BottomClick},
    {"RxSpinEdit9", "RxSpinEdit10", 5, &EditorHandlers::RxSpinEdit10BottomClick},
};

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
      m_panel(c.widget(QStringLiteral("GroupBox14"))),
      m_downloadGauge(c.control<Gauge>(QStringLiteral("Gauge1"))),
      m_fileLabel(c.control<QLabel>(QStringLiteral("RxLabel1"))),
      m_openFolder([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
{
    for (const TimePair& p : timePairs)
        connect(c.control<TimeEdit>(QLatin1String(p.second)), &TimeEdit::changed, this, p.handler);
    for (const SpinPair& p : spinPairs)
        connect(c.control<SpinEdit>(QLatin1String(p.maximum)), &SpinEdit::bottomClicked, this, p.handler);
    connect(m_kh, &SpinEdit::changed, this, &EditorHandlers::RxSpinEdit12Change);
    connect(m_extraModule, &QAbstractButton::toggled, this, &EditorHandlers::CheckBox3Click);
    connect(m_autoTopUp, &QAbstractButton::toggled, this, &EditorHandlers::CheckBox1019Click);

    // The panel sees the pointer move without a button held.
    m_panel->setMouseTracking(true);
    m_panel->installEventFilter(this);
    m_fileLabel->installEventFilter(this);
}

void EditorHandlers::setFolderOpener(FolderOpener opener)
{
    m_openFolder = std::move(opener);
}

static void raiseBound(const WindowEditor& c, const TimePair& p)
{
    auto* second = c.control<TimeEdit>(QLatin1String(p.second));
    second->setMinValue(c.control<TimeEdit>(QLatin1String(p.first))->value() + p.margin);
}

void EditorHandlers::CurrencyEdit2Change()
{
    raiseBound(m_controls, timePairs[0]);
}

void EditorHandlers::CurrencyEdit8Change()
{
    raiseBound(m_controls, timePairs[1]);
}

void EditorHandlers::CurrencyEdit10Change()
{
    raiseBound(m_controls, timePairs[2]);
}

void EditorHandlers::CurrencyEdit12Change()
{
    raiseBound(m_controls, timePairs[3]);
}

static void raiseBound(const WindowEditor& c, const SpinPair& p)
{
    auto* maximum = c.control<SpinEdit>(QLatin1String(p.maximum));
    maximum->setMinValue(c.control<SpinEdit>(QLatin1String(p.minimum))->value() + p.margin);
}

void EditorHandlers::RxSpinEdit2BottomClick()
{
    raiseBound(m_controls, spinPairs[0]);
}

void EditorHandlers::RxSpinEdit4BottomClick()
{
    raiseBound(m_controls, spinPairs[1]);
}

void EditorHandlers::RxSpinEdit8BottomClick()
{
    raiseBound(m_controls, spinPairs[2]);
}

void EditorHandlers::RxSpinEdit10BottomClick()
{
    raiseBound(m_controls, spinPairs[3]);
}

int EditorHandlers::phDayMax(int kh)
{
    return hundredths(7.0 - std::log10(15.0 / (3.0 * kh)));
}

int EditorHandlers::phDayMin(int kh)
{
    return hundredths(7.0 - std::log10(30.0 / (3.0 * kh)));
}

void EditorHandlers::RxSpinEdit12Change()
{
    const int kh = m_kh->value();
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

void EditorHandlers::CheckBox3Click()
{
    // The uncheck made here must not run the other box's handler, or the box just
    // changed would be unchecked in turn.
    if (m_inExclusion)
        return;
    m_inExclusion = true;
    m_autoTopUp->setChecked(false);
    m_inExclusion = false;
}

void EditorHandlers::CheckBox1019Click()
{
    if (m_inExclusion)
        return;
    m_inExclusion = true;
    m_extraModule->setChecked(false);
    m_inExclusion = false;
}

void EditorHandlers::GroupBox14MouseMove()
{
    // A finished download leaves its bar full until the pointer passes over the panel.
    if (m_downloadGauge->progress() == 100)
        m_downloadGauge->setProgress(0);
}

void EditorHandlers::RxLabel1Click()
{
    m_openFolder(m_fileLabel->toolTip());
}

bool EditorHandlers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel && event->type() == QEvent::MouseMove) {
        GroupBox14MouseMove();
    } else if (watched == m_fileLabel && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_fileLabel->rect().contains(mouse->position().toPoint()))
            RxLabel1Click();
    }
    return QObject::eventFilter(watched, event);
}
