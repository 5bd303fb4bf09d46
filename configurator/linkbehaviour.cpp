#include "configurator/linkbehaviour.h"

#include "configurator/editorbehaviour.h"
#include "configurator/filehandlers.h"
#include "configurator/historyrecorder.h"
#include "configurator/mainform.h"
#include "controls/dateedit.h"
#include "controls/gauge.h"
#include "controls/inputlock.h"
#include "controls/messages.h"
#include "controls/switch.h"
#include "controls/timeedit.h"
#include "link/controllersession.h"
#include "link/serialport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>

namespace {

constexpr int TimeEntryDigits = 6;

QString resetQuestion()
{
    return QCoreApplication::translate("LinkBehaviour",
                                       "Czy napewno chcesz zapisać w pamięci wartości domyślne ?") +
           QStringLiteral("\r\n") + QString(13, u' ') +
           QCoreApplication::translate("LinkBehaviour", "Aktualne ustawienia zostaną skasowane ...");
}

QString resetCaption()
{
    return QCoreApplication::translate("LinkBehaviour", " Ustawienie wartości domyślnych");
}

QString deviceLost()
{
    return QCoreApplication::translate("LinkBehaviour", "Połączenie ze sterownikiem zostało przerwane: "
                                                        "urządzenie portu zostało odłączone.");
}

} // namespace

LinkBehaviour::LinkBehaviour(MainForm& form, SettingsEditor& editor, SerialPort& port, Line& line,
                             QObject* parent)
    : QObject(parent), m_form(form),
      m_session(std::make_unique<ControllerSession>(port, line, form.image(), editor)),
      m_switch(qobject_cast<Switch*>(control(Control::ConnectionSwitch))),
      m_downloadGauge(qobject_cast<Gauge*>(control(Control::DownloadGauge))),
      m_uploadGauge(qobject_cast<Gauge*>(control(Control::UploadGauge))),
      m_history(new HistoryRecorder(editor, this))
{
    port.setPort(form.port());
    connect(&form, &MainForm::portChanged, this, [&port](const QString& name) { port.setPort(name); });

    form.setSwitchHandlers([this] { connectAtSwitch(); }, [this] { disconnectAtSwitch(); });

    const auto onClick = [this](Control button, void (LinkBehaviour::*handler)()) {
        connect(qobject_cast<QAbstractButton*>(control(button)), &QAbstractButton::clicked, this, handler);
    };
    onClick(Control::SendButton, &LinkBehaviour::sendSettings);
    onClick(Control::ReadButton, &LinkBehaviour::readSettings);
    onClick(Control::ClockButton, &LinkBehaviour::setClockFromPc);
    onClick(Control::FactoryResetButton, &LinkBehaviour::factoryReset);
    onClick(Control::ClockPanelExit, &LinkBehaviour::closeClockPanel);
    onClick(Control::ClockPanelSet, &LinkBehaviour::setClockByHand);
    connect(qobject_cast<TimeEdit*>(control(Control::TimeEntry)), &TimeEdit::changed, this,
            &LinkBehaviour::timeEntryChanged);
    control(Control::ClockLabel)->installEventFilter(this);
    connect(&form, &MainForm::closing, this, &LinkBehaviour::sayGoodbyeAtExit);

    ControllerSession* session = m_session.get();
    connect(session, &ControllerSession::uploadProgress, m_uploadGauge, &Gauge::setProgress);
    connect(session, &ControllerSession::uploadSent, m_uploadGauge, &QWidget::hide);
    connect(session, &ControllerSession::connectionEnded, this, &LinkBehaviour::showDisconnected);
    connect(session, &ControllerSession::connectionLost, this, [] { Messages::showError(deviceLost()); });
    connect(session, &ControllerSession::dumpProgress, this, &LinkBehaviour::showDumpProgress);
    connect(session, &ControllerSession::dumpDecoded, m_downloadGauge, &QWidget::hide);
    connect(session, &ControllerSession::dumpFailed, this, [this](const QString& message) {
        m_downloadGauge->hide();
        Messages::showError(message);
    });
    connect(session, &ControllerSession::receiveFailed, this, &Messages::showError);

    connect(session, &ControllerSession::uploadFinished, m_history, [this](const SettingsImage& sent) {
        m_history->keep(sent, SettingsHistory::Operation::Upload);
        m_history->rememberWindow();
    });
    connect(session, &ControllerSession::dumpComplete, m_history, [this, &form] {
        m_history->keep(form.image(), SettingsHistory::Operation::Download);
        m_history->rememberWindow();
    });
    connect(&form.behaviour().files(), &FileHandlers::windowSameAsFile, m_history,
            &HistoryRecorder::rememberWindow);
    connect(&form, &MainForm::closing, m_history, &HistoryRecorder::keepAtClose);
}

