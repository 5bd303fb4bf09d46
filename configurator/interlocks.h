#pragma once

#include "core/clock.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

class WindowEditor;
class QAbstractButton;
class QAbstractSlider;
class QGroupBox;
class QLabel;
class QWidget;

// The rules that keep the clock label, the enabled state of dependent editors and a
// few captions and hints in line with the values they depend on. They run whenever a
// controlling box, button or slider changes, whatever made it change, and once at
// start; the clock label is refreshed once a second on the second boundary. An idle
// window therefore wakes up once a second and does nothing else.
class Interlocks : public QObject
{
    Q_OBJECT
public:
    explicit Interlocks(const WindowEditor& controls, QObject* parent = nullptr);

    // Applies every rule, the clock included, as one tick of the original timer did.
    void applyInterlocks();

    // Where the clock label reads the PC's time; tests give a fixed one.
    void setClock(std::unique_ptr<Clock> clock);

    // " pon 07:05:09" for a Monday at 07:05:09.
    static QString clockCaption(const QDateTime& time);

private:
    struct Dependency
    {
        QAbstractButton* box;
        std::vector<QWidget*> dependents;
    };
    struct DedicatedTimer
    {
        QAbstractButton* box;
        QGroupBox* group;
        QString dedicatedTitle;
        QString timerTitle;
        std::vector<QWidget*> controls; // rows (and headers) greyed while dedicated
    };

    void applyClock();
    void scheduleClock();
    void applyDependency(const Dependency& rule);
    void applyFan();
    void applySliderHint();
    void applyOptionHints();
    void applyDedicated(const DedicatedTimer& rule);
    void applyFilterHeader();

    std::unique_ptr<Clock> m_clock;
    QTimer m_clockTimer;
    QLabel* m_clockLabel;

    std::vector<Dependency> m_dependencies;
    QAbstractButton* m_synchro;
    QAbstractButton* m_minSpeed;
    QAbstractButton* m_cycle;
    QAbstractSlider* m_slider;
    QLabel* m_sliderLabel;
    std::vector<QWidget*> m_cycleControls;
    std::vector<QAbstractButton*> m_optionBoxes;
    std::vector<DedicatedTimer> m_dedicated;
    QAbstractButton* m_filterBox;
    QLabel* m_filterHeader;
};
