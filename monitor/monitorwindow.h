#pragma once

#include "csvlog.h"
#include "placementfile.h"
#include "statusframe.h"

#include <QLabel>
#include <QSize>
#include <QStringDecoder>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QTimer;
class PictureButton;
class SerialPort;
class Switch;

// A picture that reports a left click (the log folder icon).
class ClickablePicture : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// What the window takes from the machine; tests fix each part.
struct MonitorEnvironment
{
    QString directory;            // the current directory: placement file, font file, logs
    const Clock* clock = nullptr; // the PC's clock for the log; the system clock when null
    QLocale locale = QLocale::system();
    QSize screenSize; // the primary screen's size when not valid
};

// The monitor's only window: the controller's display on the left, the log box, the
// port selector and the connect switch on the right. It listens to the port only.
class MonitorWindow : public QWidget
{
    Q_OBJECT
public:
    MonitorWindow(SerialPort& port, const MonitorEnvironment& environment, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    // One tick of the blink timer; public so tests can step the blinking.
    void Timer1Timer();
    QTimer* blinkTimer() const { return m_timer1; }
    int blinkCounter() const { return m_blinkCounter; }
    int portNumber() const { return m_portNumber; }
    const MonitorState& monitorState() const { return m_parser.state(); }
    const CsvLog& log() const { return m_log; }
    QString placementPath() const;

    static constexpr QSize ClientSize{417, 131}; // what the controls need: 425 x 158 with a frame

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void FormClose();
    void readPlacement(const PlacementFile::Reading& reading);
    void firstRun();
    void registerFont();

    void ComPortRxChar(int count);
    void applyFrame(const FrameDisplay& display);
    void logStep(const MonitorState& state);
    void RxSwitch1On();
    void RxSwitch1Off();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void CheckBox1Click();
    void Image9Click();

    void showPort();
    void showLater(const QString& error);
    static void setText(QLabel* label, const QString& text);
    static void setColour(QLabel* label, const QColor& colour);

    SerialPort& m_port;
    MonitorEnvironment m_environment;
    SystemClock m_systemClock;
    StatusFrameParser m_parser;
    CsvLog m_log;
    QStringDecoder m_decoder{"windows-1250"};
    int m_portNumber = 1;
    int m_blinkCounter = 1;

    QWidget* SecretPanel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* Image8 = nullptr;
    ClickablePicture* Image9 = nullptr;
    QLabel* Image10 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label14 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    PictureButton* SpeedButton1 = nullptr;
    PictureButton* SpeedButton2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    Switch* RxSwitch1 = nullptr;
    QTimer* m_timer1 = nullptr;
};
