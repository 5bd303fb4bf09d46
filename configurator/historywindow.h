#pragma once

#include "settings/history.h"
#include "settings/settingsimage.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Historia": the kept images, each controller's apart and newest first, with their time
// and operation; what the selected one differs in from the window's settings; and
// "Wczytaj", which asks for it to be loaded as a settings file is.
class HistoryWindow : public QDialog
{
    Q_OBJECT

public:
    // `windowImage` gives what the window shows now.
    HistoryWindow(SettingsHistory& history, std::function<SettingsImage()> windowImage,
                  QWidget* parent = nullptr);

    // Reads the kept images again, keeping the selection where it can.
    void refresh();
    // Loading is refused while the window is connected, as the load button is.
    void setLoadAllowed(bool allowed);

    // The caption of an operation in the list.
    static QString operationCaption(SettingsHistory::Operation operation);
    // The heading of a controller's images in the list (SettingsHistory::Entry::controller).
    static QString controllerCaption(const QString& controller);

    QListWidget* list() const { return m_list; }
    QPlainTextEdit* differences() const { return m_differences; }
    QPushButton* loadButton() const { return m_load; }

Q_SIGNALS:
    void loadRequested(const QString& path);

private:
    void showDifferences();
    QString selectedPath() const;

    SettingsHistory& m_history;
    std::function<SettingsImage()> m_windowImage;
    QListWidget* m_list;
    QLabel* m_caption;
    QPlainTextEdit* m_differences;
    QPushButton* m_load;
    bool m_loadAllowed = true;
    bool m_selectedReadable = false;
};
