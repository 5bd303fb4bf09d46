#include "linkbehaviour.h"

#include "dateedit.h"
#include "errors.h"
#include "gauge.h"
#include "line.h"
#include "mainform.h"
#include "messages.h"
#include "schedule.h"
#include "serialport.h"
#include "settingscodec.h"
#include "settingsimage.h"
#include "switch.h"
#include "timeedit.h"

#include <QAbstractButton>
#include <QEvent>
#include <exception>

namespace {

// Lines a dump must hold before it is decoded: lines 0..2045 complete, 2046 begun.
constexpr int DumpTrigger = 2046;
constexpr int TimeEntryDigits = 6;

const QString ResetQuestion = QStringLiteral("Czy napewno chcesz zapisać w pamięci wartości domyślne ?") +
                              QStringLiteral("\r\n") + QString(13, u' ') +
                              QStringLiteral("Aktualne ustawienia zostaną skasowane ...");
const QString ResetCaption = QStringLiteral(" Ustawienie wartości domyślnych");

} // namespace

LinkBehaviour::LinkBehaviour(MainForm& form, SettingsEditor& editor, SerialPort& port, Line& line,
                             QObject* parent)
    : QObject(parent), m_form(form), m_editor(editor), m_port(port), m_line(line),
      m_clock(std::make_unique<SystemClock>()), m_switch(form.control<Switch>(QStringLiteral("RxSwitch1"))),
      m_downloadGauge(form.control<Gauge>(QStringLiteral("Gauge1"))),
      m_uploadGauge(form.control<Gauge>(QStringLiteral("Gauge2")))
{
    m_port.setPort(form.port());
    connect(&form, &MainForm::portChanged, this, [this](const QString& name) { m_port.setPort(name); });

    form.setSwitchHandlers([this] { RxSwitch1On(); }, [this] { RxSwitch1Off(); });

    const auto onClick = [this](const char* name, void (LinkBehaviour::*handler)()) {
        connect(qobject_cast<QAbstractButton*>(control(name)), &QAbstractButton::clicked, this, handler);
    };
    onClick("SpeedButton3", &LinkBehaviour::SpeedButton3Click);
    onClick("SpeedButton4", &LinkBehaviour::SpeedButton4Click);
    onClick("SpeedButton5", &LinkBehaviour::SpeedButton5Click);
    onClick("SpeedButton7", &LinkBehaviour::SpeedButton7Click);
    onClick("SpeedButton8", &LinkBehaviour::SpeedButton8Click);
    onClick("SpeedButton9", &LinkBehaviour::SpeedButton9Click);
    connect(qobject_cast<TimeEdit*>(control("CurrencyEdit303")), &TimeEdit::changed, this,
            &LinkBehaviour::CurrencyEdit303Change);
    control("Label5")->installEventFilter(this);

    connect(&m_port, &SerialPort::rxChar, this, &LinkBehaviour::ComPortRxChar);
    connect(&form, &MainForm::closing, this, &LinkBehaviour::sayGoodbyeAtExit);
}

LinkBehaviour::~LinkBehaviour()
{
    m_form.setSwitchHandlers({}, {});
}

void LinkBehaviour::setClock(std::unique_ptr<LinkClock> clock)
{
    m_clock = std::move(clock);
}

QWidget* LinkBehaviour::control(const char* name) const
{
    return m_form.control(QLatin1String(name));
}

bool LinkBehaviour::eventFilter(QObject* watched, QEvent* event)
{
    // A filter sees clicks that a disabled label would ignore; the label is locked with the
    // control panel while disconnected.
    QWidget* label = control("Label5");
    if (event->type() == QEvent::MouseButtonDblClick && watched == label && label->isEnabled())
        Label5DblClick();
    return QObject::eventFilter(watched, event);
}

void LinkBehaviour::RxSwitch1On()
{
    Messages::guarded([this] { connectAtSwitch(); });
}

void LinkBehaviour::RxSwitch1Off()
{
    Messages::guarded([this] { disconnectAtSwitch(); });
}

void LinkBehaviour::SpeedButton3Click()
{
    Messages::guarded([this] { upload(); });
}

void LinkBehaviour::SpeedButton4Click()
{
    Messages::guarded([this] { requestDump(); });
}

void LinkBehaviour::SpeedButton5Click()
{
    Messages::guarded([this] { syncClock(); });
}

void LinkBehaviour::SpeedButton7Click()
{
    Messages::guarded([this] { factoryReset(); });
}

void LinkBehaviour::SpeedButton9Click()
{
    Messages::guarded([this] { setClockByHand(); });
}

void LinkBehaviour::ComPortRxChar(int count)
{
    // An error box from an earlier piece runs its own event loop; what arrives meanwhile stays
    // queued in the port and is taken once that piece is done, instead of stacking boxes.
    if (m_receiving)
        return;
    m_receiving = true;
    Messages::guarded([&] { receive(count); });
    m_receiving = false;
    if (m_port.isConnected() && m_port.waiting() > 0) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_port.isConnected() && m_port.waiting() > 0)
                    ComPortRxChar(m_port.waiting());
            },
            Qt::QueuedConnection);
    }
}

