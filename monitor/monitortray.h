#pragma once

#include "monitor/traystate.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

class QAction;
class QMenu;

// The monitor's icon in the desktop's tray: it shows the link and the alarms, a click on it
// asks for the window, and its menu holds the actions it is given (the window's own, so
// both menus do the same).
class MonitorTray : public QObject
{
    Q_OBJECT
public:
    // The menu holds `actions` in this order, a null one standing for a separator; the hint
    // names the program by `title` above the state.
    MonitorTray(const QString& title, const QList<QAction*>& actions, QObject* parent = nullptr);
    ~MonitorTray() override;

    // Sets the icon and its hint; the same look again changes nothing.
    void show(const TrayLook& look);
    std::optional<TrayLook> look() const { return m_look; }
    QSystemTrayIcon& icon() { return m_icon; }
    QMenu* menu() const { return m_menu.get(); }

    // Drawn in code at each size a tray asks for, so that small ones stay sharp.
    static QIcon iconFor(TrayIconKind kind);
    static QPixmap picture(TrayIconKind kind, int size);
    static constexpr int Sizes[] = {16, 20, 22, 24, 32, 48, 64};

Q_SIGNALS:
    void windowWanted();

private:
    std::unique_ptr<QMenu> m_menu; // a menu without a parent: not one of the window's widgets
    QSystemTrayIcon m_icon;
    QString m_title;
    std::optional<TrayLook> m_look;
};
