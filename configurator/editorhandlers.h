#pragma once

#include "settings/settingstable.h"

#include <QObject>
#include <functional>

class WindowEditor;
class Gauge;
class QLabel;
class QAbstractButton;
class SpinEdit;
class TimeEdit;

// The small handlers that couple editors to each other: the lower bounds of the
// time, temperature and pH pairs, the pH band that follows from the water's KH and
// the options that exclude each other (both by the rules of settings/settingsrules.h),
// clearing the download gauge and opening the settings folder.
class EditorHandlers : public QObject
{
    Q_OBJECT
public:
    // Opens a folder in the system's file browser.
    using FolderOpener = std::function<void(const QString& folder)>;

    explicit EditorHandlers(const WindowEditor& controls, QObject* parent = nullptr);

    // The second time of a pair (a setting with a partner) changed: its bound follows the first.
    void followTimePartner(Setting second);
    // The maximum of a temperature or pH pair was stepped down: it stays above the minimum.
    void followSpinMinimum(Setting maximum);

    // The KH changed: the four pH limits follow from it.
    void applyPhBandFromKh();

    // `changed` changed state: the option it excludes is unchecked.
    void uncheckExcluded(Setting changed);

    // The pointer passed over the control panel.
    void clearFinishedDownloadGauge();
    // The file label was clicked: the folder named by its hint.
    void openSettingsFolder();

    void setFolderOpener(FolderOpener opener);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const WindowEditor& m_controls;
    SpinEdit* m_kh;
    QWidget* m_panel;
    Gauge* m_downloadGauge;
    QLabel* m_fileLabel;
    FolderOpener m_openFolder;
    bool m_inExclusion = false;
};