void LinkBehaviour::connectAtSwitch()
{
    m_port.open();
    play(Schedules::connectSignal(), m_line);
    m_form.setConnectedState(true);
}

void LinkBehaviour::disconnectAtSwitch()
{
    m_downloadGauge->hide();
    // A failed upload leaves its gauge over the send button, which would take its clicks for good.
    m_uploadGauge->hide();
    endConnection();
}

void LinkBehaviour::sayGoodbye()
{
    if (!m_port.isConnected())
        return;
    try {
        play(Schedules::goodbye(), m_line);
    } catch (const SerialError&) {
        // A port whose writes fail (adapter unplugged) must not stay open: skip the rest.
        m_port.close();
        throw;
    }
    m_port.close();
}

void LinkBehaviour::endConnection()
{
    m_readPending = false;
    std::exception_ptr failure;
    try {
        sayGoodbye();
    } catch (const SerialError&) {
        failure = std::current_exception();
    }
    // The window ends disconnected whatever the line did; the error is shown afterwards.
    m_form.setConnectedState(false);
    if (failure)
        std::rethrow_exception(failure);
}

void LinkBehaviour::upload()
{
    m_uploadGauge->setProgress(0);
    m_uploadGauge->show();
    play(Schedules::uploadAnnouncement(), m_line);
    SettingsImage& image = m_form.image();
    EncodeSettings(image, m_editor, 0);
    play(Schedules::slotStream(image), m_line, [this](int percent) { m_uploadGauge->setProgress(percent); });
    m_uploadGauge->hide();
    m_switch->setOn(false);
    endConnection();
}

void LinkBehaviour::requestDump()
{
    m_downloadGauge->setProgress(0);
    m_form.memo().clear();
    m_readPending = true;
    play(Schedules::readRequest(), m_line);
}

void LinkBehaviour::receive(int count)
{
    const QByteArray received = m_port.read(count);
    if (!m_readPending)
        return;
    QWidget* panel = control("GroupBox14");
    m_downloadGauge->show();
    panel->setEnabled(false);
    LineBuffer& memo = m_form.memo();
    memo.append(QString::fromLatin1(received));
    const int lines = memo.lineCount();
    m_downloadGauge->setProgress(int(100LL * lines / 2047));
    panel->setEnabled(true);
    if (lines <= DumpTrigger)
        return;
    SettingsImage& image = m_form.image();
    for (int k = 0; k < SettingsImage::SlotCount; ++k)
        image.setSlot(k, memo.line(k));
    DecodeSettings(image, m_editor);
    m_downloadGauge->hide();
}

void LinkBehaviour::endReadRequest()
{
    m_readPending = false;
}

void LinkBehaviour::syncClock()
{
    // Taken once, so the frame names one instant however long the sending takes.
    const QDateTime now = m_clock->now();
    play(Schedules::clockSync(now.time(), Schedules::dayDigit(now.date())), m_line);
}

void LinkBehaviour::factoryReset()
{
    if (Messages::ask(ResetQuestion, ResetCaption, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    play(Schedules::factoryReset(), m_line);
    m_switch->setOn(false);
    endConnection();
}

void LinkBehaviour::fillEmptyDate()
{
    auto* date = qobject_cast<DateEdit*>(control("DateEdit1"));
    if (date->isEmpty())
        date->setDate(m_clock->now().date());
}

void LinkBehaviour::Label5DblClick()
{
    control("GroupBox10")->show();
    fillEmptyDate();
}

void LinkBehaviour::CurrencyEdit303Change()
{
    const auto* entry = qobject_cast<TimeEdit*>(control("CurrencyEdit303"));
    // The set button lies under the exit button: only a full HHMMSS uncovers it.
    control("SpeedButton8")->setVisible(entry->entryText().size() != TimeEntryDigits);
}

void LinkBehaviour::SpeedButton8Click()
{
    control("GroupBox10")->hide();
}

void LinkBehaviour::setClockByHand()
{
    fillEmptyDate();
    const auto* dateEdit = qobject_cast<DateEdit*>(control("DateEdit1"));
    const std::optional<QDate> date = dateEdit->date();
    if (!date)
        throw ConversionError::notDate(dateEdit->text());
    const auto* entry = qobject_cast<TimeEdit*>(control("CurrencyEdit303"));
    play(Schedules::manualClockSet(entry->entryText(), Schedules::dayDigit(*date)), m_line);
    control("GroupBox10")->hide();
}

void LinkBehaviour::sayGoodbyeAtExit()
{
    try {
        m_port.open();
        play(Schedules::goodbye(), m_line);
    } catch (const SerialError&) {
        // No port, or one that fails: the window closes all the same.
    }
    m_port.close();
    m_readPending = false;
}
