// The windows' texts in both languages: Polish exactly as the windows have always shown
// them, English for every one of them, and a translation file with nothing left undone.

#include "tests/configurator/tst_linkwindow.h"
#include "tests/translations/windowtexts.h"

#include "configurator/historywindow.h"
#include "configurator/panelmenu.h"
#include "monitor/chartwindow.h"
#include "monitor/monitortray.h"
#include "monitor/monitorwindow.h"
#include "service/headless.h"
#include "service/mqttpublisher.h"
#include "settings/history.h"
#include "status/monitorsession.h"
#include "translations/translator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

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
        environment.systemTray = [] { return true; };
        // No port present: the field shows what a first run offers then.
        environment.localPorts = [] { return QList<PortList::Port>{}; };
        environment.chart = [] { return std::make_unique<ChartWindow>(); };
        MonitorWindow monitor(port, environment);
        texts << windowTexts(&monitor);
        monitor.openChart();
        texts << windowTexts(monitor.chartWindow()->widget());
        texts << menuTexts(monitor.makeContextMenu().get(), QStringLiteral("MonitorWindow/menu"));
        texts << menuTexts(monitor.tray()->menu(), QStringLiteral("MonitorTray"));
        for (const QString& status : trayStatuses())
            texts.append({QStringLiteral("MonitorTray"), QStringLiteral("status"), status});
    }
    qunsetenv("XDG_DATA_HOME");
    // The PC's clock runs in the configurator's clock label.
    texts.removeIf([](const WindowText& t) { return t.where.endsWith(u"/Label5") && t.property == u"text"; });
    return texts;
}

// Texts that read the same in English: names, units and the controller's own words.
const QSet<QString> SameInEnglish{
    QStringLiteral("SYNCHRO"),      QStringLiteral("Tmin"),         QStringLiteral("Tmax"),
    QStringLiteral("COM1"),         QStringLiteral("Alarm"),        QStringLiteral("pH"),
    QStringLiteral(" 8. Timer 1 "), QStringLiteral(" 9. Timer 2 "), QStringLiteral(" 10. Timer 3 "),
    QStringLiteral("1-30min."),     QStringLiteral("0-59 min.")};

bool hasWords(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[^\\W\\d_]{2,}"));
    return word.match(text).hasMatch();
}

// Passes every lookup to the English translation and notes the texts of this program
// (Qt's own widgets ask too) that it has nothing for.
class RecordingTranslator : public QTranslator
{
public:
    explicit RecordingTranslator(const QTranslator& english) : m_english(english) {}

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        QString result = m_english.translate(context, source, disambiguation, n);
        const QString where = QString::fromUtf8(context);
        const bool qtsOwn = where.size() > 1 && where[0] == u'Q' && where[1].isUpper();
        const QString text = QString::fromUtf8(source);
        if (result.isEmpty() && !qtsOwn && hasWords(text) && !SameInEnglish.contains(text))
            m_missing.insert(where + u'|' + text);
        return result;
    }
    bool isEmpty() const override { return false; }

    QStringList missing() const { return QStringList(m_missing.cbegin(), m_missing.cend()); }

private:
    const QTranslator& m_english;
    mutable QSet<QString> m_missing;
};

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
    void everyWindowTextInEnglish();
    void translationFileComplete();
    void englishTextsFit();
    void installsOnlyEnglish();
    void sessionTextsInEnglish();
    void serviceNamesFollowItsLanguage();
};

// The Polish texts are the translation's source: not one of them may change.
void TestTranslations::polishTextsAsBefore()
{
    const QStringList polish = lines(allWindowTexts());
    QFile expected(QStringLiteral(KELVOR_TEST_DATA "/polish-texts.txt"));
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expected.fileName()));
    const QStringList before = QString::fromUtf8(expected.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (polish != before) {
        // The texts as seen, for a diff against the expected file; kept in the temporary
        // folder, never in the source or build tree.
        QTemporaryFile seen(QDir::tempPath() + QStringLiteral("/polish-texts.seen.XXXXXX.txt"));
        seen.setAutoRemove(false);
        if (seen.open()) {
            seen.write(polish.join(u'\n').toUtf8() + '\n');
            qWarning("Polish texts as seen: %s", qPrintable(seen.fileName()));
        }
    }
    for (qsizetype i = 0; i < std::min(before.size(), polish.size()); ++i)
        QCOMPARE(polish[i], before[i]);
    QCOMPARE(polish.size(), before.size());
}

