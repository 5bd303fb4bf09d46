#include "controls/fontwarmup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTest>

#include <memory>

// The warm-up runs while the application object is made, as in both programs. Each case
// is a fresh process: which thread loads the font configuration first is what differs.
class TestFontWarmUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fontsWorkAfterTheWarmUp();
};

namespace {

enum class Order
{
    WaitFirst,      // as the programs do: waited for before any font is asked for
    FontsMeanwhile, // a font is asked for while the warm-up may still run
};

Order order = Order::WaitFirst;

} // namespace

void TestFontWarmUp::fontsWorkAfterTheWarmUp()
{
    QVERIFY(!QFontDatabase::families().isEmpty());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("KELVOR II")) > 0);
    QCOMPARE(QFontInfo(font).pixelSize(), 12);
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--fonts-meanwhile") == 0)
            order = Order::FontsMeanwhile;
    auto fonts = std::make_unique<FontWarmUp>();
    QApplication app(argc, argv);
    if (order == Order::WaitFirst) {
        fonts->wait();
        fonts->wait(); // a second wait returns at once
    }
    TestFontWarmUp test;
    QStringList arguments = app.arguments();
    arguments.removeAll(QStringLiteral("--fonts-meanwhile"));
    const int result = QTest::qExec(&test, arguments);
    fonts.reset(); // joins the thread if it was not waited for
    return result;
}

#include "tst_fontwarmup.moc"
