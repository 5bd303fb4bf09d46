#pragma once

#include "settings/settingsimage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the simulated controller is: its settings image, its clock and the reading of the
// command stream. No input or output here; the program around it owns the terminal.
class Controller
{
public:
    Controller();

    // Seconds since midnight and weekday (0 = Sunday) of the controller's clock.
    void setClock(int secondsOfDay, int weekday);
    // Advances the clock by whole seconds, rolling the weekday at midnight.
    void tick(int seconds);
    int secondsOfDay() const { return m_seconds; }
    int weekday() const { return m_weekday; }

    // Takes received characters; what the controller must answer (the settings dump)
    // comes back. `nowMs` lets an interrupted slot stream expire.
    QByteArray receive(const QByteArray& data, qint64 nowMs);

    // True from the connect signal or any frame until "*endwork#": no status frames then.
    bool sessionOpen() const { return m_session; }
    const SettingsImage& image() const { return m_image; }

    // The status frame for the current clock: 18 CR LF lines. `phase` is seconds since start
    // and drives the drift of temperature and pH; `forceAlarm` puts both alarms on.
    QByteArray statusFrame(qint64 phase, bool forceAlarm) const;
    // A frame that fails the monitor's checks, a different fault for each `variant`.
    QByteArray malformedFrame(qint64 phase, int variant) const;

    QByteArray dump() const;

    // What was received since the last call, one readable line each: commands, the
    // settings upload's progress, characters that meant nothing. `nowMs` lets an
    // interrupted slot stream expire and stray characters be told after a short quiet.
    QStringList takeEvents(qint64 nowMs);

private:
    void expireStream(qint64 nowMs);
    void tellIgnored();
    QString settingsSummary() const;
    void command(const QByteArray& frame, qint64 nowMs);
    void restoreFactory();
    int number(int slot) const;
    // Two-slot values as one number: minutes of the day, tenths, hundredths.
    int hhmm(int slot) const { return number(slot) * 60 + number(slot + 1); }
    int tenths(int slot) const { return number(slot) * 10 + number(slot + 1); }
    int hundredths(int slot) const { return number(slot) * 100 + number(slot + 1); }
    // Three slots: hours, minutes, seconds, as seconds of the day.
    int clockTime(int slot) const { return number(slot) * 3600 + number(slot + 1) * 60 + number(slot + 2); }
    bool within(int fromMinute, int toMinute) const;
    bool isDay() const;
    bool timerOn(int timer) const;

    SettingsImage m_image;
    int m_seconds = 0;
    int m_weekday = 0;
    bool m_session = false;
    QByteArray m_frame;  // a command frame being read, from its "*"
    QByteArray m_stream; // slot stream being read after "*catchit#"
    bool m_streaming = false;
    qint64 m_lastStreamMs = 0;
    QStringList m_events;
    QByteArray m_ignored; // received outside any command, not yet told
    qint64 m_ignoredSinceMs = 0;
};