// With the English translation every text that has words changes, and every text the
// windows ask for is in it.
void TestTranslations::everyWindowTextInEnglish()
{
    const QList<WindowText> polish = allWindowTexts();
    QTranslator english;
    QVERIFY(english.load(translationFile(Language::English)));
    RecordingTranslator recording(english);
    QCoreApplication::installTranslator(&recording);
    const QList<WindowText> translated = allWindowTexts();
    QCoreApplication::removeTranslator(&recording);

    QVERIFY2(recording.missing().isEmpty(), qPrintable(recording.missing().join(u'\n')));
    QCOMPARE(translated.size(), polish.size());
    QStringList untranslated;
    for (qsizetype i = 0; i < polish.size(); ++i) {
        QCOMPARE(translated[i].where, polish[i].where);
        QCOMPARE(translated[i].property, polish[i].property);
        if (hasWords(polish[i].text) && !SameInEnglish.contains(polish[i].text) &&
            translated[i].text == polish[i].text)
            untranslated << polish[i].line();
    }
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u'\n')));
}

namespace {

// An element's text, with the bytes lupdate writes as <byte value="xd"/> (a carriage return).
QString elementText(QXmlStreamReader& xml)
{
    QString text;
    while (xml.readNext() != QXmlStreamReader::EndElement || xml.name() == u"byte") {
        if (xml.hasError() || xml.atEnd())
            break;
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == u"byte")
            text += QChar(xml.attributes().value(QLatin1String("value")).mid(1).toUInt(nullptr, 16));
    }
    return text;
}

} // namespace

