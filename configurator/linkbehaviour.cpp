#include "configurator/linkbehaviour.h"

#include "configurator/editorbehaviour.h"
#include "configurator/filehandlers.h"
#include "configurator/historyrecorder.h"
#include "configurator/mainform.h"
#include "configurator/remotelink.h"
#include "controls/dateedit.h"
#include "controls/gauge.h"
#include "controls/inputlock.h"
#include "controls/messages.h"
#include "controls/switch.h"
#include "controls/timeedit.h"
#include "core/printabletext.h"
#include "link/controllersession.h"
#include "link/schedule.h"
#include "link/serialport.h"
#include "mqtt/mqttaddress.h"
#include "remote/brokersettings.h"
#include "settings/settingscodec.h"
#include "settings/settingsreport.h"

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

QString serviceLinkLost(const QString& reason)
{
    return QCoreApplication::translate("LinkBehaviour", "Połączenie ze sterownikiem zostało przerwane: %1")
        .arg(reason);
}

// What the window says when the service did not carry a command out.
QString notCarriedOut(const CommandResult& result, const QString& name)
{
    const QString controller = printableText(name);
    switch (result.status) {
    case CommandStatus::Ok:
        break;
    case CommandStatus::Busy:
        return QCoreApplication::translate("LinkBehaviour",
                                           "Usługa sterownika %1 wykonuje teraz inne polecenie; nic nie "
                                           "zostało wysłane. Spróbuj ponownie za chwilę.")
            .arg(controller);
    case CommandStatus::Refused:
        if (result.notAllowed)
            return QCoreApplication::translate("LinkBehaviour",
                                               "Usługa sterownika %1 nie ma pozwolenia na to polecenie; nic "
                                               "nie zostało wysłane. Pozwala na nie opcja --commands usługi.")
                .arg(controller);
        return QCoreApplication::translate("LinkBehaviour", "Usługa sterownika %1 odrzuciła polecenie: %2")
            .arg(controller, printableText(result.reason));
    case CommandStatus::Error:
        return QCoreApplication::translate("LinkBehaviour", "Usługa sterownika %1 nie wykonała polecenia: %2")
            .arg(controller, printableText(result.reason));
    }
    return {};
}

} // namespace

LinkBehaviour::LinkBehaviour(MainForm& form, SettingsEditor& editor, SerialPort& port, Line& line,
                             QObject* parent)
    : QObject(parent), m_form(form), m_editor(editor), m_remote(new RemoteLink(this)),
      m_brokerSource(&BrokerSettings::load),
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
    m_clockLabel = control(Control::ClockLabel);
    m_clockLabel->installEventFilter(this);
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
        m_history->keep(sent, SettingsHistory::Operation::Upload, m_form.port());
        m_history->rememberWindow();
    });
    connect(session, &ControllerSession::dumpComplete, m_history, [this, &form] {
        m_history->keep(form.image(), SettingsHistory::Operation::Download, m_form.port());
        m_history->rememberWindow();
    });
    connect(&form.behaviour().files(), &FileHandlers::windowSameAsFile, m_history,
            &HistoryRecorder::rememberWindow);
    connect(&form, &MainForm::closing, m_history, &HistoryRecorder::keepAtClose);
    connect(m_remote, &RemoteLink::lost, this, &LinkBehaviour::remoteLost);
}

void LinkBehaviour::setBrokerSource(std::function<BrokerSettings()> source)
{
    m_brokerSource = std::move(source);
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
    if (event->type() == QEvent::MouseButtonDblClick && m_clockLabel && watched == m_clockLabel &&
        m_clockLabel->isEnabled())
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
        if (MqttAddress::looksRemote(m_form.port())) {
            connectRemote();
        } else {
            try {
                m_session->open();
            } catch (const SerialError& e) {
                if (e.serviceAddress().isEmpty())
                    throw;
                // The box says why the port would not open, and offers the service that holds it.
                const QString question = QString::fromUtf8(e.what()) + QStringLiteral("\n\n") +
                                         tr("Połączyć się ze sterownikiem przez usługę?");
                if (Messages::ask(question, Messages::applicationTitle(),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                    return;
                m_form.choosePort(e.serviceAddress());
                connectRemote();
            }
        }
        m_form.setConnectedState(true);
    });
}

void LinkBehaviour::connectRemote()
{
    m_remote->connectTo(m_form.port(), m_brokerSource());
}

void LinkBehaviour::disconnectAtSwitch()
{
    if (m_showingDisconnected)
        return;
    const InputLock lock(&m_form);
    if (m_remote->isConnected() || MqttAddress::looksRemote(m_form.port())) {
        // The service says its goodbye after each command: leaving takes nothing more.
        m_remote->leave();
        showDisconnected();
        return;
    }
    Messages::guarded([this] { m_session->close(); });
}

// As an unplugged device: the disconnected state and the reason, once. During a command
// it waits for the command's end, and is not said again when the command said something.
void LinkBehaviour::remoteLost(const QString& reason)
{
    if (m_remoteBusy) {
        m_lostMeanwhile = reason;
        return;
    }
    showDisconnected();
    // A service that stops answers the command it breaks off, then goes: one trouble, one box.
    if (m_commandFailedAt.isValid() && !m_commandFailedAt.hasExpired(SameTroubleMs))
        return;
    Messages::showError(serviceLinkLost(reason));
}

