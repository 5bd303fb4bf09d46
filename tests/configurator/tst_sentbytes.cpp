// One settings file gives the same bytes on the line whichever program sends it: the window
// after loading it, the service's send command and kelvor-settings send on a port, each to a
// simulated controller that records what it receives.

#include "configurator/filehandlers.h"
#include "settings/defaults.h"
#include "settings/settingsfile.h"
#include "tests/configurator/tst_linkwindow.h"
#include "tests/monitor/commandfixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QByteArray fileText(const SettingsImage& image)
{
    QByteArray text;
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        text += image.slot(i).toLatin1() + "\r\n";
    return text;
}

// "slot=text" changes applied to the default image.
QByteArray defaultsWith(const QStringList& changes)
{
    SettingsImage image;
    fillDefaultImage(image);
    for (const QString& c : changes) {
        const qsizetype eq = c.indexOf(u'=');
        image.setSlot(c.left(eq).toInt(), c.mid(eq + 1));
    }
    return fileText(image);
}

// Every slot a number, most of them out of range or of no meaning to their setting.
QByteArray randomFile(quint32 seed)
{
    QRandomGenerator random(seed);
    SettingsImage image;
    for (int i = 1; i <= SettingsFile::LineCount; ++i)
        image.setSlot(i, QString::number(random.bounded(-20, 400)));
    for (const int flag : {55, 77, 78, 79, 89, 90, 91, 92, 93, 94, 95, 97, 98, 99, 100})
        image.setSlot(flag, QString::number(random.bounded(4)));
    return fileText(image);
}

QByteArray untilGoodbye(const RecordedSimulator& sim)
{
    return sim.waitForGoodbye(0) ? sim.received() : QByteArray();
}

QByteArray fromWindow(const QString& file)
{
    RecordedSimulator sim({QStringLiteral("--fast")});
    LinkWindow w;
    w.usePort(sim.port());
    w.behaviour.files().loadSettingsFile(file);
    if (!w.messages.requests.isEmpty() || !w.switchOn())
        return {};
    w.link->sendSettings();
    return untilGoodbye(sim);
}

QByteArray fromTool(const QString& file)
{
    RecordedSimulator sim({QStringLiteral("--fast")});
    QProcess tool;
    tool.start(QStringLiteral(KELVOR_SETTINGS_TOOL),
               {QStringLiteral("send"), QStringLiteral("--port"), sim.port(), file});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    return untilGoodbye(sim);
}

QByteArray fromService(const QByteArray& text)
{
    RecordedSimulator sim({QStringLiteral("--fast"), QStringLiteral("--frames")});
    Broker broker;
    Commander commander(broker);
    if (!commander.waitUntilReady())
        return {};
    ServiceRun run(sim.port(), broker, {QStringLiteral("--commands"), QStringLiteral("send")});
    if (!run.startListening())
        return {};
    const QJsonObject request{{QStringLiteral("id"), QStringLiteral("same")},
                              {QStringLiteral("settings"), QString::fromLatin1(text)}};
    if (!commander.ask(QStringLiteral("send"), QJsonDocument(request).toJson(QJsonDocument::Compact)))
        return {};
    const std::optional<MqttIncoming> result = commander.waitForResult(QStringLiteral("same"), 30000);
    if (!result || QJsonDocument::fromJson(result->payload).object().value("result") != QStringLiteral("ok"))
        return {};
    return untilGoodbye(sim);
}

// The first slot at which two slot streams part, or -1.
int firstSlotApart(const QByteArray& a, const QByteArray& b)
{
    const qsizetype head = 20 + 18; // the connect signal and the upload's command
    for (int slot = 0; slot < SettingsImage::SlotCount; ++slot) {
        if (a.mid(head + 3 * slot, 3) != b.mid(head + 3 * slot, 3))
            return slot;
    }
    return -1;
}

} // namespace

class TestSentBytes : public QObject
{
    Q_OBJECT
    QTemporaryDir m_data;

private Q_SLOTS:
    // The window keeps what it sends in a history of its own.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_data.path().toUtf8()); }

    void sameBytesFromEveryProgram_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("defaults") << defaultsWith({});
        QTest::newRow("KH with the default pH limits") << defaultsWith({"82=10"});
        QTest::newRow("both exclusive options") << defaultsWith({"97=2", "99=1"});
        QTest::newRow("out of range, no fan mode")
            << defaultsWith({"56=0", "28=9", "29=50", "66=75", "67=12", "77=0", "1034=60", "1042=24"});
        QTest::newRow("random numbers") << randomFile(26);
    }
    void sameBytesFromEveryProgram()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sent.kvr"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
        out.close();

        const QByteArray window = fromWindow(file);
        QCOMPARE(window.size(), 20 + 18 + 3 * SettingsImage::SlotCount + 18);
        const QByteArray tool = fromTool(file);
        QVERIFY2(
            tool == window,
            qPrintable(QStringLiteral("kelvor-settings parts at slot %1").arg(firstSlotApart(tool, window))));
        const QByteArray service = fromService(text);
        QVERIFY2(
            service == window,
            qPrintable(QStringLiteral("the service parts at slot %1").arg(firstSlotApart(service, window))));
    }
};

QTEST_MAIN(TestSentBytes)
#include "tst_sentbytes.moc"
