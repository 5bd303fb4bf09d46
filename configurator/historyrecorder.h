#pragma once

#include "core/clock.h"
#include "settings/history.h"
#include "settings/settingsimage.h"

#include <QObject>
#include <memory>

class SettingsEditor;

// Keeps the images sent and read in the history, and at close what the window shows when it
// differs from the last image saved, loaded, sent or read. A failure to write never stops
// what called it: it is reported once per run, after the caller has finished; at close
// only on stderr, so that closing never waits for an answer.
class HistoryRecorder : public QObject
{
    Q_OBJECT

public:
    // `editor` is the window's; what it shows now is the first image to compare against.
    explicit HistoryRecorder(const SettingsEditor& editor, QObject* parent = nullptr);

    SettingsHistory& history() { return m_history; }
    // Where the time of a kept image (and of a report) comes from; tests give a fixed one.
    void setClock(std::unique_ptr<Clock> clock) { m_clock = std::move(clock); }
    const Clock& clock() const { return *m_clock; }
    // Among the images of the controller on `port`.
    void keep(const SettingsImage& image, SettingsHistory::Operation operation, const QString& port);

    // What the window shows now was saved, loaded, sent or read.
    void rememberWindow();
    // Keeps what the window shows when it differs from the image remembered last.
    void keepAtClose();

private:
    SettingsImage windowImage() const;
    bool write(const SettingsImage& image, SettingsHistory::Operation operation, const QString& port);

    const SettingsEditor& m_editor;
    std::unique_ptr<Clock> m_clock = std::make_unique<SystemClock>();
    SettingsHistory m_history;
    SettingsImage m_remembered;
    bool m_reported = false;
};