void LinkBehaviour::remotely(const std::function<void()>& operation)
{
    m_remoteBusy = true;
    m_lostMeanwhile.clear();
    m_saidMeanwhile = false;
    m_commandFailedAt.invalidate();
    try {
        operation();
    } catch (...) {
        m_remoteBusy = false;
        m_lostMeanwhile.clear();
        if (!m_remote->isConnected())
            showDisconnected();
        throw;
    }
    m_remoteBusy = false;
    const QString lost = std::exchange(m_lostMeanwhile, {});
    if (lost.isEmpty())
        return;
    showDisconnected();
    if (!m_saidMeanwhile)
        Messages::showError(serviceLinkLost(lost));
}

std::optional<CommandResult> LinkBehaviour::runRemote(ControllerCommand command, const QJsonObject& arguments,
                                                      Gauge* gauge, Ending ending)
{
    const auto showProgress = [this, gauge](int percent) {
        if (gauge == m_downloadGauge)
            showDumpProgress(percent);
        else if (gauge)
            gauge->setProgress(percent);
    };
    const CommandResult r = m_remote->run(command, arguments, showProgress);
    if (gauge)
        gauge->hide();
    // A send or a reset that reached the line ended with the service's goodbye, failed or not;
    // one refused or busy never began.
    if (ending == Ending::Goodbye && (r.status == CommandStatus::Ok || r.status == CommandStatus::Error)) {
        m_remote->leave();
        showDisconnected();
    }
    if (r.status == CommandStatus::Ok)
        return r;
    m_saidMeanwhile = true;
    if (r.status == CommandStatus::Error)
        m_commandFailedAt.start();
    Messages::showError(notCarriedOut(r, m_remote->controllerName()));
    return std::nullopt;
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
        if (m_remote->isConnected())
            remotely([this] { sendRemote(); });
        else
            m_session->sendSettings();
    });
}

// Encoded into the window's image as a local send encodes it; the connection ends after it
// as a local send's goodbye ends it.
void LinkBehaviour::sendRemote()
{
    SettingsImage& image = m_form.image();
    EncodeSettings(image, m_editor, 0);
    const SettingsImage sent = image;
    // The stream fills the window's image with leading zeros as it goes; the service's does so
    // in its own image.
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        image.setSlot(i, Schedules::zeroFilled(image.slot(i)));
    if (runRemote(ControllerCommand::Send,
                  {{QStringLiteral("settings"), QString::fromLatin1(settingsFileText(sent))}}, m_uploadGauge,
                  Ending::Goodbye)) {
        m_history->keep(sent, SettingsHistory::Operation::Upload, m_form.port());
        m_history->rememberWindow();
    }
}

void LinkBehaviour::readSettings()
{
    const InputLock lock(&m_form);
    Messages::guarded([this] {
        m_downloadGauge->setProgress(0);
        if (m_remote->isConnected())
            remotely([this] { readRemote(); });
        else
            m_session->readSettings();
    });
}

// The settings reach the window only once the whole result is there and reads as a settings
// file: a read that fails or never ends changes nothing.
void LinkBehaviour::readRemote()
{
    const std::optional<CommandResult> result = runRemote(ControllerCommand::Read, {}, m_downloadGauge);
    if (!result)
        return;
    SettingsImage read = m_form.image();
    readWholeSettingsText(result->settings, read);
    SettingsImage& image = m_form.image();
    image = read;
    DecodeSettings(image, m_editor);
    m_history->keep(image, SettingsHistory::Operation::Download, m_form.port());
    m_history->rememberWindow();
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
    Messages::guarded([this] {
        if (m_remote->isConnected())
            remotely([this] { runRemote(ControllerCommand::Clock, {}, nullptr); });
        else
            m_session->setClockFromPc();
    });
}

void LinkBehaviour::factoryReset()
{
    const InputLock lock(&m_form);
    Messages::guarded([this] {
        if (Messages::ask(resetQuestion(), resetCaption(), QMessageBox::Ok | QMessageBox::Cancel) !=
            QMessageBox::Ok)
            return;
        if (!m_remote->isConnected()) {
            m_session->factoryReset();
            return;
        }
        // As the local reset, whose goodbye ends the connection.
        remotely([this] {
            runRemote(ControllerCommand::Reset, {{QStringLiteral("confirm"), QStringLiteral("default")}},
                      nullptr, Ending::Goodbye);
        });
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
        if (m_remote->isConnected()) {
            const QString text = entry->entryText();
            // Refused here as the local link refuses it: nothing goes to the service.
            ControllerSession::checkClockEntry(text);
            bool done = false;
            remotely([&] {
                done =
                    runRemote(ControllerCommand::Clock,
                              {{QStringLiteral("time"),
                                QStringLiteral("%1:%2:%3").arg(text.left(2), text.mid(2, 2), text.mid(4, 2))},
                               {QStringLiteral("date"), date->toString(Qt::ISODate)}},
                              nullptr)
                        .has_value();
            });
            if (done)
                closeClockPanel();
            return;
        }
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
