#pragma once

// The real configurator window with its editor and link behaviour.

#include "tests/configurator/tst_linkcontroller.h"

#include "configurator/editorbehaviour.h"
#include "configurator/linkbehaviour.h"
#include "configurator/mainform.h"
#include "controls/gauge.h"
#include "controls/messages.h"
#include "controls/switch.h"
#include "link/recordingline.h"
#include "link/schedule.h"
#include "link/serialport.h"
#include "settings/settingscodec.h"
#include "settings/settingseditor.h"
#include "settings/settingsimage.h"
#include "tests/configurator/settingnames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

// Everything the message boxes were asked, answered with `answer`.
struct MessageLog
{
    QList<Messages::Request> requests;
    QMessageBox::StandardButton answer = QMessageBox::Ok;

    MessageLog()
    {
        Messages::setHook([this](const Messages::Request& r) {
            requests << r;
            return answer;
        });
    }
    ~MessageLog() { Messages::setHook({}); }

    QStringList texts() const
    {
        QStringList t;
        for (const Messages::Request& r : requests)
            t << r.text;
        return t;
    }
};

// The window's handlers return at once; a test's call of one returns once its operation has
// ended, as the user sees it end.
class SettlingLink : public LinkBehaviour
{
public:
    using LinkBehaviour::LinkBehaviour;

    // Handles events until no operation runs, looking after every pass, so that what the
    // window left for later (what the port received meanwhile) is still to come.
    bool settle(int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        QTimer wake;
        wake.start(100);
        while (isBusy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return !isBusy();
    }
    void sendSettings()
    {
        LinkBehaviour::sendSettings();
        settle();
    }
    void readSettings()
    {
        LinkBehaviour::readSettings();
        settle();
    }
    void setClockFromPc()
    {
        LinkBehaviour::setClockFromPc();
        settle();
    }
    void factoryReset()
    {
        LinkBehaviour::factoryReset();
        settle();
    }
    void setClockByHand()
    {
        LinkBehaviour::setClockByHand();
        settle();
    }
};

// The connection switch, turned as the user turns it; a turn returns once its operation has ended.
class SettlingSwitch
{
public:
    SettlingSwitch(Switch* widget, SettlingLink* link) : m_switch(widget), m_link(link) {}
    SettlingSwitch* operator->() { return this; }
    operator Switch*() const { return m_switch; }
    bool isOn() const { return m_switch->isOn(); }
    void setOn(bool on)
    {
        m_switch->setOn(on);
        if (m_link)
            m_link->settle();
    }

private:
    Switch* m_switch;
    SettlingLink* m_link;
};

// The window as the program builds it; `line` is the port itself unless a test records.
struct LinkWindow
{
    MessageLog messages;
    SettingsImage image;
    MainForm form{image};
    EditorBehaviour& behaviour{form.behaviour()};
    SerialPort port;
    std::unique_ptr<SettlingLink> link;

    explicit LinkWindow(Line* line = nullptr)
    {
        link = std::make_unique<SettlingLink>(form, behaviour.editor(), port, line ? *line : port);
        QObject::connect(&behaviour, &EditorBehaviour::settingsFileLoaded, link.get(),
                         &LinkBehaviour::endReadRequest);
        // Wednesday 16 December 2026, 14:05:09.
        link->session().setClock(
            std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9))));
    }
    ~LinkWindow() { port.close(); }

    SettingsEditor& editor() { return behaviour.editor(); }
    template <class T = QWidget> T* get(const char* name) const
    {
        return form.control<T>(QLatin1String(name));
    }
    SettlingSwitch rxSwitch() const { return {get<Switch>("RxSwitch1"), link.get()}; }
    // Handles events until the operation a click started has ended.
    bool settle() { return link->settle(); }

    void usePort(const QString& path) { port.setPort(path); }
    // Turns the switch on as the user does; true when the window ended connected.
    bool switchOn()
    {
        rxSwitch()->setOn(true);
        return form.isConnectedState();
    }

    // The whole editor as the image an upload would send.
    QStringList encoded()
    {
        SettingsImage copy;
        EncodeSettings(copy, editor(), 0);
        QStringList slots;
        for (int i = 0; i < SettingsImage::SlotCount; ++i)
            slots << copy.slot(i);
        return slots;
    }

    // What the disconnected and connected states are made of, as one comparable text.
    QString stateSummary() const
    {
        QStringList s;
        for (const char* name : {"Edit1", "SpeedButton17", "SpeedButton18", "GroupBox2", "GroupBox3",
                                 "GroupBox5", "GroupBox7", "GroupBox8", "GroupBox13", "GroupBox1",
                                 "GroupBox9", "GroupBox14", "CheckBox1018", "CheckBox1019", "CheckBox1020"})
            s << QLatin1String(name) + (get(name)->isEnabled() ? u"+" : u"-");
        for (const char* name : {"Image1", "Image2", "SpeedButton10", "SpeedButton11", "SpeedButton12",
                                 "SpeedButton13", "SpeedButton14", "SpeedButton15", "SpeedButton16"})
            s << QLatin1String(name) + (get(name)->isVisibleTo(form.content()) ? u"v" : u"h");
        s << get("RxSwitch1")->toolTip();
        return s.join(u' ');
    }
};
