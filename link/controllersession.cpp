#include "link/controllersession.h"

#include "link/line.h"
#include "link/lineworker.h"
#include "link/schedule.h"
#include "link/serialport.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"

#include <QCoreApplication>

#include <exception>

namespace {

QString dumpStopped()
{
    return QCoreApplication::translate("ControllerSession",
                                       "Sterownik przerwał przesyłanie ustawień. "
                                       "Żadne ustawienie nie zostało zmienione, spróbuj odczytać ponownie.");
}

QString notADump(int line)
{
    return QCoreApplication::translate("ControllerSession",
                                       "Odpowiedź sterownika nie jest zapisem ustawień (wiersz %1). "
                                       "Żadne ustawienie nie zostało zmienione, spróbuj odczytać ponownie.")
        .arg(line);
}

QString badClockEntry()
{
    return QCoreApplication::translate("ControllerSession",
                                       "Niepoprawny czas: %1. Godzina musi być mniejsza od 24, "
                                       "minuty i sekundy mniejsze od 60.");
}

} // namespace

void ControllerSession::checkClockEntry(const QString& entryText)
{
    const qint64 value = entryText.toLongLong();
    const qint64 hours = value / 10000;
    const qint64 minutes = value / 100 % 100;
    const qint64 seconds = value % 100;
    if (value < 0 || hours >= 24 || minutes >= 60 || seconds >= 60)
        throw ClockEntryError(badClockEntry().arg(entryText));
}

ControllerSession::ControllerSession(SerialPort& port, Line& line, SettingsImage& image,
                                     SettingsEditor& settings, QObject* parent)
    : QObject(parent), m_port(port), m_image(image), m_settings(settings),
      m_clock(std::make_unique<SystemClock>()), m_worker(std::make_unique<LineWorker>(line))
{
    m_dumpTimer.setSingleShot(true);
    m_dumpTimer.setInterval(DefaultDumpTimeout);
    connect(&m_dumpTimer, &QTimer::timeout, this, &ControllerSession::dumpSilent);
    connect(&m_port, &SerialPort::rxChar, this, &ControllerSession::takeReceived);
    connect(&m_port, &SerialPort::deviceLost, this, &ControllerSession::loseConnection);
    connect(m_worker.get(), &LineWorker::progress, this, &ControllerSession::uploadProgress);
    connect(m_worker.get(), &LineWorker::partPlayed, this, [this](int index) {
        m_partsPlayed = index + 1;
        if (m_onPartPlayed)
            m_onPartPlayed(index);
    });
    connect(m_worker.get(), &LineWorker::finished, this, [this](const std::exception_ptr& failure) {
        const Continuation then = std::exchange(m_then, {});
        m_onPartPlayed = {};
        then(failure, m_partsPlayed);
    });
}

ControllerSession::~ControllerSession() = default;

void ControllerSession::setClock(std::unique_ptr<Clock> clock)
{
    m_clock = std::move(clock);
}

bool ControllerSession::isConnected() const
{
    return m_port.isConnected();
}

bool ControllerSession::begin(Operation operation)
{
    if (isBusy())
        return false;
    m_operation = operation;
    m_holdingBack = true;
    return true;
}

void ControllerSession::playThen(const QList<Schedule>& parts, Continuation then,
                                 std::function<void(int)> onPartPlayed)
{
    m_then = std::move(then);
    m_onPartPlayed = std::move(onPartPlayed);
    m_partsPlayed = 0;
    m_worker->play(parts);
}

void ControllerSession::finish(const std::exception_ptr& failure)
{
    const Operation operation = std::exchange(m_operation, Operation::None);
    m_lastFailure = failure;
    QString error;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("?");
        }
    }
    Q_EMIT operationFinished(operation, error);
    takeDeferred();
}