// Every message of the translation file is translated, keeps its placeholders, its radio
// items (separated by "|") and the spaces that pad a caption.
void TestTranslations::translationFileComplete()
{
    QFile file(QStringLiteral(KELVOR_TRANSLATIONS "/kelvor_en.ts"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    auto placeholders = [](const QString& text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        return found;
    };
    auto padding = [](const QString& text) {
        qsizetype lead = 0;
        while (lead < text.size() && text[lead] == u' ')
            ++lead;
        qsizetype trail = 0;
        while (trail < text.size() - lead && text[text.size() - 1 - trail] == u' ')
            ++trail;
        return std::pair(lead > 0, trail > 0);
    };
    QString context;
    QString source;
    int messages = 0;
    QStringList faults;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = elementText(xml);
        } else if (xml.name() == u"translation") {
            ++messages;
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString english = elementText(xml);
            const QString where = context + u'|' + source + u"| ";
            if (!type.isEmpty())
                faults << where + type;
            else if (english.isEmpty())
                faults << where + u"empty";
            else if (placeholders(english) != placeholders(source))
                faults << where + u"placeholders";
            else if (english.count(u'|') != source.count(u'|'))
                faults << where + u"items";
            else if (padding(english) != padding(source))
                faults << where + u"padding";
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

namespace {

bool showsWords(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return hasWords(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return hasWords(button->text());
    return false;
}

// Where the window's controls lie, by their place in the window.
QHash<QString, QRect> places(const QWidget* root)
{
    QHash<QString, QRect> found;
    for (const QWidget* w : root->findChildren<QWidget*>())
        if (!w->isHidden())
            found.insert(widgetPath(w, root), w->geometry());
    return found;
}

} // namespace

// The English texts fit the designed window: none runs past its box or over a neighbour it
// did not touch in Polish, and every caption fits its box.
void TestTranslations::englishTextsFit()
{
    SettingsImage polishImage;
    MainForm polishForm(polishImage);
    const QHash<QString, QRect> polish = places(&polishForm);

    QTranslator english;
    QVERIFY(english.load(translationFile(Language::English)));
    QCoreApplication::installTranslator(&english);
    SettingsImage image;
    MainForm form(image);
    QCoreApplication::removeTranslator(&english);
    const QHash<QString, QRect> translated = places(&form);
    QCOMPARE(translated.size(), polish.size());

    QStringList faults;
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        const QString path = widgetPath(w, &form);
        if (auto* box = qobject_cast<const QGroupBox*>(w); box && hasWords(box->title())) {
            // The caption starts some pixels in, after the frame's corner.
            if (box->fontMetrics().horizontalAdvance(box->title()) + 16 > box->width())
                faults << path + u" caption " + box->title();
        }
        if (!showsWords(w) || !translated.contains(path))
            continue;
        const QRect place = translated[path];
        const int room = w->parentWidget()->width();
        if (place.right() >= room && polish[path].right() < room)
            faults << path + u" past its box";
        if (place.width() < w->sizeHint().width())
            faults << path + u" cut";
        for (const QWidget* sibling : w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QString other = widgetPath(sibling, &form);
            if (sibling == w || !translated.contains(other))
                continue;
            if (place.intersects(translated[other]) && !polish[path].intersects(polish[other]))
                faults << path + u" over " + other;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// Polish, the source, needs no translation; English is built into the program.
void TestTranslations::installsOnlyEnglish()
{
    QVERIFY(translationFile(Language::Polish).isEmpty());
    QVERIFY(QFile::exists(translationFile(Language::English)));
    const QString before = QCoreApplication::translate("PanelMenu", "Historia");
    QVERIFY(installTranslation(Language::Polish));
    QCOMPARE(QCoreApplication::translate("PanelMenu", "Historia"), before);
    QVERIFY(installTranslation(Language::English));
    QCOMPARE(QCoreApplication::translate("PanelMenu", "Historia"), QStringLiteral("History"));
}

// What the monitor's session reports is shown by an English window in English; the Polish
// source stays as it is.
void TestTranslations::sessionTextsInEnglish()
{
    QTranslator english;
    QVERIFY(english.load(translationFile(Language::English)));
    QCoreApplication::installTranslator(&english);
    const QString lost = MonitorSession::deviceLostMessage();
    SerialPort port;
    FixedClock clock;
    QTemporaryDir logs;
    MonitorSession session(port, logs.path(), clock);
    QSignalSpy errors(&session, &MonitorSession::errorOccurred);
    session.selectPort(QStringLiteral("mqtt://"), 1);
    session.connectPort();
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(lost, QStringLiteral("Connection to KELVOR 2 lost: the device was unplugged."));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().first().toString().startsWith(QStringLiteral("A remote controller's address")),
             qPrintable(errors.first().first().toString()));
}

// The service's entity names in Home Assistant are Polish unless it is given --language en,
// whatever the desktop; topics, ids and every other field of the discovery stay as they are.
void TestTranslations::serviceNamesFollowItsLanguage()
{
    const QStringList service{QStringLiteral("kelvor-monitor-headless"), QStringLiteral("--port"),
                              QStringLiteral("/dev/ttyUSB0")};
    HeadlessOptions options;
    QString error;
    QVERIFY2(HeadlessOptions::parse(service, &options, &error), qPrintable(error));
    QCOMPARE(options.language, Language::Polish);
    QVERIFY(HeadlessOptions::parse(service + QStringList{QStringLiteral("--language"), QStringLiteral("en")},
                                   &options, &error));
    QCOMPARE(options.language, Language::English);
    QVERIFY(
        !HeadlessOptions::parse(service + QStringList{QStringLiteral("--language=de")}, &options, &error));
    QCOMPARE(error, QStringLiteral("option --language: the language is pl or en"));

    PublisherOptions publisher{QStringLiteral("tank1"), {ControllerCommand::Clock, ControllerCommand::Read}};
    const QList<MqttMessage> polish = MqttPublisher::discovery(publisher);
    publisher.language = Language::English;
    const QList<MqttMessage> english = MqttPublisher::discovery(publisher);
    QCOMPARE(english.size(), polish.size());
    QStringList polishNames;
    QStringList englishNames;
    for (qsizetype i = 0; i < polish.size(); ++i) {
        QCOMPARE(english[i].topic, polish[i].topic);
        // Removed alike: the settings' entities without set.
        QCOMPARE(english[i].payload.isEmpty(), polish[i].payload.isEmpty());
        if (polish[i].payload.isEmpty())
            continue;
        QJsonObject polishConfig = QJsonDocument::fromJson(polish[i].payload).object();
        QJsonObject englishConfig = QJsonDocument::fromJson(english[i].payload).object();
        polishNames << polishConfig.take(QStringLiteral("name")).toString();
        englishNames << englishConfig.take(QStringLiteral("name")).toString();
        QCOMPARE(englishConfig, polishConfig);
    }
    QCOMPARE(polishNames,
             (QStringList{"Temperatura", "pH", "Alarm temperatury", "Alarm pH", "Odchyłka zegara",
                          "Ostatnia ramka", "Grzałka", "Wiatrak", "CO2", "Pompka", "LED", "Ośw. A", "Ośw. B",
                          "Timer 1", "Timer 2", "Timer 3", "Synchronizuj zegar", "Zapisz kopię ustawień"}));
    QCOMPARE(englishNames,
             (QStringList{"Temperature", "pH", "Temperature alarm", "pH alarm", "Clock drift", "Last frame",
                          "Heater", "Fan", "CO2", "Pump", "LED", "Light A", "Light B", "Timer 1", "Timer 2",
                          "Timer 3", "Sync clock", "Back up settings"}));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
