#pragma once

#include <QObject>
#include <QString>
#include <functional>

class HistoryRecorder;
class HistoryWindow;
class MainForm;
class QAction;
class QDateTime;
class QMenu;
class QWidget;
class RemoteDirectory;

// The control panel's context menu, connected or not: "Historia" (also Ctrl+H anywhere
// in the window), "Raport" and, once given a directory, "Zdalne sterowniki".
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
    // Asks where to write the report, proposing a name in the documents folder, and writes it.
    void saveReport();
    // Writes the window's settings as a PDF report; errors are shown.
    void writeReport(const QString& path);
    // The save dialog: given the proposed path, the chosen one or "" when cancelled.
    void setReportDialog(std::function<QString(const QString&)> dialog)
    {
        m_reportDialog = std::move(dialog);
    }
    static QString proposedReportPath(const QDateTime& when);
    // Adds "Zdalne sterowniki": the broker whose controllers the port arrows list.
    void offerRemoteControllers(RemoteDirectory& directory);
    QAction* remoteAction() const { return m_remote; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainForm& m_form;
    HistoryRecorder& m_recorder;
    QWidget* m_panel;
    QMenu* m_menu;
    QAction* m_history;
    QAction* m_report;
    QAction* m_remote = nullptr;
    HistoryWindow* m_window = nullptr;
    std::function<QString(const QString&)> m_reportDialog;
};
