#include "link/lineworker.h"

#include "link/line.h"

LineWorker::LineWorker(Line& line, QObject* parent) : QObject(parent), m_line(line)
{
    m_thread.setObjectName(QStringLiteral("line"));
    m_runner.moveToThread(&m_thread);
}

LineWorker::~LineWorker()
{
    m_thread.quit();
    m_thread.wait();
    if (m_playing)
        m_line.endPlay();
}

void LineWorker::play(const QList<Schedule>& parts)
{
    Q_ASSERT(!m_playing);
    // Started at the first play: a window that never talks to the controller starts no thread.
    if (!m_thread.isRunning())
        m_thread.start();
    m_playing = true;
    m_line.beginPlay();
    QMetaObject::invokeMethod(
        &m_runner, [this, parts] { run(parts); }, Qt::QueuedConnection);
}

void LineWorker::playHere(const Schedule& schedule)
{
    Q_ASSERT(!m_playing);
    ::play(schedule, m_line);
}

// On the line's thread. Reports are posted to this object, so they arrive on its thread in
// the order sent, and are dropped with it.
void LineWorker::run(const QList<Schedule>& parts)
{
    int shown = -1;
    const auto onProgress = [this, &shown](int percent) {
        if (percent == shown)
            return;
        shown = percent;
        QMetaObject::invokeMethod(
            this, [this, percent] { Q_EMIT progress(percent); }, Qt::QueuedConnection);
    };
    std::exception_ptr failure;
    try {
        for (int i = 0; i < parts.size(); ++i) {
            ::play(parts.at(i), m_line, onProgress);
            QMetaObject::invokeMethod(
                this, [this, i] { Q_EMIT partPlayed(i); }, Qt::QueuedConnection);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            m_playing = false;
            m_line.endPlay();
            Q_EMIT finished(failure);
        },
        Qt::QueuedConnection);
}