// Queued, behind whatever the port reported while the operation ran: whoever hears of the
// operation's end deals with it before any of that is taken.
void ControllerSession::takeDeferred()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isBusy())
                return; // taken when that operation ends
            m_holdingBack = false;
            if (m_port.isConnected() && m_port.waiting() > 0)
                takeReceived(m_port.waiting());
            if (std::exchange(m_silentMeanwhile, false))
                dumpSilent();
            if (std::exchange(m_lostMeanwhile, false))
                loseConnection();
        },
        Qt::QueuedConnection);
}

bool ControllerSession::startOpen()
{
    if (!begin(Operation::Open))
        return false;
    try {
        m_port.open();
    } catch (...) {
        finish(std::current_exception());
        return true;
    }
    playThen({Schedules::connectSignal()},
             [this](const std::exception_ptr& failure, int) { finish(failure); });
    return true;
}

void ControllerSession::endConnection(const std::exception_ptr& failure)
{
    // A port whose goodbye failed is closed even for a service that listens on after it.
    if (failure || !m_keepsPortOpen)
        m_port.close();
    Q_EMIT connectionEnded();
}

bool ControllerSession::startClose()
{
    if (!begin(Operation::Close))
        return false;
    endReadRequest();
    if (!m_port.isConnected()) {
        Q_EMIT connectionEnded();
        finish();
        return true;
    }
    // A port whose writes fail (adapter unplugged) must not stay open: the rest is skipped,
    // the connection ends whatever the line did, and the error is reported afterwards.
    playThen({Schedules::goodbye()}, [this](const std::exception_ptr& failure, int) {
        endConnection(failure);
        finish(failure);
    });
    return true;
}

bool ControllerSession::startSendSettings()
{
    if (!begin(Operation::SendSettings))
        return false;
    playThen({Schedules::uploadAnnouncement()}, [this](const std::exception_ptr& failure, int) {
        if (failure)
            finish(failure);
        else
            encodeAndStream();
    });
    return true;
}

// The settings are read here, on the session's thread, between the announcement and the
// stream, as they always were; the stream and the goodbye go out as one play, so nothing
// comes between the last slot and the goodbye.
void ControllerSession::encodeAndStream()
{
    try {
        EncodeSettings(m_image, m_settings, 0);
    } catch (...) {
        finish(std::current_exception());
        return;
    }
    m_sent = std::make_unique<SettingsImage>(m_image);
    playThen(
        {Schedules::slotStream(m_image), Schedules::goodbye()},
        [this](const std::exception_ptr& failure, int partsPlayed) {
            if (partsPlayed == 0) {
                finish(failure);
                return;
            }
            endReadRequest();
            endConnection(failure);
            // Whatever is done with what was sent waits for the goodbye.
            Q_EMIT uploadFinished(*m_sent);
            finish(failure);
        },
        [this](int part) {
            if (part == 0)
                Q_EMIT uploadSent();
        });
}

bool ControllerSession::startReadSettings()
{
    if (!begin(Operation::ReadSettings))
        return false;
    // The controller answers only after the request's last "#": what is here already, such
    // as a status frame that was on its way when the connect signal went out, is no part of
    // the dump.
    m_port.discardReceived();
    m_dump.clear();
    m_readPending = true;
    m_dumpTimer.stop();
    playThen({Schedules::readRequest()}, [this](const std::exception_ptr& failure, int) { finish(failure); });
    return true;
}

void ControllerSession::endReadRequest()
{
    m_readPending = false;
    m_dumpTimer.stop();
}

void ControllerSession::takeReceived(int count)
{
    // A message box shown for an earlier piece runs its own event loop; what arrives meanwhile
    // stays queued in the port and is taken once that piece is done, instead of stacking boxes.
    // So does what arrives during an operation.
    if (m_receiving || m_holdingBack)
        return;
    m_receiving = true;
    try {
        receive(count);
    } catch (const std::exception& e) {
        Q_EMIT receiveFailed(QString::fromUtf8(e.what()));
    }
    m_receiving = false;
    if (m_port.isConnected() && m_port.waiting() > 0) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_port.isConnected() && m_port.waiting() > 0)
                    takeReceived(m_port.waiting());
            },
            Qt::QueuedConnection);
    }
}

