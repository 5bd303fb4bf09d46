#include "link/controllersession.h"

#include "link/line.h"
#include "link/schedule.h"
#include "link/serialport.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"

#include <exception>

namespace {

const QString DumpStopped =
    QStringLiteral("Sterownik przerwał przesyłanie ustawień. "
                   "Żadne ustawienie nie zostało zmienione, spróbuj odczytać ponownie.");
const QString BadClockEntry = QStringLiteral("Niepoprawny czas: %1. Godzina musi być mniejsza od 24, "
                                             "minuty i sekundy mniejsze od 60.");

} // namespace

void ControllerSession::checkClockEntry(const QString& entryText)
{
    const qint64 value = entryText.toLongLong();
    const qint64 hours = value / 10000;
    const qint64 minutes = value / 100 % 100;
    const qint64 seconds = value % 100;
    if (value < 0 || hours >= 24 || minutes >= 60 || seconds >= 60)
        throw ClockEntryError(BadClockEntry.arg(entryText));
}

ControllerSession::ControllerSession(SerialPort& port, Line& line, SettingsImage& image,
                                     SettingsEditor& settings, QObject* parent)
    : QObject(parent), m_port(port), m_line(line), m_image(image), m_settings(settings),
      m_clock(std::make_unique<SystemClock>())
{
    m_dumpTimer.setSingleShot(true);
    m_dumpTimer.setInterval(DefaultDumpTimeout);
    connect(&m_dumpTimer, &QTimer::timeout, this, &ControllerSession::dumpSilent);
    connect(&m_port, &SerialPort::rxChar, this, &ControllerSession::takeReceived);
    connect(&m_port, &SerialPort::deviceLost, this, &ControllerSession::loseConnection);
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

void ControllerSession::open()
{
    m_port.open();
    play(Schedules::connectSignal(), m_line);
}

void ControllerSession::goodbye()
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
    if (!m_keepsPortOpen)
        m_port.close();
}

void ControllerSession::close()
{
    endReadRequest();
    std::exception_ptr failure;
    try {
        goodbye();
    } catch (const SerialError&) {
        failure = std::current_exception();
    }
    // The connection ends whatever the line did; the error is reported afterwards.
    Q_EMIT connectionEnded();
    if (failure)
        std::rethrow_exception(failure);
}

void ControllerSession::sendSettings()
{
    play(Schedules::uploadAnnouncement(), m_line);
    EncodeSettings(m_image, m_settings, 0);
    const SettingsImage sent = m_image;
    play(Schedules::slotStream(m_image), m_line, [this](int percent) { Q_EMIT uploadProgress(percent); });
    Q_EMIT uploadSent();
    // Whatever is done with what was sent waits for the goodbye: nothing may come between
    // the last slot and it.
    std::exception_ptr failure;
    try {
        close();
    } catch (const SerialError&) {
        failure = std::current_exception();
    }
    Q_EMIT uploadFinished(sent);
    if (failure)
        std::rethrow_exception(failure);
}

void ControllerSession::readSettings()
{
    m_dump.clear();
    m_readPending = true;
    m_dumpTimer.stop();
    play(Schedules::readRequest(), m_line);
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
    if (m_receiving)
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
    const bool complete = m_dump.isComplete();
    if (complete)
        endReadRequest();
    else
        m_dumpTimer.start();
    if (!m_dump.isDecodable())
        return;
    for (int k = 0; k < SettingsImage::SlotCount; ++k)
        m_image.setSlot(k, m_dump.line(k));
    DecodeSettings(m_image, m_settings);
    Q_EMIT dumpDecoded();
    if (complete)
        Q_EMIT dumpComplete();
}

void ControllerSession::dumpSilent()
{
    if (!m_readPending)
        return;
    endReadRequest();
    // Past the trigger the dump has been decoded already; only an undecoded one failed.
    if (!m_dump.isDecodable())
        Q_EMIT dumpFailed(DumpStopped);
}

void ControllerSession::loseConnection()
{
    if (!m_port.isConnected())
        return;
    endReadRequest();
    // No goodbye: the device is gone.
    m_port.close();
    Q_EMIT connectionEnded();
    Q_EMIT connectionLost();
}

void ControllerSession::setClockFromPc()
{
    // Taken once, so the frame names one instant however long the sending takes.
    const QDateTime now = m_clock->now();
    play(Schedules::clockSync(now.time(), Schedules::dayDigit(now.date())), m_line);
}

void ControllerSession::setClockByHand(const QString& entryText, const QDate& date)
{
    checkClockEntry(entryText);
    play(Schedules::manualClockSet(entryText, Schedules::dayDigit(date)), m_line);
}

void ControllerSession::factoryReset()
{
    play(Schedules::factoryReset(), m_line);
    close();
}

void ControllerSession::sayGoodbyeAtExit()
{
    endReadRequest();
    try {
        m_port.open();
        play(Schedules::goodbye(), m_line);
    } catch (const SerialError&) {
        // No port, or one that fails: the program ends all the same.
    }
    m_port.close();
}
