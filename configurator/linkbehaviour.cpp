/*
 * Drives the window's link to a controller: connecting and leaving through the switch, sending and
 * reading settings, setting the clock and resetting to defaults. Each operation starts in begin()
 * or start(), which records the running Operation and disables the controls that could start
 * another, and finishes in end(), which enables them again, shows a loss noted meanwhile, drops a
 * service that has ended and carries out a close asked during the operation. Commands go to
 * m_controller, which is the local controller over the serial port or a ServiceController made
 * when the port names an MQTT address. The active controller's signals reach connectFinished,
 * left, finished, progress, connectionEnded and lost, and each of these ignores a result that does
 * not match the running operation. Completed uploads and downloads are kept in the history
 * recorder.
 */
#include "configurator/linkbehaviour.h"

#include "configurator/editorbehaviour.h"
#include "configurator/filehandlers.h"
#include "configurator/historyrecorder.h"
#include "configurator/mainform.h"
#include "controller/localcontroller.h"
#include "controller/servicecontroller.h"
#include "controls/dateedit.h"
#include "controls/gauge.h"
#include "controls/messages.h"
#include "controls/switch.h"
#include "controls/timeedit.h"
#include "core/printabletext.h"
#include "link/controllersession.h"
#include "link/schedule.h"
#include "link/serialport.h"
#include "mqtt/mqttaddress.h"
#include "remote/brokersettings.h"
#include "remote/remotecontroller.h"
#include "settings/settingscodec.h"
#include "settings/settingsreport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Length of a complete HHMMSS time entry; timeEntryChanged compares the entry's length with it.
constexpr int TimeEntryDigits = 6;

// Confirmation text for the factory reset: two translated lines joined by CRLF, the second
// indented by thirteen spaces.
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

// The reason given by the controller is inserted as %1.
QString serviceLinkLost(const QString& reason)
{
    return QCoreApplication::translate("LinkBehaviour", "Połączenie ze sterownikiem zostało przerwane: %1")
        .arg(reason);
}

