/*
 * Records writes and pauses as a schedule; a countdown makes a chosen write throw EIO.
 */
#include "link/recordingline.h"

#include "link/serialport.h"

#include <cerrno>

void RecordingLine::write(const QByteArray& data)
{
    if (m_failAt > 0 && --m_failAt == 0)
        throw SerialError::writeFailed(EIO);
    m_recorded.write(data);
}

void RecordingLine::pause(int milliseconds)
{
    m_recorded.pause(milliseconds);
}