void ControllerSession::receive(int count)
{
    const QByteArray received = m_port.read(count);
    if (!m_readPending)
        return;
    m_dump.append(received);
    Q_EMIT dumpProgress(m_dump.progress());
    if (m_dump.verdict(false) == DumpBuffer::Verdict::NotADump) {
        endReadRequest();
        Q_EMIT dumpFailed(notADump(m_dump.faultLine(false) + 1));
        return;
    }
    // A status frame's tail ahead of the head makes the answer longer than a dump: the count,
    // and so the answer, is judged once nothing more comes.
    m_dumpTimer.start(m_dump.lineCount() >= DumpBuffer::LineCount ? AnswerSettleTime : m_dumpTimeout);
}

void ControllerSession::dumpSilent()
{
    if (m_holdingBack) {
        m_silentMeanwhile = true;
        return;
    }
    if (!m_readPending)
        return;
    endReadRequest();
    switch (m_dump.verdict(true)) {
    case DumpBuffer::Verdict::Dump:
        break;
    case DumpBuffer::Verdict::NotADump:
        Q_EMIT dumpFailed(notADump(m_dump.faultLine(true) + 1));
        return;
    case DumpBuffer::Verdict::Short:
    case DumpBuffer::Verdict::Pending:
        Q_EMIT dumpFailed(dumpStopped());
        return;
    }
    try {
        for (int k = 0; k < SettingsImage::SlotCount; ++k)
            m_image.setSlot(k, m_dump.slotText(k));
        DecodeSettings(m_image, m_settings);
    } catch (const std::exception& e) {
        // Numbers the settings read cannot fail them; a read must end all the same.
        Q_EMIT dumpFailed(QString::fromUtf8(e.what()));
        return;
    }
    Q_EMIT dumpDecoded();
    Q_EMIT dumpComplete();
}

void ControllerSession::loseConnection()
{
    // The line's thread finds the device gone by its own failing write; the connection ends
    // after that operation, as it always did.
    if (m_holdingBack) {
        m_lostMeanwhile = true;
        return;
    }
    if (!m_port.isConnected())
        return;
    endReadRequest();
    // No goodbye: the device is gone.
    m_port.close();
    Q_EMIT connectionEnded();
    Q_EMIT connectionLost();
}

bool ControllerSession::startClockFromPc()
{
    if (!begin(Operation::ClockFromPc))
        return false;
    // Taken once, so the frame names one instant however long the sending takes.
    const QDateTime now = m_clock->now();
    playThen({Schedules::clockSync(now.time(), Schedules::dayDigit(now.date()))},
             [this](const std::exception_ptr& failure, int) { finish(failure); });
    return true;
}

bool ControllerSession::startClockByHand(const QString& entryText, const QDate& date)
{
    if (!begin(Operation::ClockByHand))
        return false;
    try {
        checkClockEntry(entryText);
    } catch (...) {
        finish(std::current_exception());
        return true;
    }
    playThen({Schedules::manualClockSet(entryText, Schedules::dayDigit(date))},
             [this](const std::exception_ptr& failure, int) { finish(failure); });
    return true;
}

bool ControllerSession::startFactoryReset()
{
    if (!begin(Operation::FactoryReset))
        return false;
    // One play: the goodbye's "*" follows the last "#" at once.
    playThen({Schedules::factoryReset(), Schedules::goodbye()},
             [this](const std::exception_ptr& failure, int partsPlayed) {
                 if (partsPlayed > 0) {
                     endReadRequest();
                     endConnection(failure);
                 }
                 finish(failure);
             });
    return true;
}

// The window is going: the goodbye is played here, with no event loop to keep, so that
// nothing the window would do meanwhile runs inside it.
void ControllerSession::sayGoodbyeAtExit()
{
    if (isBusy())
        return;
    endReadRequest();
    try {
        m_port.open();
        m_worker->playHere(Schedules::goodbye());
    } catch (const std::exception&) {
        // No port, or one that fails: the program ends all the same.
    }
    m_port.close();
}
