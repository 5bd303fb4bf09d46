#pragma once

#include <QObject>

class HistoryRecorder;
class HistoryWindow;
class MainForm;
class QAction;
class QMenu;

// The control panel's context menu: "Historia" (also Ctrl+H anywhere in the window)
// and "Raport".
class PanelMenu : public QObject
{
    Q_OBJECT

public:
    PanelMenu(MainForm& form, HistoryRecorder& recorder, QObject* parent = nullptr);
    ~PanelMenu() override;

    QMenu* menu() const { return m_menu; }
    QAction* historyAction() const { return m_history; }
    QAction* reportAction() const { return m_report; }
    // Opens (or raises) the history window.
    HistoryWindow* showHistory();

private:
    MainForm& m_form;
    HistoryRecorder& m_recorder;
    QMenu* m_menu;
    QAction* m_history;
    QAction* m_report;
    HistoryWindow* m_window = nullptr;
};
