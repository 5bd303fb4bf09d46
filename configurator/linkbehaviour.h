#pragma once

#include "configurator/controlnames.h"

#include <QObject>
#include <memory>

class ControllerSession;
class Gauge;
class HistoryRecorder;
class Line;
class MainForm;
class SerialPort;
class SettingsEditor;
class Switch;

// Binds the configurator's window to its controller session: the connection switch, the
// control panel's buttons, the two gauges and the manual clock panel call the session and
// show what it reports. Every handler shows what ends it in the error box and goes no further.
// A handler returns when its operation has ended; meanwhile the window repaints and takes no
// input, and a close waits for the operation.
class LinkBehaviour : public QObject
{
    Q_OBJECT
public:
    // `port` is opened, closed and read; every write and pause goes through `line`. In the
    // program `line` is the port itself; a test may record the line instead.
    LinkBehaviour(MainForm& form, SettingsEditor& editor, SerialPort& port, Line& line,
                  QObject* parent = nullptr);
    ~LinkBehaviour() override;

    ControllerSession& session() const { return *m_session; }
    // Every image sent or read is kept there.
    HistoryRecorder& history() const { return *m_history; }

    void connectAtSwitch();
    void disconnectAtSwitch();
    void sendSettings();
    void readSettings();
    void setClockFromPc();
    // Asks first; the editor keeps its values.
    void factoryReset();
    void openClockPanel();
    void timeEntryChanged();
    void closeClockPanel();
    void setClockByHand();
    // Program exit: the goodbye, opening the port for it when closed. Never throws.
    void sayGoodbyeAtExit();

    // True from the read button until the dump is complete, given up, the connection ends or
    // a settings file is loaded; characters arriving at any other time are dropped.
    bool isReadPending() const;

public Q_SLOTS:
    // A settings file was loaded: what arrives later is not a dump.
    void endReadRequest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control(Control which) const;
    void showDisconnected();
    void showDumpProgress(int percent);
    void fillEmptyDate();

    MainForm& m_form;
    std::unique_ptr<ControllerSession> m_session;
    Switch* m_switch;
    Gauge* m_downloadGauge;
    Gauge* m_uploadGauge;
    HistoryRecorder* m_history;
    bool m_showingDisconnected = false;
};
