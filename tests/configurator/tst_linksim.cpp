// The configurator against kelvor-sim: what one sends, the other keeps and answers back.

#include "tst_linkwindow.h"

#include "programmes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

class TestLinkSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void uploadThenReadBack();
    void clockSyncReachesController();

private:
    QProcess m_sim;
    QString m_port;
    QString m_record;
};

void TestLinkSim::init()
{
    m_record = QDir::temp().filePath(
        QStringLiteral("kelvor-linksim-%1.rec").arg(QCoreApplication::applicationPid()));
    m_sim.start(QStringLiteral(KELVOR_SIM), {QStringLiteral("--fast"), QStringLiteral("--record"), m_record});
    QVERIFY(m_sim.waitForStarted());
    QTRY_VERIFY(m_sim.canReadLine());
    m_port = QString::fromLocal8Bit(m_sim.readLine()).trimmed();
    QVERIFY(m_port.startsWith(u'/'));
}

void TestLinkSim::cleanup()
{
    m_sim.terminate();
    m_sim.waitForFinished(3000);
    QFile::remove(m_record);
}

void TestLinkSim::uploadThenReadBack()
{
    LinkWindow w;
    w.usePort(m_port);
    w.editor().setValue(QStringLiteral("CurrencyEdit1"), 615);
    w.editor().setValue(QStringLiteral("RxSpinEdit7"), 655);
    w.editor().setValue(Programmes::onTimeEdit(100), 101010);
    w.editor().setChecked(Programmes::dayBox(100, 6), true);
    w.editor().setChecked(QStringLiteral("CheckBox7"), false);
    const QStringList sent = w.encoded();

    QVERIFY(w.switchOn());
    w.link->sendSettings();
    QVERIFY(!w.port.isConnected());

    // Something else in the window, then the controller's copy read back over it.
    w.editor().setValue(QStringLiteral("CurrencyEdit1"), 800);
    w.editor().setValue(Programmes::onTimeEdit(100), 0);
    w.editor().setChecked(QStringLiteral("CheckBox7"), true);
    QVERIFY(w.encoded() != sent);
    QVERIFY(w.switchOn());
    w.link->readSettings();
    QTRY_VERIFY_WITH_TIMEOUT(w.link->session().dump().lineCount() >= SettingsImage::SlotCount, 10000);
    QTRY_VERIFY(!w.get("Gauge1")->isVisibleTo(w.form.content()));

    QCOMPARE(w.encoded(), sent);
    QVERIFY(w.messages.requests.isEmpty());
    w.rxSwitch()->setOn(false);
}

void TestLinkSim::clockSyncReachesController()
{
    LinkWindow w;
    w.usePort(m_port);
    QVERIFY(w.switchOn());
    w.link->setClockFromPc();
    w.rxSwitch()->setOn(false);

    // The simulator's record: one line per received character, the character last.
    QByteArray received;
    QTRY_VERIFY([&] {
        QFile record(m_record);
        if (!record.open(QIODevice::ReadOnly))
            return false;
        received.clear();
        for (const QByteArray& line : record.readAll().split('\n'))
            if (const QList<QByteArray> fields = line.split('\t'); fields.size() >= 3)
                received += fields.at(2);
        return received.endsWith("*endwork#*endwork#");
    }());
    QCOMPARE(received, QByteArray(20, '!') + "*ccccccc#*gettime1405093#*endwork#*endwork#");
}

QTEST_MAIN(TestLinkSim)
#include "tst_linksim.moc"
