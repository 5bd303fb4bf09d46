#pragma once

#include "configurator/controlnames.h"
#include "controls/windowstartup.h"
#include "link/portlist.h"

#include <QHash>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

class EditorBehaviour;
class QScrollArea;
class SettingsImage;

// The configurator's window (TForm1): every editor of the controller's configuration
// on one scrolling content widget, the port selection, the connection switch and the
// control panel. Controls are found by their designer names.
class MainForm : public QWidget, private PlacedWindow
{
    Q_OBJECT
public:
    static constexpr QRect DesignPlacement{241, 159, 800, 600};

    explicit MainForm(SettingsImage& image, QWidget* parent = nullptr);
    ~MainForm() override;

    QWidget* content() const;
    QScrollArea* scrollArea() const;
    QWidget* control(const QString& name) const;
    template <class T> T* control(const QString& name) const { return qobject_cast<T*>(control(name)); }
    QWidget* control(Control which) const { return control(controlName(which)); }
    template <class T> T* control(Control which) const { return qobject_cast<T*>(control(which)); }

    SettingsImage& image() const { return m_image; }
    // Encode and decode through the controls, interlocks, small handlers, file buttons.
    EditorBehaviour& behaviour() const { return *m_behaviour; }

    // Start-up: port and placement from the placement file in `directory`, or the
    // first-run placement for a screen of `screen`; then the font. Errors are shown
    // and end these steps; the window opens all the same.
    void startUp(const QString& directory, const QSize& screen);
    // Writes the placement file (when startUp named one). A failure is shown and
    // does not keep the window from closing.
    void shutDown();
    QString placementPath() const { return m_placementPath; }

    // The window's Left, Top, Width and Height, frame included.
    QRect placement() const;
    void setPlacement(const QRect& frame);

    // The selected port: its number (1..255) and the name the link opens.
    int portNumber() const { return m_portNumber; }
    QString port() const { return m_port; }
    // A port chosen outside the window (--port): shown and kept as if chosen with the arrows.
    void choosePort(const QString& name);
    // Where the arrows find the ports present (the machine's own by default).
    void setPortSource(PortList::Source source) { m_portSource = std::move(source); }

    // Locks or unlocks the editor and the control panel, as connecting and
    // disconnecting leave the window.
    void setConnectedState(bool connected);
    bool isConnectedState() const { return m_connected; }

    // The port arrows: the previous or next port number, with wrap-around.
    void stepPortDown();
    void stepPortUp();
    // The connection switch turned on or off by the user or by code.
    void switchedOn();
    void switchedOff();
    // The controller link's connect and disconnect handlers, run by switchedOn/Off once set;
    // without them the switch only locks and unlocks the window.
    void setSwitchHandlers(std::function<void()> on, std::function<void()> off);
    // One wheel step of the window's scroll area.
    void scrollDown();
    void scrollUp();

Q_SIGNALS:
    // The port the link is to open changed (the port name edit changed by the program).
    void portChanged(const QString& name);
    // The window is closing; the placement file has been written.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPortName(const QString& name);
    void setPort(const QString& name);
    void stepPort(int step);
    void showPort(const QString& name);
    void placePictures();

    QRect firstRunFrame(const QSize& screen) const override;
    QRect currentFrame() const override;
    void placeFrame(const QRect& frame) override;
    void takeStoredPort(const QString& name) override;
    QString takeFirstRunPort() override;

    SettingsImage& m_image;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_content = nullptr;
    QHash<QString, QWidget*> m_controls;
    std::unique_ptr<EditorBehaviour> m_behaviour;
    QString m_placementPath;
    QString m_port = QStringLiteral("COM1");
    QString m_shownPort = QStringLiteral("COM1"); // the whole name behind the port field
    int m_portNumber = 1;
    PortList::Source m_portSource = &PortList::present;
    QString m_portHint; // Edit1's hint as designed
    bool m_connected = false;
    std::function<void()> m_switchOn;
    std::function<void()> m_switchOff;
    int m_wheelRest = 0;
    // A size asked for before the window manager's frame was known.
    QSize m_pendingFrameSize;
};
