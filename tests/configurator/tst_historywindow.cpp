// The history window opened from the control panel: the kept images, what the selected
// one differs in from the window, and loading it back as a settings file is loaded.

#include "tests/configurator/tst_linkwindow.h"

#include "configurator/historyrecorder.h"
#include "configurator/historywindow.h"
#include "configurator/panelmenu.h"
#include "controls/spinedit.h"
#include "settings/history.h"
#include "settings/programmes.h"
#include "settings/settingsreport.h"
#include "tests/support/hostilefiles.h"
#include "tests/support/writelimits.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Which way a row of reportFailureKeepsTheOldReport makes the write fail; the rows carry it as an
// int, and the test compares against these values.
enum Limit
{
    // The write is left unhindered, so it fails only where the path's folder does not exist.
    NoLimit,
    // A FileSizeLimit of 2000 is held around the write and released before anything is checked.
    SizeLimit,
    // A SmallDisk is mounted on the report's folder and filled once the old report is in place;
    // the row is skipped without root.
    FullDisk,
    // A character device node sits at the report's path; the row is skipped without root.
    Device,
};

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // XDG_DATA_HOME is set before the LinkWindow is built, so whatever the window keeps under the
    // standard data location lands in this test's own temporary folder. Each test starts with an
    // empty history and a fresh window.
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
        m_w = std::make_unique<LinkWindow>();
        // The menu is built on the window's form and history, so it is reset before the window in
        // cleanup.
        m_menu = std::make_unique<PanelMenu>(m_w->form, m_w->link->history());
    }
    void cleanup()
    {
        m_menu.reset();
        m_w.reset();
        qunsetenv("XDG_DATA_HOME");
    }

    void menuOffersHistoryAndReport()
    {
        QStringList texts;
        for (QAction* a : m_menu->menu()->actions())
            texts << a->text();
        // Exactly two actions, in this order; another action in the menu fails the test.
        QCOMPARE(texts, (QStringList{QStringLiteral("Historia"), QStringLiteral("Raport")}));
        QCOMPARE(m_menu->historyAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
        // The history action is added to the form itself, which is what lets Ctrl+H open the
        // history in historyPassesOverWhatIsNoImage while only the form has focus.
        QVERIFY(m_w->form.actions().contains(m_menu->historyAction()));
    }

    // A right click on the control panel opens the menu whether the switch is on or off (the
    // panel is disabled while off), over the panel itself, a label or a button; elsewhere it
    // does not.
    void rightClickOpensMenuOverPanel_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("opens");
        QTest::newRow("off, panel") << false << "GroupBox14" << QPoint(381, 104) << true;
        QTest::newRow("off, label") << false << "Label327" << QPoint(4, 4) << true;
        QTest::newRow("off, cover button") << false << "SpeedButton10" << QPoint(20, 20) << true;
        QTest::newRow("on, panel") << true << "GroupBox14" << QPoint(381, 104) << true;
        QTest::newRow("on, label") << true << "Label327" << QPoint(4, 4) << true;
        QTest::newRow("on, button") << true << "SpeedButton1" << QPoint(20, 20) << true;
        QTest::newRow("off, another section") << false << "GroupBox3" << QPoint(4, 20) << false;
    }
    void rightClickOpensMenuOverPanel()
    {
        QFETCH(bool, connected);
        QFETCH(QString, target);
        QFETCH(QPoint, at);
        QFETCH(bool, opens);
        m_w->form.setConnectedState(connected);
        m_w->form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_w->form));
        QWidget* widget = m_w->get(target.toUtf8().constData());
        // The panel's enabled state follows the switch, so the "off" rows click on a disabled
        // panel.
        QCOMPARE(m_w->get("GroupBox14")->isEnabled(), connected);
        // Scrolled into view, so the click lands on the widget and not on the frame around it.
        m_w->form.findChild<QScrollArea*>()->ensureWidgetVisible(widget);
        // The point must hit the target itself, not one of its children, or the row would test a
        // different widget.
        QCOMPARE(widget->childAt(at), nullptr);
        // Through the window, as the display server delivers it: the window turns the press
        // into the menu request for the widget under the pointer.
        QTest::mouseClick(m_w->form.windowHandle(), Qt::RightButton, {}, widget->mapTo(&m_w->form, at));
        // The menu is hidden after each row so the next row starts with it closed.
        QCOMPARE(m_menu->menu()->isVisible(), opens);
        m_menu->menu()->hide();
    }

    // Newest first, each with its time and operation; the differences are the selected
    // image's against the window, by the window's labels.
    void listsKeptImagesAndTheirDifferences()
    {
        SettingsHistory& history = m_w->link->history().history();
        const QDateTime t0(QDate(2026, 3, 1), QTime(14, 5, 9));
        // Kept with the window's starting value; the spin box is then set to 12 and to 30, so the
        // two images differ only there.
        history.keep(windowImage(), SettingsHistory::Operation::Upload, t0);
        spin()->setValue(12);
        history.keep(windowImage(), SettingsHistory::Operation::Download, t0.addSecs(60));
        spin()->setValue(30);

        HistoryWindow* window = m_menu->showHistory();
        QVERIFY(window->isVisible());
        QCOMPARE(window->list()->count(), 2);
        QCOMPARE(window->list()->item(0)->text(),
                 QStringLiteral("2026-03-01  14:06:09   odczytane ze sterownika"));
        QCOMPARE(window->list()->item(1)->text(),
                 QStringLiteral("2026-03-01  14:05:09   wysłane do sterownika"));
        // The newest image, the download holding 12, is selected first and compared with the
        // window's 30.
        QCOMPARE(window->list()->currentRow(), 0);
        QCOMPARE(window->differences()->toPlainText(),
                 QStringLiteral("7. Ustawienia / Czas uspienia alarmów: 12 min -> 30 min"));

        window->list()->setCurrentRow(1);
        const QString differences = window->differences()->toPlainText();
        // The upload image kept the starting value, so the same setting differs again, but not
        // from 12.
        QVERIFY2(differences.contains(QStringLiteral("Czas uspienia alarmów: ")), qPrintable(differences));
        QVERIFY(!differences.contains(QStringLiteral("-> 12 min")));
    }

    // Each controller's images under its heading, the one used last first; the headings are
    // never selected, and the arrow keys pass over them.
    void keepsEachControllersImagesApart()
    {
        SettingsHistory& history = m_w->link->history().history();
        const QDateTime t0(QDate(2026, 3, 1), QTime(14, 5, 9));
        // Kept with no controller, this image goes under the last heading even though it is the
        // oldest.
        history.keep(windowImage(), SettingsHistory::Operation::AtClose, t0);
        history.keep(windowImage(), SettingsHistory::Operation::Upload, t0.addSecs(60),
                     QStringLiteral("/dev/ttyUSB0"));
        spin()->setValue(12);
        // The spin box changes only before the third image, so the first two images still match
        // the window while the last two differ from it.
        history.keep(windowImage(), SettingsHistory::Operation::Download, t0.addSecs(120),
                     QStringLiteral("mqtt://broker.lan/tank1"));
        history.keep(windowImage(), SettingsHistory::Operation::Download, t0.addSecs(180),
                     QStringLiteral("/dev/ttyUSB0"));

        HistoryWindow* window = m_menu->showHistory();
        QStringList texts;
        for (int row = 0; row < window->list()->count(); ++row)
            texts << window->list()->item(row)->text();
        // The controller whose newest image is latest (+180 s) comes first, with its images newest
        // first; the controller used at +120 s comes next, and the image with no controller comes
        // last.
        QCOMPARE(texts,
                 (QStringList{"Sterownik ttyUSB0", "2026-03-01  14:08:09   odczytane ze sterownika",
                              "2026-03-01  14:06:09   wysłane do sterownika", "Sterownik tank1@broker.lan",
                              "2026-03-01  14:07:09   odczytane ze sterownika", "Bez przypisanego sterownika",
                              "2026-03-01  14:05:09   przy zamknięciu programu"}));
        for (const int heading : {0, 3, 5})
            QCOMPARE(window->list()->item(heading)->flags(), Qt::NoItemFlags);
        // Row 0 is a heading, so the first selectable row, 1, is current, and its image still
        // matches the window.
        QCOMPARE(window->list()->currentRow(), 1);
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("HistoryCaption"))->text(),
                 QStringLiteral("Takie same jak ustawienia w oknie."));

        window->list()->setCurrentRow(2);
        QTest::keyClick(window->list(), Qt::Key_Down);
        // Down from row 2 skips heading row 3 and lands on 4.
        QCOMPARE(window->list()->currentRow(), 4);
        QVERIFY(window->loadButton()->isEnabled());

        // The README's picture of it (scripts/screenshots.sh history).
        const QString pictures = qEnvironmentVariable("KELVOR_SCREENSHOTS");
        // The screenshot is only taken when the variable is set, so ordinary runs write nothing
        // outside the temporary folder.
        if (!pictures.isEmpty()) {
            window->list()->setCurrentRow(2);
            QVERIFY(window->grab().save(pictures + QStringLiteral("/history.png")));
        }
    }

    // "Wczytaj" goes the load button's way: the window takes the image and shows the
    // file's name; nothing is left to differ.
    void loadPutsTheImageIntoTheWindow()
    {
        SettingsHistory& history = m_w->link->history().history();
        // The image is kept holding 12 and the window then moves to 30, so the load is seen in the
        // spin box going back to 12.
        spin()->setValue(12);
        const QString path =
            history.keep(windowImage(), SettingsHistory::Operation::Upload, QDateTime::currentDateTime());
        spin()->setValue(30);

        HistoryWindow* window = m_menu->showHistory();
        QVERIFY(window->loadButton()->isEnabled());
        QTest::mouseClick(window->loadButton(), Qt::LeftButton);
        QCOMPARE(spin()->value(), 12);
        // The label takes the kept file's name, as it does after a settings file is loaded.
        QCOMPARE(m_w->get<QLabel>("RxLabel1")->text(), QFileInfo(path).fileName());
        QCOMPARE(window->differences()->toPlainText(), QString());
        QVERIFY(m_w->messages.requests.isEmpty());
    }

    // What cannot be read is said so, and cannot be loaded; connected, nothing loads.
    void loadRefusedWhereItWouldFail_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("connected");
        QTest::newRow("damaged file") << true << false;
        QTest::newRow("connected") << false << true;
    }

    void loadRefusedWhereItWouldFail()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, connected);
        SettingsHistory& history = m_w->link->history().history();
        const QString path =
            history.keep(windowImage(), SettingsHistory::Operation::AtClose, QDateTime::currentDateTime());
        if (damaged) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Two short lines are far fewer than an image's slots, so the file can no longer be
            // read as one.
            file.write("1\n2\n");
        }
        m_w->form.setConnectedState(connected);
        HistoryWindow* window = m_menu->showHistory();
        // In both rows the button is off: a damaged image cannot be read, and while connected
        // nothing loads even though the image matches the window.
        QCOMPARE(window->loadButton()->isEnabled(), false);
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("HistoryCaption"))->text(),
                 damaged ? QStringLiteral("Nie można odczytać tych ustawień.")
                         : QStringLiteral("Takie same jak ustawienia w oknie."));
        // The state is reset before cleanup destroys the window.
        m_w->form.setConnectedState(false);
    }

    void emptyHistorySaysSo()
    {
        HistoryWindow* window = m_menu->showHistory();
        // With nothing kept there are no rows and no headings.
        QCOMPARE(window->list()->count(), 0);
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("HistoryCaption"))->text(),
                 QStringLiteral("Historia jest pusta."));
        QVERIFY(!window->loadButton()->isEnabled());
    }

    // The report holds the window's settings under their section headings and the timer
    // rows in use as a table, on a few pages.
    void reportWritesTheWindowsSettings()
    {
        // Wednesday 16 December 2026, 14:05:09.
        m_w->link->history().setClock(
            std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9))));
        spin()->setValue(17);
        // Row indices are timer times PerTimer plus row minus one, 0-based for both; timer 2
        // (index 1) row 3 gives PerTimer + 2.
        const int j = Programmes::PerTimer + 2; // timer 2, row 3
        // Set as 71500 and 83000, these times are expected in the report as 07:15:00 and 08:30:00,
        // with day 1 ticked shown as "Pn".
        m_w->editor().setProgrammeTime(j, Programmes::Edge::On, 71500);
        m_w->editor().setProgrammeTime(j, Programmes::Edge::Off, 83000);
        m_w->editor().setDayChecked(j, 1, true);
        QString proposed;
        QString path = m_data->filePath(QStringLiteral("raport.pdf"));
        // The dialog stub records the proposed path and answers with a path in the temporary
        // folder, so no real dialog opens.
        m_menu->setReportDialog([&](const QString& p) {
            proposed = p;
            return path;
        });
        m_menu->reportAction()->trigger();
        QVERIFY(m_w->messages.requests.isEmpty());
        // The proposed name is built from the fixed clock's date, not the real one.
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("kelvor-ustawienia-2026-12-16.pdf"));
        QCOMPARE(QFileInfo(proposed).absolutePath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());

        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        for (const char* expected : {"Ustawienia sterownika KELVOR II", "Raport z 2026-12-16 14:05",
                                     "7. Ustawienia", "9. Timer 2", "Załączenie", "Wyłączenie"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Czas uspienia alarmów +17 +min"))));
        // The -layout text keeps the table's columns on one line, so the row number, both times
        // and the day are matched as one line.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\n *3 +07:15:00 +08:30:00 +Pn"))),
                 qPrintable(text));
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        const auto pages = QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info);
        QVERIFY(pages.hasMatch());
        // The report must take at least one page and at most three.
        QVERIFY(pages.captured(1).toInt() >= 1 && pages.captured(1).toInt() <= 3);
    }

    // A report that cannot be written whole is said so with why; the report it was to
    // replace stays as it was, and nothing is left half-written beside it.
    void reportFailureKeepsTheOldReport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("old"); // an earlier report there, if any
        QTest::addColumn<QString>("reason");
        const QByteArray old("%PDF-1.4 the old report\n");
        QTest::newRow("missing folder")
            << "no/such/folder/raport.pdf" << int(NoLimit) << QByteArray() << FileError::notFound().text();
        QTest::newRow("size limit, new report")
            << "raport.pdf" << int(SizeLimit) << QByteArray() << QStringLiteral("File too large");
        QTest::newRow("size limit, over an old report")
            << "raport.pdf" << int(SizeLimit) << old << QStringLiteral("File too large");
        QTest::newRow("full disk, over an old report")
            << "full/raport.pdf" << int(FullDisk) << old << FileError::diskFull().text();
        QTest::newRow("a device") << "device" << int(Device) << QByteArray()
                                  << FileError::notRegular().text();
    }
    void reportFailureKeepsTheOldReport()
    {
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(QByteArray, old);
        QFETCH(QString, reason);
        const QString path = m_data->filePath(name);
        const QString folder = QFileInfo(path).absolutePath();
        std::unique_ptr<SmallDisk> disk;
        // The disk is mounted on the folder before the old report is written into it.
        if (limit == FullDisk) {
            disk = std::make_unique<SmallDisk>(folder);
            if (!disk->mounted())
                QSKIP("mounting a small disk needs root");
        }
        // A null device of our own: a report must never take a device's place.
        if (limit == Device &&
            ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        if (!old.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
        // Filling comes after the old report is written, so the old report exists and the new one
        // cannot fit.
        if (disk)
            disk->fill();
        // The folder's listing, taken just before the write, is compared afterwards, so any
        // leftover file beside the report fails the test.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        {
            std::unique_ptr<FileSizeLimit> sizeLimit;
            // The limit lives only inside this block, so the checks below are not held back by it.
            if (limit == SizeLimit)
                sizeLimit = std::make_unique<FileSizeLimit>(2000);
            m_menu->writeReport(path);
        }
        // Exactly one message, naming the path and the reason from the row.
        QCOMPARE(m_w->messages.texts(),
                 QStringList{QStringLiteral("Nie można zapisać pliku %1: %2.").arg(path, reason)});
        if (!old.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), old);
        }
        // A path that existed before the write (an old report or the device) must still exist;
        // otherwise the failed write must leave nothing.
        QCOMPARE(QFileInfo::exists(path), !old.isEmpty() || limit == Device);
        if (limit == Device)
            QVERIFY(!QFileInfo(path).isFile());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    }

    // Ctrl+H with what is no image under the newest image's name: the window opens at once
    // and lists the images; what it cannot read it says so of, and cannot load.
    void historyPassesOverWhatIsNoImage_data() { HostileFiles::addRows(); }
    void historyPassesOverWhatIsNoImage()
    {
        QFETCH(int, kind);
        SettingsHistory& history = m_w->link->history().history();
        const QDateTime t0(QDate(2026, 3, 1), QTime(14, 5, 9));
        history.keep(windowImage(), SettingsHistory::Operation::Upload, t0);
        QVERIFY(HostileFiles::make(
            kind, QDir(history.folder()).filePath(QStringLiteral("2026-03-01_14-06-00_download.kvr"))));
        // Of HostileFiles' kinds, only HugeSparse is expected to be listed as a kept image; every
        // other kind is passed over, leaving only the upload image.
        const bool regular = kind == HostileFiles::HugeSparse;

        m_w->form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_w->form));
        QTest::keyClick(&m_w->form, Qt::Key_H, Qt::ControlModifier);
        auto* window = m_w->form.findChild<HistoryWindow*>();
        QVERIFY(window && window->isVisible());
        // The hostile entry's name sorts newest, so when it is listed it is selected first and
        // shows the unreadable caption; when it is not, the upload image, which matches the
        // window, is selected.
        QCOMPARE(window->list()->count(), regular ? 2 : 1);
        const QString caption = window->findChild<QLabel*>(QStringLiteral("HistoryCaption"))->text();
        QCOMPARE(caption, regular ? QStringLiteral("Nie można odczytać tych ustawień.")
                                  : QStringLiteral("Takie same jak ustawienia w oknie."));
        QCOMPARE(window->loadButton()->isEnabled(), !regular);
        QVERIFY(m_w->messages.requests.isEmpty());
    }

private:
    // Runs the program found on PATH, waits up to 30 seconds and returns its standard output as
    // UTF-8; a missing program stops the whole test run.
    static QString run(const QString& program, const QStringList& arguments)
    {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            qFatal("%s is missing: scripts/setup.sh installs poppler-utils", qPrintable(program));
        QProcess p;
        p.start(found, arguments);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    SpinEdit* spin() const { return m_w->get<SpinEdit>("RxSpinEdit15"); }
    // Encodes the window's current settings, the same way the link does, so each keep() records
    // what the window shows at that moment.
    SettingsImage windowImage() const
    {
        SettingsImage image;
        EncodeSettings(image, m_w->editor(), 1);
        return image;
    }

    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<LinkWindow> m_w;
    std::unique_ptr<PanelMenu> m_menu;
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
