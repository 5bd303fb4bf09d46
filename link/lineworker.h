#pragma once

#include "link/schedule.h"

#include <QList>
#include <QObject>
#include <QThread>
#include <exception>

class Line;

// The thread that owns the line while a schedule plays: the writes and the blocking pauses
// happen there, so the thread that asked (a window's, a service's) keeps its event loop.
// Everything it reports arrives as signals on the thread that made it, in the order played.
class LineWorker : public QObject
{
    Q_OBJECT
public:
    explicit LineWorker(Line& line, QObject* parent = nullptr);
    // Waits for a schedule still playing.
    ~LineWorker() override;

    // Plays the parts back to back, without a gap between them, and returns at once; one play
    // at a time. partPlayed(i) follows each part, finished() the last one or the first write
    // that fails.
    void play(const QList<Schedule>& parts);
    bool isPlaying() const { return m_playing; }
    // With nothing playing, at a program's exit: plays on the calling thread and returns once
    // played, reporting nothing. Throws what a write throws.
    void playHere(const Schedule& schedule);

Q_SIGNALS:
    // Only when the percent changes.
    void progress(int percent);
    void partPlayed(int index);
    // `failure` is what the failing write threw, empty when all parts were played.
    void finished(const std::exception_ptr& failure);

private:
    void run(const QList<Schedule>& parts);

    Line& m_line;
    QThread m_thread;
    QObject m_runner; // lives on m_thread: what is posted to it runs there
    bool m_playing = false;
};
