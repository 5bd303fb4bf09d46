#pragma once

#include <QDateTime>
#include <QObject>
#include <memory>

class Gauge;
class Line;
class MainForm;
class SerialPort;
class SettingsEditor;
class Switch;

// Where the link takes "now" from: the PC's clock in the program, a fixed time in tests.
class LinkClock
{
public:
    virtual ~LinkClock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public LinkClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// The configurator's side of the controller link: connecting and disconnecting, upload,
// download, the clock, the factory reset and the goodbye at exit, wired to the window's
// controls by their designer names.
//
// `port` is opened, closed and read; every write and pause goes through `line`. In the
// program `line` is the port itself; a test may record the line instead.
// Every handler shows what ends it in the error box and goes no further.
class LinkBehaviour : public QObject
{
    Q_OBJECT
public:
    LinkBehaviour(MainForm& form, SettingsEditor& editor, SerialPort& port, Line& line,
                  QObject* parent = nullptr);
    ~LinkBehaviour() override;

    void setClock(std::unique_ptr<LinkClock> clock);

    void RxSwitch1On();
    void RxSwitch1Off();
    void SpeedButton3Click(); // send the settings to the controller
    void SpeedButton4Click(); // ask the controller for its settings
    void ComPortRxChar(int count);
    void SpeedButton5Click(); // set the controller's clock from the PC
    void SpeedButton7Click(); // factory reset
    void Label5DblClick();    // open the manual clock panel
    void CurrencyEdit303Change();
    void SpeedButton8Click(); // close the manual clock panel
    void SpeedButton9Click(); // set the controller's clock by hand
    // Program exit: the goodbye, opening the port for it when closed. Never throws.
    void sayGoodbyeAtExit();

    // True from the read button until the connection ends or a settings file is loaded;
    // characters arriving at any other time are dropped.
    bool isReadPending() const { return m_readPending; }

public Q_SLOTS:
    // A settings file was loaded: the receive buffer holds the file, not a dump.
    void endReadRequest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectAtSwitch();
    void disconnectAtSwitch();
    void upload();
    void requestDump();
    void receive(int count);
    void syncClock();
    void factoryReset();
    void setClockByHand();
    void sayGoodbye();
    void endConnection();
    void fillEmptyDate();
    QWidget* control(const char* name) const;

    MainForm& m_form;
    SettingsEditor& m_editor;
    SerialPort& m_port;
    Line& m_line;
    std::unique_ptr<LinkClock> m_clock;
    Switch* m_switch;
    Gauge* m_downloadGauge;
    Gauge* m_uploadGauge;
    bool m_readPending = false;
    bool m_receiving = false;
};
