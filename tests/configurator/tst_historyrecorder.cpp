// What the window keeps in the history at close: only what differs from the image
// saved, loaded, sent or read last, and never a question that would hold up closing.

#include "tests/configurator/tst_linkwindow.h"

#include "configurator/filehandlers.h"
#include "configurator/historyrecorder.h"
#include "settings/history.h"
#include "settings/programmes.h"
#include "settings/settingsfile.h"

#include <QFile>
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
                w.editor().setValue(Programmes::offTimeEdit(7), 123456);
                break;
            case ChangeBack:
                w.editor().setValue(Programmes::offTimeEdit(7), 0);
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
        w.editor().setValue(Programmes::offTimeEdit(7), 123456);
        w.form.close();
        QVERIFY(w.link->history().history().entries().isEmpty());
        QVERIFY(w.messages.requests.isEmpty());
        QCoreApplication::processEvents(); // nothing queued asks afterwards either
        QVERIFY(w.messages.requests.isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

QTEST_MAIN(TestHistoryRecorder)
#include "tst_historyrecorder.moc"