// What the window says when the service did not carry a command out.
QString notCarriedOut(const CommandResult& result, const QString& name)
{
    // The controller's name is made printable before it goes into any message.
    const QString controller = printableText(name);
    switch (result.status) {
    // Ok has no message: the break falls through to the empty string at the end.
    case CommandStatus::Ok:
        break;
    case CommandStatus::Busy:
        return QCoreApplication::translate("LinkBehaviour",
                                           "Usługa sterownika %1 wykonuje teraz inne polecenie; nic nie "
                                           "zostało wysłane. Spróbuj ponownie za chwilę.")
            .arg(controller);
    case CommandStatus::Refused:
        // A refusal for lack of permission gets its own text; any other refusal carries the
        // service's reason.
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

// Broker settings come from BrokerSettings::load until setBrokerSource replaces it. The local
// controller shares the form's image and the editor. Controls are found by name and cast with
// qobject_cast, so a missing or wrongly typed control gives null.
LinkBehaviour::LinkBehaviour(MainForm& form, SettingsEditor& editor, SerialPort& port, Line& line,
                             QObject* parent)
    : QObject(parent), m_form(form), m_editor(editor), m_brokerSource(&BrokerSettings::load),
      m_commandTimeout(ServiceController::DefaultTimeout),
      m_local(std::make_unique<LocalController>(port, line, form.image(), editor)),
      m_switch(qobject_cast<Switch*>(control(Control::ConnectionSwitch))),
      m_downloadGauge(qobject_cast<Gauge*>(control(Control::DownloadGauge))),
      m_uploadGauge(qobject_cast<Gauge*>(control(Control::UploadGauge))),
      m_history(new HistoryRecorder(editor, this))
{
    // The port follows the form's choice now and on every later change.
    port.setPort(form.port());
    connect(&form, &MainForm::portChanged, this, [&port](const QString& name) { port.setPort(name); });

    // Cleared again in the destructor, so the form does not call into this object after it is
    // gone.
    form.setSwitchHandlers([this] { connectAtSwitch(); }, [this] { disconnectAtSwitch(); });

    // Connects a named button's clicked signal to a handler method of this class.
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
    // The label's filter catches double clicks, and the form's filter catches close events.
    m_clockLabel = control(Control::ClockLabel);
    m_clockLabel->installEventFilter(this);
    form.installEventFilter(this);
    // Connected before keepAtClose below, so the goodbye is sent before the history is kept at
    // close.
    connect(&form, &MainForm::closing, this, &LinkBehaviour::sayGoodbyeAtExit);

    // A local dump reaches the window as it arrives, after its request's result.
    ControllerSession* session = &m_local->session();
    connect(session, &ControllerSession::uploadSent, m_uploadGauge, &QWidget::hide);
    connect(session, &ControllerSession::dumpProgress, this, &LinkBehaviour::showDumpProgress);
    connect(session, &ControllerSession::dumpDecoded, m_downloadGauge, &QWidget::hide);
    connect(session, &ControllerSession::dumpFailed, this, [this](const QString& message) {
        m_downloadGauge->hide();
        Messages::showError(message);
    });
    connect(session, &ControllerSession::receiveFailed, this, &Messages::showError);
    // A complete dump is kept as a download, and the window is marked as matching it.
    connect(session, &ControllerSession::dumpComplete, m_history, [this, &form] {
        m_history->keep(form.image(), SettingsHistory::Operation::Download, m_form.port());
        m_history->rememberWindow();
    });
    connect(&form.behaviour().files(), &FileHandlers::windowSameAsFile, m_history,
            &HistoryRecorder::rememberWindow);
    connect(&form, &MainForm::closing, m_history, &HistoryRecorder::keepAtClose);
    m_local->setHoldsConnection(true);
    // The local controller is active until a service is chosen.
    useController(m_local.get());
}

// The source is read again each time useService runs, so a new source takes effect at the next
// remote connection.
void LinkBehaviour::setBrokerSource(std::function<BrokerSettings()> source)
{
    m_brokerSource = std::move(source);
}

LinkBehaviour::~LinkBehaviour()
{
    m_form.setSwitchHandlers({}, {});
    m_form.removeEventFilter(this);
}

// Always the local session, even while a service is the active controller.
ControllerSession& LinkBehaviour::session() const
{
    return m_local->session();
}

// True only while a service controller exists and reports that it is connected.
bool LinkBehaviour::isThroughService() const
{
    return m_service && m_service->isConnected();
}

QWidget* LinkBehaviour::control(Control which) const
{
    // Controls are looked up by the designer name that controlName gives for them.
    return m_form.control(controlName(which));
}

bool LinkBehaviour::eventFilter(QObject* watched, QEvent* event)
{
    // A close asked while an operation runs is done once it has ended.
    if (watched == &m_form && event->type() == QEvent::Close && isBusy()) {
        m_closeAsked = true;
        event->ignore();
        // Returning true stops the close; end() queues it again once the operation is over.
        return true;
    }
    // A filter sees clicks that a disabled label would ignore; the label is locked with the
    // control panel while disconnected.
    if (event->type() == QEvent::MouseButtonDblClick && m_clockLabel && watched == m_clockLabel &&
        m_clockLabel->isEnabled())
        openClockPanel();
    return QObject::eventFilter(watched, event);
}

bool LinkBehaviour::isReadPending() const
{
    return m_local->session().isReadPending();
}

void LinkBehaviour::endReadRequest()
{
    m_local->session().endReadRequest();
}

void LinkBehaviour::useController(Controller* controller)
{
    // Later commands go to this controller. UniqueConnection keeps each method connection single
    // when a controller is used again.
    m_controller = controller;
    connect(controller, &Controller::connectFinished, this, &LinkBehaviour::connectFinished,
            Qt::UniqueConnection);
    connect(controller, &Controller::left, this, &LinkBehaviour::left, Qt::UniqueConnection);
    connect(controller, &Controller::finished, this, &LinkBehaviour::finished, Qt::UniqueConnection);
    connect(controller, &Controller::progress, this, &LinkBehaviour::progress, Qt::UniqueConnection);
    connect(controller, &Controller::connectionEnded, this, &LinkBehaviour::connectionEnded,
            Qt::UniqueConnection);
    connect(controller, &Controller::lost, this, &LinkBehaviour::lost, Qt::UniqueConnection);
    connect(controller, &Controller::uploaded, m_history, [this](const SettingsImage& sent) {
        m_history->keep(sent, SettingsHistory::Operation::Upload, m_form.port());
        m_history->rememberWindow();
    });
}

// Throws, with the Polish text, when the port names no controller that a broker could reach.
void LinkBehaviour::useService()
{
    // The port text must parse as an MQTT address; otherwise this function throws.
    const std::optional<MqttAddress> address = MqttAddress::parse(m_form.port());
    if (!address)
        throw KelvorError(tr("Adres sterownika zdalnego ma postać mqtt://HOST[:PORT]/NAZWA albo "
                             "mqtts://HOST[:PORT]/NAZWA."));
    MqttEndpoint endpoint;
    QString error;
    // The broker settings are read fresh each time. endpointFor either fills the endpoint or gives
    // an error, which is thrown.
    const BrokerSettings broker = m_brokerSource();
    if (!broker.endpointFor(*address, &endpoint, &error))
        throw KelvorError(error);
    m_serviceName = address->name;
    // The service is a child of this object and wraps a RemoteController for the address.
    m_service =
        new ServiceController(std::make_unique<RemoteController>(*address, endpoint, broker.roots), this);
    m_service->setTimeout(m_commandTimeout);
    // The settings for a send are encoded from the window only when the service asks for them.
    m_service->setSettingsSource([this] { return settingsToSend(); });
    useController(m_service);
}

void LinkBehaviour::dropEndedService()
{
    // A service is kept while it is connected or while an operation runs.
    if (!m_service || m_service->isConnected() || isBusy())
        return;
    // Its own signal may be running.
    m_service->deleteLater();
    m_service = nullptr;
    // Commands go back to the local controller.
    m_controller = m_local.get();
}

void LinkBehaviour::begin(Operation operation)
{
    m_operation = operation;
    // A loss noted during an earlier operation is cleared before this one starts.
    m_lostMeanwhile.clear();
    showBusy(true);
}

void LinkBehaviour::start(Operation operation, const CommandRequest& request)
{
    begin(operation);
    m_controller->start(request);
}

// What starts another operation is disabled while one runs; the window keeps its state else.
void LinkBehaviour::showBusy(bool busy)
{
    // The clock label and the clock panel's set button are locked too, so the clock cannot be set
    // by hand during another operation.
    for (Control c :
         {Control::ConnectionSwitch, Control::SendButton, Control::ReadButton, Control::ClockButton,
          Control::FactoryResetButton, Control::ClockLabel, Control::ClockPanelSet})
        control(c)->setEnabled(!busy);
}

void LinkBehaviour::end()
{
    // The operation is cleared and the controls enabled first, so the lost() call below is no
    // longer deferred and shows its box.
    m_operation = Operation::None;
    showBusy(false);
    const QString lost = std::exchange(m_lostMeanwhile, {});
    if (!lost.isEmpty())
        this->lost(lost);
    dropEndedService();
    // The close is queued, so it arrives after this call has returned.
    if (std::exchange(m_closeAsked, false))
        QMetaObject::invokeMethod(&m_form, &QWidget::close, Qt::QueuedConnection);
}

void LinkBehaviour::connectAtSwitch()
{
    if (isBusy())
        return;
    // If useService throws, the lambda stops before begin(), so no operation is started.
    Messages::guarded([this] {
        if (MqttAddress::looksRemote(m_form.port()))
            useService();
        begin(Operation::Connecting);
        m_controller->connectController();
    });
}

void LinkBehaviour::connectFinished(const QString& error, const QString& offeredService)
{
    if (m_operation != Operation::Connecting)
        return;
    // Success: the window shows the connected state. Failure has three cases: a failure through a
    // service, a local failure with no service on offer, and a local failure where a service is
    // offered.
    if (error.isEmpty()) {
        m_form.setConnectedState(true);
        end();
        return;
    }
    if (m_service) {
        const QString name = m_serviceName;
        end();
        Messages::showError(
            tr("Brak połączenia ze sterownikiem %1 przez usługę: %2").arg(printableText(name), error));
        return;
    }
    if (offeredService.isEmpty()) {
        end();
        Messages::showError(error);
        return;
    }
    // The box says why the port would not open, and offers the service that holds it.
    const QString question =
        error + QStringLiteral("\n\n") + tr("Połączyć się ze sterownikiem przez usługę?");
    if (Messages::ask(question, Messages::applicationTitle(), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes) {
        end();
        return;
    }
    // The port changes to the offered service, and the same Connecting operation goes on without
    // another begin().
    m_form.choosePort(offeredService);
    // Caught here because this path does not run inside Messages::guarded.
    try {
        useService();
    } catch (const KelvorError& e) {
        end();
        Messages::showError(e.text());
        return;
    }
    m_controller->connectController();
}

void LinkBehaviour::disconnectAtSwitch()
{
    // Ignored while showDisconnected is turning the switch off.
    if (m_showingDisconnected || isBusy())
        return;
    begin(Operation::Leaving);
    m_controller->leaveController();
}

void LinkBehaviour::left(const QString& error)
{
    if (m_operation != Operation::Leaving)
        return;
    // The goodbye may have found no line: the connection has ended all the same.
    showDisconnected();
    end();
    if (!error.isEmpty())
        Messages::showError(error);
}

void LinkBehaviour::connectionEnded()
{
    // Can arrive in any state, not only while leaving.
    showDisconnected();
    dropEndedService();
}

// As an unplugged device: the reason, once, after the operation that was running. A service
// that stops answers the command it breaks off, then goes: one trouble, one box.
void LinkBehaviour::lost(const QString& reason)
{
    if (isBusy()) {
        // Only the latest reason is kept; end() shows it once.
        m_lostMeanwhile = reason;
        return;
    }
    // A lost link that comes within SameTroubleMs of a command Error is not shown, because that
    // Error's box already reported the trouble.
    if (m_commandFailedAt.isValid() && !m_commandFailedAt.hasExpired(SameTroubleMs))
        return;
    Messages::showError(serviceLinkLost(reason));
}

void LinkBehaviour::progress(int percent)
{
    // Progress feeds whichever gauge belongs to the running operation; other operations ignore it.
    if (m_operation == Operation::Send)
        m_uploadGauge->setProgress(percent);
    else if (m_operation == Operation::Read)
        showDumpProgress(percent);
}

QString LinkBehaviour::failureText(const CommandResult& result)
{
    // A local failure, and a service's link that failed, say it whole themselves.
    if (!m_service || result.noAnswer)
        return result.reason;
    // Only an Error starts the timer that lost() checks.
    if (result.status == CommandStatus::Error)
        m_commandFailedAt.start();
    return notCarriedOut(result, m_serviceName);
}

void LinkBehaviour::finished(const CommandResult& result)
{
    const Operation operation = m_operation;
    if (operation == Operation::None || operation == Operation::Connecting || operation == Operation::Leaving)
        return;
    // Invalidated first, so only this result's failure can silence a later lost().
    m_commandFailedAt.invalidate();
    if (result.status != CommandStatus::Ok) {
        // The text is built before end(), because end() may drop the service, and failureText
        // depends on m_service and the service's name.
        const QString text = failureText(result);
        end();
        Messages::showError(text);
        return;
    }
    if (operation == Operation::ClockByHand)
        closeClockPanel();
    // An empty result leaves the window as it was.
    if (operation == Operation::Read && !result.settings.isEmpty())
        Messages::guarded([&] { takeReadSettings(result.settings); });
    end();
}

void LinkBehaviour::showDisconnected()
{
    // While this flag is set, turning the switch off does not start a leave.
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
    if (isBusy())
        return;
    // The upload gauge is reset and shown before the command starts; uploadSent or a disconnect
    // hides it.
    m_uploadGauge->setProgress(0);
    m_uploadGauge->show();
    CommandRequest request;
    request.command = ControllerCommand::Send;
    start(Operation::Send, request);
}

// For a service: encoded into the window's image as a local send encodes it. The stream fills
// the window's image with leading zeros as it goes; the service's does so in its own image.
QByteArray LinkBehaviour::settingsToSend()
{
    SettingsImage& image = m_form.image();
    // The window is encoded into its image, and a copy is taken before the slots are zero-filled,
    // so the text that is sent comes from the encoded image as it was.
    EncodeSettings(image, m_editor, 0);
    const SettingsImage sent = image;
    for (int i = 0; i < SettingsImage::SlotCount; ++i)
        image.setSlot(i, Schedules::zeroFilled(image.slot(i)));
    // The copy is returned as settings-file text.
    return settingsFileText(sent);
}

void LinkBehaviour::readSettings()
{
    if (isBusy())
        return;
    m_downloadGauge->setProgress(0);
    CommandRequest request;
    request.command = ControllerCommand::Read;
    start(Operation::Read, request);
}

void LinkBehaviour::takeReadSettings(const QByteArray& settings)
{
    // The text is read into a copy, so the window's image is replaced only after the whole text
    // has been read.
    SettingsImage read = m_form.image();
    readWholeSettingsText(settings, read);
    SettingsImage& image = m_form.image();
    image = read;
    DecodeSettings(image, m_editor);
    m_downloadGauge->hide();
    // Kept as a download, just as a completed local dump is.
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
    if (isBusy())
        return;
    CommandRequest request;
    request.command = ControllerCommand::Clock;
    start(Operation::Clock, request);
}

void LinkBehaviour::factoryReset()
{
    if (isBusy())
        return;
    if (Messages::ask(resetQuestion(), resetCaption(), QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    CommandRequest request;
    request.command = ControllerCommand::Reset;
    // Set only after the user has answered OK.
    request.confirmed = true;
    start(Operation::Reset, request);
}

void LinkBehaviour::fillEmptyDate()
{
    auto* date = qobject_cast<DateEdit*>(control(Control::DateEntry));
    // An empty date takes today's date from the local session's clock.
    if (date->isEmpty())
        date->setDate(m_local->session().clock().now().date());
}

void LinkBehaviour::openClockPanel()
{
    // The date is filled in when the panel opens, so the panel never shows an empty date.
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
    // The date is filled in first; a date that still does not parse is thrown as a conversion
    // error, and guarded reports it.
    if (isBusy())
        return;
    Messages::guarded([this] {
        fillEmptyDate();
        const auto* dateEdit = qobject_cast<DateEdit*>(control(Control::DateEntry));
        const std::optional<QDate> date = dateEdit->date();
        if (!date)
            throw ConversionError::notDate(dateEdit->text());
        const QString text = qobject_cast<TimeEdit*>(control(Control::TimeEntry))->entryText();
        // Refused here, before anything goes out, whichever controller it is.
        ControllerSession::checkClockEntry(text);
        CommandRequest request;
        request.command = ControllerCommand::Clock;
        // The command carries the typed HHMMSS text and the date.
        request.clockEntry = text;
        request.clockDate = *date;
        start(Operation::ClockByHand, request);
    });
}

// The window is closing, with no operation running: the goodbye goes out before it returns.
void LinkBehaviour::sayGoodbyeAtExit()
{
    // This goes to the active controller, local or service.
    m_controller->leaveAtExit();
}
