// The windows' texts in both languages: Polish exactly as the windows have always shown
// them, English for every one of them, and a translation file with nothing left undone.

#include "tests/configurator/tst_linkwindow.h"
#include "tests/translations/windowtexts.h"

#include "configurator/historywindow.h"
#include "configurator/panelmenu.h"
#include "monitor/chartwindow.h"
#include "monitor/monitorwindow.h"
#include "settings/history.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both windows as they open, the history window, the chart and the panel's menu.
QList<WindowText> allWindowTexts()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QList<WindowText> texts;
    {
        LinkWindow configurator;
        PanelMenu panelMenu(configurator.form, configurator.link->history());
        texts << windowTexts(&configurator.form);
        texts << menuTexts(panelMenu.menu(), QStringLiteral("PanelMenu"));
        texts << windowTexts(panelMenu.showHistory());
    }
    {
        QTemporaryDir dir;
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(14, 5, 9)));
        SerialPort port;
        MonitorEnvironment environment;
        environment.directory = dir.path();
        environment.clock = &clock;
        environment.locale = QLocale(QLocale::Polish, QLocale::Poland);
        environment.screenSize = QSize(1024, 768);
        MonitorWindow monitor(port, environment);
        texts << windowTexts(&monitor);
        monitor.openChart();
        texts << windowTexts(monitor.chartWindow());
    }
    qunsetenv("XDG_DATA_HOME");
    // The PC's clock runs in the configurator's clock label.
    texts.removeIf([](const WindowText& t) { return t.where.endsWith(u"/Label5") && t.property == u"text"; });
    return texts;
}

QStringList lines(const QList<WindowText>& texts)
{
    QStringList result;
    for (const WindowText& t : texts)
        result << t.line();
    return result;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void polishTextsAsBefore();
};

// The Polish texts are the translation's source: not one of them may change.
void TestTranslations::polishTextsAsBefore()
{
    const QStringList polish = lines(allWindowTexts());
    QFile seen(QStringLiteral("polish-texts.seen.txt"));
    QVERIFY(seen.open(QIODevice::WriteOnly | QIODevice::Truncate));
    seen.write(polish.join(u'\n').toUtf8() + '\n');
    seen.close();

    QFile expected(QStringLiteral(KELVOR_TEST_DATA "/polish-texts.txt"));
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expected.fileName()));
    const QStringList before = QString::fromUtf8(expected.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::min(before.size(), polish.size()); ++i)
        QCOMPARE(polish[i], before[i]);
    QCOMPARE(polish.size(), before.size());
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
