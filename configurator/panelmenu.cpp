/*
 * Builds the control panel's pop-up menu and opens it on context-menu events caught by an event
 * filter on the panel and its child widgets. The history action opens a history window that is
 * created on first use and then kept. The report action asks a replaceable save dialog for a path,
 * encodes the editor's current settings and writes them as a PDF stamped with the recorder's
 * clock. The constructor needs the form's panel control to exist already. offerRemoteControllers
 * may be called later to add one more action to the same menu.
 */
#include "configurator/panelmenu.h"

#include "configurator/editorbehaviour.h"
#include "configurator/filehandlers.h"
#include "configurator/historyrecorder.h"
#include "configurator/historywindow.h"
#include "configurator/mainform.h"
#include "configurator/reportpdf.h"
#include "controls/messages.h"
#include "remote/brokerdialog.h"
#include "settings/settingscodec.h"
#include "settings/settingsreport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMenu>
#include <QStandardPaths>

PanelMenu::PanelMenu(MainForm& form, HistoryRecorder& recorder, QObject* parent)
    : QObject(parent), m_form(form), m_recorder(recorder), m_menu(new QMenu(&form))
{
    m_history = m_menu->addAction(tr("Historia"));
    m_history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // With the window context, Ctrl+H fires anywhere in the form's window once the action is added
    // to the form below, and not only while the menu is open.
    m_history->setShortcutContext(Qt::WindowShortcut);
    m_report = m_menu->addAction(tr("Raport"));
    // The shortcut works wherever the window has the focus, the panel locked or not.
    form.addAction(m_history);
    connect(m_history, &QAction::triggered, this, &PanelMenu::showHistory);
    connect(m_report, &QAction::triggered, this, &PanelMenu::saveReport);
    // This is the default save dialog. It captures the form by reference, so it must not outlive
    // it. setReportDialog can replace it, and an empty answer means cancelled.
    m_reportDialog = [&form](const QString& proposed) {
        return QFileDialog::getSaveFileName(&form, tr("Zapisz raport"), proposed, tr("Dokument PDF (*.pdf)"));
    };

    // Watched rather than given a custom menu policy: the panel is disabled while the switch
    // is off, and a disabled widget never asks for its menu, yet the history is most useful
    // then, when an image can be loaded into the window. Its buttons are watched too: a
    // disabled button swallows the click instead of passing it to the panel.
    m_panel = form.control(QStringLiteral("GroupBox14"));
    m_panel->installEventFilter(this);
    // Children are gathered only once, here, so a widget added to the panel later is not filtered
    // and shows no menu.
    for (QWidget* child : m_panel->findChildren<QWidget*>())
        child->installEventFilter(this);
}

PanelMenu::~PanelMenu() = default;

void PanelMenu::offerRemoteControllers(RemoteDirectory& directory)
{
    // Each call adds another action, and m_remote keeps only the latest one. The directory is
    // captured by reference and must outlive the action.
    m_remote = m_menu->addAction(BrokerDialog::title());
    connect(m_remote, &QAction::triggered, this,
            [this, &directory] { BrokerDialog::edit(directory, &m_form); });
}

bool PanelMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        // popup does not block. Returning true consumes the event, so neither the watched widget
        // nor its parents handle it as well.
        m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString PanelMenu::proposedReportPath(const QDateTime& when)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When the platform reports no documents folder, the home folder is used instead.
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The file name is the fixed prefix followed by the date in yyyy-MM-dd form, so reports saved
    // on different days do not collide.
    return QDir(folder).filePath(
        QStringLiteral("kelvor-ustawienia-%1.pdf").arg(when.toString(QStringLiteral("yyyy-MM-dd"))));
}

void PanelMenu::saveReport()
{
    const QString path = m_reportDialog(proposedReportPath(m_recorder.clock().now()));
    // A cancelled dialog returns an empty path, and then nothing is written.
    if (!path.isEmpty())
        writeReport(path);
}

void PanelMenu::writeReport(const QString& path)
{
    Messages::guarded([&] {
        SettingsImage image;
        // The report describes the editor's current values, encoded the same way as in the history
        // window's snapshot below.
        EncodeSettings(image, m_form.behaviour().editor(), 1);
        writeReportPdf(describeSettings(image), path, QFontDatabase::systemFont(QFontDatabase::GeneralFont),
                       m_recorder.clock().now());
    });
}

HistoryWindow* PanelMenu::showHistory()
{
    // The window is built only on the first call. Later calls reuse it and only refresh and
    // re-show it.
    if (!m_window) {
        const SettingsEditor& editor = m_form.behaviour().editor();
        m_window = new HistoryWindow(
            m_recorder.history(),
            [&editor] {
                SettingsImage image;
                EncodeSettings(image, editor, 1);
                return image;
            },
            &m_form);
        // Although it has a parent, the window flag makes it a separate top-level window instead
        // of a child painted inside the form.
        m_window->setWindowFlag(Qt::Window);
        m_window->setFont(m_form.content()->font());
        FileHandlers& files = m_form.behaviour().files();
        // A load request from the window is passed straight to the form's file handlers.
        connect(m_window, &HistoryWindow::loadRequested, &files,
                [&files](const QString& path) { files.loadSettingsFile(path); });
    }
    // Loading is checked again on every call, so a window opened while disconnected and shown
    // again after connecting gets loading turned off.
    m_window->setLoadAllowed(!m_form.isConnectedState());
    // The window is refreshed before it is shown, so it never appears with stale entries.
    m_window->refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}
