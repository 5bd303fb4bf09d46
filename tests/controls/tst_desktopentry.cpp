// The menu entry's icon: every size built into the program, each picture the one drawn for
// it, and set on the windows only once the first window has shown its first frame.

#include "controls/desktopentry.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

class TestDesktopEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iconHoldsEverySize_data();
    void iconHoldsEverySize();
    void unknownEntryHasNoIcon();
    void iconFollowsTheFirstFrame();
};

void TestDesktopEntry::iconHoldsEverySize_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("configurator") << QString::fromLatin1(DesktopEntry::ConfiguratorId);
    QTest::newRow("monitor") << QString::fromLatin1(DesktopEntry::MonitorId);
}

// The sizes come from the pictures' names; each one must still be the picture of that size,
// not another scaled to it.
void TestDesktopEntry::iconHoldsEverySize()
{
    QFETCH(QString, id);
    const QIcon icon = DesktopEntry::icon(id);
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    for (const QSize size : sizes) {
        const QImage drawn = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage built(QStringLiteral(":/desktop/%1-%2.png").arg(id).arg(size.width()));
        QVERIFY(!built.isNull());
        QCOMPARE(drawn, built.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

void TestDesktopEntry::unknownEntryHasNoIcon()
{
    QVERIFY(DesktopEntry::icon(QStringLiteral("io.github.kelvor.Unknown")).isNull());
}

void TestDesktopEntry::iconFollowsTheFirstFrame()
{
    QApplication::setWindowIcon(QIcon());
    QWidget window;
    window.resize(120, 80);
    window.show();
    DesktopEntry::applyIcon(QString::fromLatin1(DesktopEntry::MonitorId), window.windowHandle());
    QVERIFY(QApplication::windowIcon().isNull());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(window.windowIcon().availableSizes().size(), 7);

    // Without a window, at once.
    QApplication::setWindowIcon(QIcon());
    DesktopEntry::applyIcon(QString::fromLatin1(DesktopEntry::ConfiguratorId), nullptr);
    QVERIFY(!QApplication::windowIcon().isNull());
}

QTEST_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
