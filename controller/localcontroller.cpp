#include "controller/localcontroller.h"

#include "link/serialport.h"
#include "settings/settingschanges.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"
#include "settings/settingsrules.h"
#include "settings/settingsvalues.h"

namespace {

QString busy()
{
    return QStringLiteral("another command holds the line");
}

// The settings file of a send; `reason` says why no configurator could load it. What loading
// changes is no refusal: it is sent changed, as the window sends it.
SettingsImage loadedForSending(const QByteArray& text, QString* reason)
{
    SettingsImage image;
    try {
        readWholeSettingsText(text, image);
        (void)SettingsRules::loadedSettings(image);
    } catch (const KelvorError& e) {
        *reason = e.text();
    }
    return image;
}

} // namespace

LocalController::LocalController(SerialPort& port, Line& line, SettingsImage& image, SettingsValues& settings,
                                 QObject* parent)
    : LocalController(port, line, image, static_cast<SettingsEditor&>(settings), parent)
{
    m_values = &settings;
}

LocalController::LocalController(SerialPort& port, Line& line, SettingsImage& image, SettingsEditor& editor,
                                 QObject* parent)
    : Controller(parent), m_image(image), m_settings(editor), m_session(port, line, image, editor)
{
    m_readTimer.setSingleShot(true);
    m_readTimer.setInterval(DefaultReadTimeout);
    connect(&m_readTimer, &QTimer::timeout, this, [this] {
        readEnded(QStringLiteral("no whole settings dump from the controller within %1 s")
                      .arg(m_readTimer.interval() / 1000));
    });
    connect(&m_session, &ControllerSession::operationFinished, this, &LocalController::sessionFinished);
    connect(&m_session, &ControllerSession::uploadProgress, this, &Controller::progress);
    connect(&m_session, &ControllerSession::dumpProgress, this, &Controller::progress);
    connect(&m_session, &ControllerSession::uploadFinished, this, &Controller::uploaded);
    connect(&m_session, &ControllerSession::dumpComplete, this, [this] { readEnded({}); });
    connect(&m_session, &ControllerSession::dumpFailed, this, &LocalController::readEnded);
    connect(&m_session, &ControllerSession::receiveFailed, this, &LocalController::readEnded);
    connect(&m_session, &ControllerSession::connectionLost, this, [this] {
        readEnded(QStringLiteral("the controller's port went away"));
        Q_EMIT lost(tr("urządzenie portu zostało odłączone."));
    });
    connect(&m_session, &ControllerSession::connectionEnded, this, &Controller::connectionEnded);
}

LocalController::~LocalController() = default;

QString LocalController::refusal(const CommandRequest& request)
{
    switch (request.command) {
    case ControllerCommand::Clock:
        if (!request.clockEntry.isEmpty()) {
            try {
                ControllerSession::checkClockEntry(request.clockEntry);
            } catch (const ClockEntryError&) {
                return QStringLiteral("the time %1 is no time of day").arg(request.clockEntry);
            }
        }
        return {};
    case ControllerCommand::Read:
        return {};
    case ControllerCommand::Send: {
        QString reason;
        if (!request.settings.isEmpty())
            loadedForSending(request.settings, &reason);
        return reason;
    }
    case ControllerCommand::Reset:
        if (!request.confirmed)
            return QStringLiteral("a reset needs {\"confirm\": \"default\"}");
        return {};
    case ControllerCommand::Set: {
        QList<SettingChanges::Change> changes;
        QStringList reasons;
        if (!SettingChanges::read(request.changes, &changes, &reasons))
            return reasons.join(QStringLiteral("; "));
        return {};
    }
    }
    return {};
}

void LocalController::start(const CommandRequest& request)
{
    if (isBusy() || m_session.isBusy()) {
        finishLater(resultFor(request, CommandStatus::Busy, busy()));
        return;
    }
    const QString refused = refusal(request);
    if (!refused.isEmpty()) {
        finishLater(resultFor(request, CommandStatus::Refused, refused));
        return;
    }
    if (request.command == ControllerCommand::Send && !request.settings.isEmpty()) {
        QString unused;
        m_image = loadedForSending(request.settings, &unused);
        // What the configurator would send after loading the file: its rules applied. A
        // window's editor applies them itself as the file's values reach it.
        if (m_values)
            *m_values = SettingsRules::loadedSettings(m_image);
        else
            DecodeSettings(m_image, m_settings);
    }
    m_request = request;
    m_failure.clear();
    m_abortedBecause.clear();
    m_sending = false;
    m_refused = false;
    const Starting starting(m_starting);
    if (m_holds) {
        operate();
        return;
    }
    // Set before each start: a start that needs no line reports its end before it returns.
    m_step = Step::Opening;
    m_session.startOpen();
}

void LocalController::connectController()
{
    if (isBusy() || m_session.isBusy()) {
        connectFinishLater(busy());
        return;
    }
    const Starting starting(m_starting);
    m_step = Step::Connecting;
    m_session.startOpen();
}

void LocalController::leaveController()
{
    if (isBusy() || m_session.isBusy()) {
        leftLater(busy());
        return;
    }
    const Starting starting(m_starting);
    m_step = Step::Leaving;
    m_session.startClose();
}

void LocalController::leaveAtExit()
{
    if (isBusy() || m_session.isBusy())
        return;
    m_session.sayGoodbyeAtExit();
}

void LocalController::connectEnded(const QString& error)
{
    QString offered;
    if (const std::exception_ptr failure = m_session.lastFailure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const SerialError& e) {
            offered = e.serviceAddress();
        } catch (...) {
            // Only a port held by a service offers anything.
        }
    }
    announce([this, error, offered] { Q_EMIT connectFinished(error, offered); });
}

