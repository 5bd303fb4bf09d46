#pragma once

#include "settings/history.h"

#include <QObject>

class SettingsImage;

// Keeps the images sent and read in the history. A failure to write never stops what
// called it: it is reported once per run, after the caller has finished.
class HistoryRecorder : public QObject
{
    Q_OBJECT

public:
    explicit HistoryRecorder(QObject* parent = nullptr);

    SettingsHistory& history() { return m_history; }
    void keep(const SettingsImage& image, SettingsHistory::Operation operation);

private:
    SettingsHistory m_history;
    bool m_reported = false;
};
