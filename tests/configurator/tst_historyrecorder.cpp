// What the window keeps in the history: what it sent, exactly as encoded and only once the
// goodbye is out; at close only what differs from the image saved, loaded, sent or read
// last, and never a question that would hold up closing.

#include "tests/configurator/tst_linkwindow.h"

#include "configurator/filehandlers.h"
#include "configurator/historyrecorder.h"
#include "configurator/historywindow.h"
#include "configurator/panelmenu.h"
#include "settings/history.h"
#include "settings/programmes.h"
#include "settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FixedDialogs : public FileDialogs
{
public:
    explicit FixedDialogs(const QString& path) : m_path(path) {}
    QString saveFileName(const QString&) override { return m_path; }
    QString openFileName(const QString&) override { return m_path; }

private:
    QString m_path;
};

enum Step
{
    Change, // a timer row's end time changes
    ChangeBack,
    Save,
    Load,
};

} // namespace

class TestHistoryRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
    }
    void cleanup() { qunsetenv("XDG_DATA_HOME"); }

    void keptAtCloseWhenChanged_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<bool>("kept");
        QTest::newRow("untouched") << QList<int>{} << false;
        QTest::newRow("changed") << QList<int>{Change} << true;
        QTest::newRow("changed back") << QList<int>{Change, ChangeBack} << false;
        QTest::newRow("changed, saved") << QList<int>{Change, Save} << false;
        QTest::newRow("saved, changed") << QList<int>{Save, Change} << true;
        QTest::newRow("saved, changed, loaded") << QList<int>{Save, Change, Load} << false;
    }

    void keptAtCloseWhenChanged()
    {
        QFETCH(QList<int>, steps);
        QFETCH(bool, kept);
        LinkWindow w;
        const QDateTime now(QDate(2026, 12, 16), QTime(14, 5, 9));
        w.link->history().setClock(std::make_unique<FixedClock>(now));
        const QString file = m_data->filePath(QStringLiteral("set.kvr"));
        w.behaviour.files().setDialogs(std::make_unique<FixedDialogs>(file));
        for (int step : steps) {
            switch (step) {
            case Change:
                w.editor().setProgrammeTime(7, Programmes::Edge::Off, 123456);
                break;
            case ChangeBack:
                w.editor().setProgrammeTime(7, Programmes::Edge::Off, 0);
                break;
            case Save:
                w.behaviour.saveSettingsFile();
                break;
            case Load:
                w.behaviour.loadSettingsFile();
                break;
            }
        }
        const QStringList shown = w.encoded();
        w.form.close();

        const auto entries = w.link->history().history().entries();
        QCOMPARE(entries.size(), kept ? 1 : 0);
        QVERIFY(w.messages.requests.isEmpty());
        if (!kept)
            return;
        QCOMPARE(entries.first().operation, SettingsHistory::Operation::AtClose);
        QCOMPARE(entries.first().time, now);
        const QStringList lines = readSettingsLines(entries.first().path, {});
        QCOMPARE(lines.size(), SettingsImage::SlotCount - 1);
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines.at(i), shown.at(i + 1));
    }

    // A history that cannot be written does not stop or hold up closing.
    void closesWhenHistoryCannotBeWritten()
    {
        QFile blocker(m_data->filePath(QStringLiteral("kelvor")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        LinkWindow w;
        w.editor().setProgrammeTime(7, Programmes::Edge::Off, 123456);
        w.form.close();
        QVERIFY(w.link->history().history().entries().isEmpty());
        QVERIFY(w.messages.requests.isEmpty());
        QCoreApplication::processEvents(); // nothing queued asks afterwards either
        QVERIFY(w.messages.requests.isEmpty());
    }

    // What was sent loads back as the window that sent it, from this version's history and
    // from an earlier one's, which kept the stream's leading zeros ("001"): the flags,
    // choices and fan mode those zeros turned off among it.
    void sentImageLoadsBackAsSent_data()
    {
        QTest::addColumn<bool>("keptFilled");
        QTest::newRow("kept now") << false;
        QTest::newRow("kept with leading zeros by an earlier version") << true;
    }
    void sentImageLoadsBackAsSent()
    {
        QFETCH(bool, keptFilled);
        ControllerEnd controller;
        ProbeLine line;
        LinkWindow w(&line);
        w.usePort(controller.slavePath());
        // The defaults: fan mode SYNCHRO, IR, key sound and both measurements on.
        w.behaviour.files().loadDefaults();
        w.editor().setChecked(Setting::HqiLamps, true);
        w.editor().setChecked(Setting::NightThunder, true);
        w.editor().setItemIndex(Setting::NightThunder, 1);
        const QStringList sent = w.encoded();
        QVERIFY(w.switchOn());
        w.link->sendSettings();

        const auto entries = w.link->history().history().entries();
        QCOMPARE(entries.size(), 1);
        const QString path = entries.first().path;
        QByteArray asSaved;
        QByteArray filled;
        for (int i = 1; i < SettingsImage::SlotCount; ++i) {
            asSaved += sent.at(i).toLatin1() + "\r\n";
            filled += sent.at(i).rightJustified(3, u'0').toLatin1() + "\r\n";
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (keptFilled) {
            QVERIFY(file.resize(0));
            QCOMPARE(file.write(filled), filled.size());
        } else {
            QCOMPARE(file.readAll(), asSaved);
        }
        file.close();

        PanelMenu menu(w.form, w.link->history());
        HistoryWindow* window = menu.showHistory();
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("HistoryCaption"))->text(),
                 QStringLiteral("Takie same jak ustawienia w oknie."));
        for (const char* box : {"RadioButton2", "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9"})
            w.editor().setChecked(settingOf(QLatin1String(box)),
                                  !w.editor().isChecked(settingOf(QLatin1String(box))));
        w.editor().setChecked(Setting::HqiLamps, false);
        w.editor().setChecked(Setting::NightThunder, false);
        QVERIFY(w.encoded() != sent);
        QTest::mouseClick(window->loadButton(), Qt::LeftButton);
        QCOMPARE(w.encoded(), sent);
        QVERIFY(w.messages.requests.isEmpty());
    }

    // Between the last slot and the goodbye nothing is written to the history: the goodbye
    // follows at once, and every byte and pause on the line stays as it was.
    void sentImageKeptOnlyAfterTheGoodbye()
    {
        ControllerEnd controller;
        ProbeLine line;
        LinkWindow w(&line);
        w.form.choosePort(controller.slavePath());
        QVERIFY(w.switchOn());
        line.clear();
        // The controller's own folder in the history.
        const QString folder = QDir(w.link->history().history().folder())
                                   .filePath(SettingsHistory::controllerKey(controller.slavePath()));
        const QStringList sent = w.encoded();
        int writes = 0;
        QByteArray firstAfterSlots;
        QStringList keptBeforeIt = {QStringLiteral("not looked at")};
        line.onWrite = [&](const QByteArray& data) {
            // After the wake-up frame, "*catchit#" and the slots: the goodbye's first "*".
            if (writes++ == 18 + SettingsImage::SlotCount) {
                firstAfterSlots = data;
                keptBeforeIt = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            }
        };

        w.link->sendSettings();

        QCOMPARE(firstAfterSlots, QByteArray("*"));
        QCOMPARE(keptBeforeIt, QStringList());
        QCOMPARE(w.link->history().history().entries().size(), 1);
        Schedule expected = Expected::paced("*ccccccc#").append(Expected::paced("*catchit#"));
        for (const QString& slot : sent)
            expected.write(slot.rightJustified(3, u'0').toLatin1()).pause(1);
        expected.append(Expected::goodbye());
        QCOMPARE(firstDifference(line.recorded(), expected), QString());
        QVERIFY(w.messages.requests.isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

QTEST_MAIN(TestHistoryRecorder)
#include "tst_historyrecorder.moc"
