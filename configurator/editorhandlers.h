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
// time, temperature and pH pairs, the pH band that follows from the water's KH,
// the two options that exclude each other, clearing the download gauge and
// opening the settings folder.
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

    // The additional module and timer 2's auto top-up exclude each other.
    void uncheckAutoTopUp();
    void uncheckExtraModule();

    // The pointer passed over the control panel.
    void clearFinishedDownloadGauge();
    // The file label was clicked: the folder named by its hint.
    void openSettingsFolder();

    void setFolderOpener(FolderOpener opener);

    // The day band for a KH k > 0, in hundredths, as the formula gives it before the
    // spins hold it to their bounds.
    static int phDayMax(int kh);
    static int phDayMin(int kh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const WindowEditor& m_controls;
    SpinEdit* m_kh;
    SpinEdit* m_phDayMin;
    SpinEdit* m_phDayMax;
    SpinEdit* m_phNightMin;
    SpinEdit* m_phNightMax;
    QAbstractButton* m_extraModule;
    QAbstractButton* m_autoTopUp;
    QWidget* m_panel;
    Gauge* m_downloadGauge;
    QLabel* m_fileLabel;
    FolderOpener m_openFolder;
    bool m_inExclusion = false;
};