LinkBehaviour::~LinkBehaviour()
{
    m_form.setSwitchHandlers({}, {});
}

QWidget* LinkBehaviour::control(Control which) const
{
    return m_form.control(controlName(which));
}

bool LinkBehaviour::eventFilter(QObject* watched, QEvent* event)
{
    // A filter sees clicks that a disabled label would ignore; the label is locked with the
    // control panel while disconnected.
    QWidget* label = control(Control::ClockLabel);
    if (event->type() == QEvent::MouseButtonDblClick && watched == label && label->isEnabled())
        openClockPanel();
    return QObject::eventFilter(watched, event);
}

bool LinkBehaviour::isReadPending() const
{
    return m_session->isReadPending();
}

void LinkBehaviour::endReadRequest()
{
    m_session->endReadRequest();
}

void LinkBehaviour::connectAtSwitch()
{
    const InputLock lock(&m_form);
    Messages::guarded([this] {
        m_session->open();
        m_form.setConnectedState(true);
    });
}

void LinkBehaviour::disconnectAtSwitch()
{
    if (m_showingDisconnected)
        return;
    const InputLock lock(&m_form);
    Messages::guarded([this] { m_session->close(); });
}

void LinkBehaviour::showDisconnected()
{
    m_showingDisconnected = true;
    m_downloadGauge->hide();
    // A failed upload leaves its gauge over the send button, which would take its clicks for good.
    m_uploadGauge->hide();
    m_switch->setOn(false);
    m_form.setConnectedState(false);
    m_showingDisconnected = false;
}

void LinkBehaviour::sendSettings()
{
    const InputLock lock(&m_form);
    Messages::guarded([this] {
        m_uploadGauge->setProgress(0);
        m_uploadGauge->show();
        m_session->sendSettings();
    });
}

void LinkBehaviour::readSettings()
{
    const InputLock lock(&m_form);
    Messages::guarded([this] {
        m_downloadGauge->setProgress(0);
        m_session->readSettings();
    });
}

void LinkBehaviour::showDumpProgress(int percent)
{
    m_downloadGauge->show();
    // Disabled while the piece is taken, as the window always did; this moves a focus out of it.
    QWidget* panel = control(Control::ControlPanel);
    panel->setEnabled(false);
    m_downloadGauge->setProgress(percent);
    panel->setEnabled(true);
}

void LinkBehaviour::setClockFromPc()
{
    const InputLock lock(&m_form);
    Messages::guarded([this] { m_session->setClockFromPc(); });
}

void LinkBehaviour::factoryReset()
{
    const InputLock lock(&m_form);
    Messages::guarded([this] {
        if (Messages::ask(resetQuestion(), resetCaption(), QMessageBox::Ok | QMessageBox::Cancel) !=
            QMessageBox::Ok)
            return;
        m_session->factoryReset();
    });
}

void LinkBehaviour::fillEmptyDate()
{
    auto* date = qobject_cast<DateEdit*>(control(Control::DateEntry));
    if (date->isEmpty())
        date->setDate(m_session->clock().now().date());
}

void LinkBehaviour::openClockPanel()
{
    control(Control::ClockPanel)->show();
    fillEmptyDate();
}

void LinkBehaviour::timeEntryChanged()
{
    const auto* entry = qobject_cast<TimeEdit*>(control(Control::TimeEntry));
    // The set button lies under the exit button: only a full HHMMSS uncovers it.
    control(Control::ClockPanelExit)->setVisible(entry->entryText().size() != TimeEntryDigits);
}

void LinkBehaviour::closeClockPanel()
{
    control(Control::ClockPanel)->hide();
}

void LinkBehaviour::setClockByHand()
{
    const InputLock lock(&m_form);
    Messages::guarded([this] {
        fillEmptyDate();
        const auto* dateEdit = qobject_cast<DateEdit*>(control(Control::DateEntry));
        const std::optional<QDate> date = dateEdit->date();
        if (!date)
            throw ConversionError::notDate(dateEdit->text());
        const auto* entry = qobject_cast<TimeEdit*>(control(Control::TimeEntry));
        m_session->setClockByHand(entry->entryText(), *date);
        closeClockPanel();
    });
}

void LinkBehaviour::sayGoodbyeAtExit()
{
    // The window is closing already: a second close would say goodbye twice.
    const InputLock lock(&m_form, InputLock::Close::Dropped);
    m_session->sayGoodbyeAtExit();
}