// A client that holds the connection hears of the end as the session reports it, before what
// the port reported meanwhile is taken; anyone else once the session's report has returned.
// Never before the start has returned.
void LocalController::announce(const std::function<void()>& signal)
{
    m_step = Step::Ending;
    if (m_holds && !m_starting) {
        m_step = Step::Idle;
        signal();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, signal] {
            m_step = Step::Idle;
            signal();
        },
        Qt::QueuedConnection);
}

void LocalController::abort(const QString& why)
{
    switch (m_step) {
    case Step::Idle:
    case Step::Connecting:
    case Step::Leaving:
    case Step::Closing:
    case Step::Ending:
        // Its goodbye is on the line or its result is decided: the result stands.
        return;
    case Step::Opening:
    case Step::Operating:
        // What is on the line goes out whole; a read asks for no dump after it.
        if (m_abortedBecause.isEmpty())
            m_abortedBecause = why;
        return;
    case Step::Reading:
        readEnded(why);
        return;
    }
}

void LocalController::sessionFinished(ControllerSession::Operation, const QString& error)
{
    switch (m_step) {
    case Step::Connecting:
        connectEnded(error);
        return;
    case Step::Leaving:
        announce([this, error] { Q_EMIT left(error); });
        return;
    case Step::Opening:
        if (!error.isEmpty()) {
            closeThen(error);
            return;
        }
        if (!m_abortedBecause.isEmpty() &&
            (m_request.command == ControllerCommand::Read || m_request.command == ControllerCommand::Set)) {
            closeThen(m_abortedBecause);
            return;
        }
        operate();
        return;
    case Step::Operating:
        if (m_holds) {
            // The connection stays, but for the goodbye a send or a reset carries.
            end(error);
            return;
        }
        if (!error.isEmpty()) {
            closeThen(error);
            return;
        }
        switch (m_request.command) {
        case ControllerCommand::Clock:
            closeThen({});
            return;
        case ControllerCommand::Send:
        case ControllerCommand::Reset:
            // Their goodbye went out with them.
            end({});
            return;
        case ControllerCommand::Set:
            if (m_sending) {
                end({});
                return;
            }
            [[fallthrough]];
        case ControllerCommand::Read:
            if (!m_abortedBecause.isEmpty()) {
                closeThen(m_abortedBecause);
                return;
            }
            m_step = Step::Reading;
            m_readTimer.start();
            // The dump may be complete already, or the port gone, while the request went out:
            // the session tells once it has taken what came meanwhile.
            return;
        }
        return;
    case Step::Closing:
        end(m_failure.isEmpty() ? error : m_failure);
        return;
    case Step::Idle:
    case Step::Reading:
    case Step::Ending:
        return;
    }
}

void LocalController::operate()
{
    m_step = Step::Operating;
    switch (m_request.command) {
    case ControllerCommand::Clock:
        if (m_request.clockEntry.isEmpty())
            m_session.startClockFromPc();
        else
            m_session.startClockByHand(m_request.clockEntry, m_request.clockDate.isValid()
                                                                 ? m_request.clockDate
                                                                 : m_session.clock().now().date());
        return;
    case ControllerCommand::Send:
        m_session.startSendSettings();
        return;
    case ControllerCommand::Reset:
        m_session.startFactoryReset();
        return;
    case ControllerCommand::Read:
    case ControllerCommand::Set:
        m_session.startReadSettings();
        return;
    }
}

void LocalController::readEnded(const QString& failure)
{
    if (m_step != Step::Reading)
        return;
    m_readTimer.stop();
    m_session.endReadRequest();
    if (failure.isEmpty() && m_request.command == ControllerCommand::Set) {
        changeAndSend();
        return;
    }
    closeThen(failure);
}

// What a configurator holds once it has read the controller, with the changes made as a
// user makes them in the window, sent as its send button sends it.
void LocalController::changeAndSend()
{
    Q_EMIT downloaded(m_image);
    QStringList reasons;
    try {
        SettingsValues changed = SettingsRules::loadedSettings(m_image);
        QList<SettingChanges::Change> changes;
        SettingChanges::read(m_request.changes, &changes, &reasons);
        if (reasons.isEmpty())
            reasons = SettingChanges::apply(changed, changes);
        // Only a client holding the values (the service, the tool) has them to change; a
        // window makes its edits itself.
        if (reasons.isEmpty() && !m_values)
            reasons << QStringLiteral("set is not carried out on a window's settings");
        if (reasons.isEmpty())
            *m_values = changed;
    } catch (const KelvorError& e) {
        closeThen(e.text());
        return;
    }
    if (!reasons.isEmpty()) {
        m_refused = true;
        closeThen(reasons.join(QStringLiteral("; ")));
        return;
    }
    if (!m_abortedBecause.isEmpty()) {
        closeThen(m_abortedBecause);
        return;
    }
    m_sending = true;
    m_step = Step::Operating;
    if (!m_session.startSendSettings())
        closeThen(busy());
}

// The controller is let out of its session whenever the line still takes it.
void LocalController::closeThen(const QString& failure)
{
    m_failure = failure;
    if (!m_session.isConnected()) {
        end(failure);
        return;
    }
    m_step = Step::Closing;
    m_session.startClose();
}

void LocalController::end(const QString& failure)
{
    m_step = Step::Ending;
    const CommandStatus status =
        failure.isEmpty() ? CommandStatus::Ok : (m_refused ? CommandStatus::Refused : CommandStatus::Error);
    CommandResult result = resultFor(m_request, status, failure);
    // While connected, the dump comes after the result, as the session reports it.
    if (failure.isEmpty() && m_request.command == ControllerCommand::Read && !m_holds)
        result.settings = settingsFileText(m_image);
    result.time = m_session.clock().now();
    announce([this, result] { Q_EMIT finished(result); });
}
