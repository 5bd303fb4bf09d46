// The page in a real browser: Debian's chromium, headless, against the real service on
// kelvor-sim.
#include "controller/localcontroller.h"
#include "link/serialport.h"
#include "settings/settingsimage.h"
#include "settings/settingsvalues.h"
#include "status/csvhistory.h"
#include "status/historycommand.h"
#include "tests/monitor/historylogs.h"
#include "tests/support/simrecord.h"
#include "tests/web/cdpclient.h"

#include <QtTest>

#include <csignal>

namespace {

// The password every login in these tests sends; the runs below accept it whether they are given
// it explicitly or built with defaults.
const QByteArray Password = "correct horse 7";
// A run given this list allows the set command, which the setpoint form needs.
// loginAndLiveDisplay's run is built without it, and there the setpoints stay hidden.
const QString WithSet = QStringLiteral("clock,read,send,set");

// The service's settings made known to the page, as a backup makes them.
bool readSettings(ServiceRun& run)
{
    const QByteArray cookie = run.login(Password);
    const HttpAnswer answer =
        run.send("POST", "/api/command/read", "{}",
                 {"Origin: " + run.origin(), "Cookie: kelvor_session=" + cookie}, 60000);
    return answer.status == 200;
}

// Builds a double-quoted JavaScript string literal by JSON-encoding a one-element array and
// stripping the brackets. For example, a"b becomes ["a\"b"], which becomes "a\"b", so quotes and
// backslashes in the text cannot break the script.
QString jsString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

// Each test starts its own ServiceRun and Browser, so no state carries over between tests.
class TestWebBrowser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void loginAndLiveDisplay();
    void alarmsBlink();
    void chartIsTheHistoryAnswer();
    void clockButtonSetsTheClock();
    void setpointsAsSentLocally();
    void backupLoadsInTheSettingsTool();
    void phoneWidth_data();
    void phoneWidth();

private:
    // Logs the browser in; true once the display shows.
    bool logIn(Browser& browser, const ServiceRun& run, const QByteArray& password = Password)
    {
        browser.navigate(QStringLiteral("http://127.0.0.1:%1/").arg(run.port));
        if (!browser.waitFor(QStringLiteral("!document.getElementById('login').hidden")))
            return false;
        browser.evaluate(QStringLiteral("document.getElementById('password').value = %1;"
                                        "document.getElementById('loginButton').click()")
                             .arg(jsString(QString::fromUtf8(password))));
        return browser.waitFor(QStringLiteral("!document.getElementById('main').hidden"));
    }
    void saveScreenshot(Browser& browser, const QString& name)
    {
        // Screenshots are written only when this variable names a folder; otherwise the call does
        // nothing.
        const QString folder = qEnvironmentVariable("KELVOR_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QFile file(QDir(folder).filePath(name));
        // A QVERIFY failing here returns only from this helper, but the failure is still recorded
        // for the running test.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(browser.screenshot()) > 1000);
    }
};

void TestWebBrowser::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, so CommandResult must be registered before
    // setpointsAsSentLocally spies on Controller::finished.
    qRegisterMetaType<CommandResult>();
    // A skip in initTestCase skips every test in the class.
    if (!QFileInfo(ChromiumPath).isExecutable())
        QSKIP("Debian's chromium is not installed (scripts/setup.sh installs it)");
}

void TestWebBrowser::loginAndLiveDisplay()
{
    ServiceRun run;
    QVERIFY(run.port);
    Browser browser;
    QVERIFY(browser.isReady());

    // Navigates by hand rather than through logIn, so the login button's text can be checked
    // before any login happens.
    browser.navigate(QStringLiteral("http://127.0.0.1:%1/").arg(run.port));
    QVERIFY(browser.waitFor(QStringLiteral("!document.getElementById('login').hidden")));
    // The browser's language first: chromium was started in Polish.
    QCOMPARE(browser.text(QStringLiteral("loginButton")), QStringLiteral("Zaloguj"));
    // A wrong password first: the page must show the error, keep the display hidden, and the
    // service must log the attempt.
    browser.evaluate(QStringLiteral("document.getElementById('password').value = 'not it';"
                                    "document.getElementById('loginButton').click()"));
    QVERIFY(browser.waitFor(
        QStringLiteral("document.getElementById('loginError').textContent === 'Błędne hasło'")));
    QVERIFY(browser.evaluate(QStringLiteral("document.getElementById('main').hidden")).toBool());
    QVERIFY(run.stderrSoFar().contains("web: wrong password"));
    QVERIFY(logIn(browser, run));
    // The cookie is out of the page's reach.
    QCOMPARE(browser.evaluate(QStringLiteral("document.cookie")).toString(), QString());
    // The outputs as the service names them; no setpoints where set is not allowed.
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelectorAll('#outputs li').length")).toInt(), 10);
    QCOMPARE(browser.text(QStringLiteral("output-heater")), QStringLiteral("Grzałka"));
    QCOMPARE(browser.text(QStringLiteral("output-timer_3")), QStringLiteral("Timer 3"));
    QVERIFY(browser.evaluate(QStringLiteral("document.getElementById('setpoints').hidden")).toBool());

    // The display follows the simulator's frames: the controller's clock goes on second by
    // second, as the service's state says it.
    const QString first = browser.text(QStringLiteral("controllerClock"));
    QVERIFY(browser.waitFor(
        QStringLiteral("document.getElementById('controllerClock').textContent !== %1 && "
                       "!document.getElementById('controllerClock').textContent.includes('--')")
            .arg(jsString(first))));
    // A separate HTTP login provides a cookie for reading /api/state directly. The page must show
    // the same temperature as QString::number(value, 'f', 1), e.g. 24.46 becomes "24.5".
    const QString cookieLogin = QString::fromLatin1(run.login(Password));
    const QJsonObject state =
        QJsonDocument::fromJson(run.get("/api/state", cookieLogin.toLatin1()).body).object();
    QVERIFY(
        browser.waitFor(QStringLiteral("document.getElementById('temperature').textContent === %1")
                            .arg(jsString(QString::number(state.value("temperature").toDouble(), 'f', 1))),
                        5000));
    QVERIFY(
        !browser.evaluate(QStringLiteral("document.getElementById('display').classList.contains('stale')"))
             .toBool());

    // Frames stop: stale after 10 s, said as the monitor says it.
    ::kill(pid_t(run.simulator.processId()), SIGSTOP);
    QElapsedTimer silence;
    silence.start();
    QVERIFY(browser.waitFor(QStringLiteral("document.getElementById('display').classList.contains('stale')"),
                            20000));
    // The bound is 8 s rather than 10 s because staleness counts from the last frame, which came
    // before this timer started.
    QVERIFY2(silence.elapsed() >= 8000, QByteArray::number(silence.elapsed()).constData());
    QVERIFY(
        browser.text(QStringLiteral("status")).startsWith(QStringLiteral("Brak danych ze sterownika od ")));
    ::kill(pid_t(run.simulator.processId()), SIGCONT);
    QVERIFY(browser.waitFor(QStringLiteral("!document.getElementById('display').classList.contains('stale')"),
                            10000));

    // Logging out ends the live stream and the session.
    browser.click(QStringLiteral("logout"));
    QVERIFY(browser.waitFor(QStringLiteral("!document.getElementById('login').hidden")));
    // fetch sends the page's cookies, so a 401 here shows that the service itself ended the
    // session, not only the page.
    QCOMPARE(browser.evaluate(QStringLiteral("fetch('/api/info').then(r => r.status)")).toInt(), 401);
}

void TestWebBrowser::alarmsBlink()
{
    // The extra argument --alarm makes both alarms come on.
    ServiceRun run(Password, {}, {}, {QStringLiteral("--alarm")});
    QVERIFY(run.port);
    Browser browser;
    QVERIFY(browser.isReady());
    QVERIFY(logIn(browser, run));
    // Each alarm must carry the class 'on', be visible, and run the animation named blink.
    for (const QString& id : {QStringLiteral("temperatureAlarm"), QStringLiteral("phAlarm")}) {
        const QString alarm = QStringLiteral("document.getElementById('%1')").arg(id);
        QVERIFY(browser.waitFor(alarm + QStringLiteral(".classList.contains('on')")));
        QCOMPARE(browser.evaluate(QStringLiteral("getComputedStyle(%1).visibility").arg(alarm)).toString(),
                 QStringLiteral("visible"));
        QCOMPARE(browser.evaluate(QStringLiteral("getComputedStyle(%1).animationName").arg(alarm)).toString(),
                 QStringLiteral("blink"));
    }
    QCOMPARE(browser.text(QStringLiteral("temperatureAlarm")), QStringLiteral("Alarm temperatury"));
    saveScreenshot(browser, QStringLiteral("web-alarm-pl.png"));
}

void TestWebBrowser::chartIsTheHistoryAnswer()
{
    QTemporaryDir logs;
    HistoryLogs fixture;
    fixture.locale = QLocale::system();
    // Two days up to now, so that the page's ranges reach them.
    QDateTime start = QDateTime::currentDateTime().addSecs(-3000 * 60);
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    QVERIFY(fixture.write(logs.path(), start, 3000));
    ServiceRun run(Password, {}, logs.path(), {}, WithSet);
    QVERIFY(run.port);
    // A read first, so the page knows the settings; the English check further down expects '25.0'
    // in a setpoint field.
    QVERIFY(readSettings(run));
    Browser browser;
    QVERIFY(browser.isReady());
    browser.setWidth(1000, false);
    QVERIFY(logIn(browser, run));
    // Selects the range button whose data-range is 0, then waits for the page's global history
    // object to hold more than 100 temperature points.
    browser.evaluate(QStringLiteral("document.querySelector('[data-range=\"0\"]').click()"));
    QVERIFY(browser.waitFor(QStringLiteral("history !== null && history.temperature.length > 100")));
    // The JSON round trip turns history into a plain object that returnByValue can send back.
    const QJsonObject drawn =
        browser.evaluate(QStringLiteral("JSON.parse(JSON.stringify(history))")).toObject();

    // What the history command answers for the same range and columns.
    HistoryRequest request;
    // The range and point count are taken from what the page drew, so answerHistory is asked
    // exactly the same question.
    request.from = qint64(drawn.value("from").toDouble());
    request.to = qint64(drawn.value("to").toDouble());
    request.intervals = drawn.value("points").toInt();
    QVERIFY(request.intervals >= 100);
    const std::optional<HistoryResult> expected =
        answerHistory(request, CsvHistory(fixture.locale), logs.path(), QDateTime::currentDateTime());
    QVERIFY(expected && expected->status == CommandStatus::Ok);
    const HistorySummary& summary = expected->summary;
    // Times must match exactly as whole milliseconds, while values may differ by less than 1e-4.
    const auto compareSeries = [](const QJsonArray& got, const QList<QPointF>& want) {
        QCOMPARE(got.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            QCOMPARE(qint64(got.at(i)[0].toDouble()), qint64(want.at(i).x()));
            QVERIFY(qAbs(got.at(i)[1].toDouble() - want.at(i).y()) < 1e-4);
        }
    };
    compareSeries(drawn.value("temperature").toArray(), summary.temperature);
    compareSeries(drawn.value("ph").toArray(), summary.ph);
    const QJsonArray alarms = drawn.value("alarms").toArray();
    QCOMPARE(alarms.size(), qsizetype(summary.alarms.size()));
    QVERIFY(alarms.size() > 3);
    for (qsizetype i = 0; i < alarms.size(); ++i) {
        QCOMPARE(qint64(alarms.at(i)[0].toDouble()), summary.alarms.at(std::size_t(i)).start);
        QCOMPARE(qint64(alarms.at(i)[1].toDouble()), summary.alarms.at(std::size_t(i)).end);
    }
    // The first alarm period is shaded on the canvas, and the time before it is not.
    const QString pixel = QStringLiteral(
        "(() => { const c = document.getElementById('chart'); const r = window.devicePixelRatio || 1;"
        " const left = 44, right = c.clientWidth - 40; const h = history; const span = h.to - h.from;"
        " const x = (ms) => left + (ms - h.from) / span * (right - left);"
        " const p = c.getContext('2d').getImageData(Math.round(x(%1) * r), Math.round(22 * r), 1, 1).data;"
        " return p[0] > p[2] + 20; })()");
    const SeriesReduction::Period& period = summary.alarms.front();
    // The canvas is drawn on the next frame after the answer arrives: wait for it.
    QVERIFY(browser.waitFor(pixel.arg((period.start + period.end) / 2)));
    // The unshaded check is made only when the first alarm starts after the range begins; it reads
    // the midpoint of the gap before that alarm.
    if (period.start - request.from.value() > 0)
        QVERIFY(!browser.evaluate(pixel.arg(*request.from + (period.start - *request.from) / 2)).toBool());
    saveScreenshot(browser, QStringLiteral("web-desktop-pl.png"));
    // The language switch relabels even the hidden login button, so its text shows when the switch
    // is done.
    browser.click(QStringLiteral("language"));
    QVERIFY(
        browser.waitFor(QStringLiteral("document.getElementById('loginButton').textContent === 'Log in'")));
    QCOMPARE(browser.text(QStringLiteral("chartCard")).contains(QStringLiteral("Everything")), true);
    QVERIFY(browser.waitFor(
        QStringLiteral("document.getElementById('setpoint-day_temperature_min').value === '25.0'")));
    // The configurator's English labels, and the English decimal point.
    QCOMPARE(browser
                 .evaluate(QStringLiteral("document.getElementById('setpoint-night_ph_min').closest('label')"
                                          ".textContent"))
                 .toString(),
             QStringLiteral("pH night pH min4.00–8.94 pH"));
    QCOMPARE(browser.text(QStringLiteral("output-lighting_a")), QStringLiteral("Light A"));
    saveScreenshot(browser, QStringLiteral("web-desktop-en.png"));
}

void TestWebBrowser::clockButtonSetsTheClock()
{
    // Here the clock is set over the HTTP API before the browser opens, and the state is polled
    // until it answers 200 so that the service has controller data.
    ServiceRun run;
    QVERIFY(run.port);
    const QByteArray cookie = run.login(Password);
    QTRY_COMPARE_WITH_TIMEOUT(run.get("/api/state", cookie).status, 200, 5000);
    // The controller's clock set hours off first.
    const QTime off = QTime::currentTime().addSecs(4 * 3600);
    QCOMPARE(
        run.post("/api/command/clock", "{\"time\":\"" + off.toString("HH:mm:ss").toLatin1() + "\"}", cookie)
            .status,
        200);
    Browser browser;
    QVERIFY(browser.isReady());
    QVERIFY(logIn(browser, run));
    QVERIFY(browser.waitFor(
        QStringLiteral("Math.abs(parseInt(document.getElementById('drift').textContent)) > 3000")));
    QVERIFY(browser.waitFor(QStringLiteral("!document.getElementById('clockButton').hidden")));
    browser.click(QStringLiteral("clockButton"));
    // The command may take up to 20 s, and afterwards the drift must settle within 2 and the
    // service's controller time within 3 seconds of the host.
    QVERIFY(browser.waitFor(
        QStringLiteral("document.getElementById('commandResult').textContent === 'Gotowe'"), 20000));
    // The simulator's frames now carry the host's time.
    QVERIFY(browser.waitFor(
        QStringLiteral("Math.abs(parseInt(document.getElementById('drift').textContent)) <= 2"), 10000));
    const QJsonObject state = QJsonDocument::fromJson(run.get("/api/state", cookie).body).object();
    const QTime controller =
        QTime::fromString(state.value("controller_time").toString(), QStringLiteral("HH:mm:ss"));
    QVERIFY(qAbs(controller.secsTo(QTime::currentTime())) <= 3);
}

// A band changed on the page reaches the controller as the same set done locally does: the
// same characters, and at least the pauses of the local schedule between them.
void TestWebBrowser::setpointsAsSentLocally()
{
    // The simulator records here every character it receives, which is what gets compared with the
    // local run.
    QTemporaryDir recordDir;
    const QString record = recordDir.filePath(QStringLiteral("sim.rec"));
    ServiceRun run(Password, {}, {}, {QStringLiteral("--record"), record}, WithSet);
    QVERIFY(run.port);
    Browser browser;
    QVERIFY(browser.isReady());
    QVERIFY(logIn(browser, run));
    QVERIFY(browser.waitFor(QStringLiteral("!document.getElementById('setpoints').hidden")));
    // Nothing read yet: the page says so, and offers every setpoint Home Assistant gets.
    QVERIFY(browser.waitFor(QStringLiteral("!document.getElementById('settingsUnknown').hidden")));
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelectorAll('#setpointFields .field').length"))
                 .toInt(),
             9);
    const QString label =
        QStringLiteral("document.getElementById('setpoint-%1').closest('label').textContent");
    QCOMPARE(browser.evaluate(label.arg(QStringLiteral("day_temperature_min"))).toString(),
             QStringLiteral("Temp. dzień Tmin15,0–49,0 °C"));
    QCOMPARE(browser.evaluate(label.arg(QStringLiteral("night_ph_max"))).toString(),
             QStringLiteral("PH noc PHmax4,10–8,99 pH"));
    // The fan mode list starts with an empty value shown as "–" before the three modes.
    QCOMPARE(browser
                 .evaluate(QStringLiteral("[...document.getElementById('setpoint-fan_mode').options]"
                                          ".map(o => o.value + '=' + o.textContent).join(',')"))
                 .toString(),
             QStringLiteral("=–,synchro=SYNCHRO,minimum=Obroty MIN.,cycle=CYKL"));

    // Bad input is refused in the page, nothing asked of the service.
    const QString field = QStringLiteral("document.getElementById('setpoint-day_temperature_min')");
    // One value out of range, one that is not a number, and one with two decimals where the field
    // allows one; each must be refused by the page with its own message.
    const struct
    {
        const char* typed;
        const char* said;
    } bad[] = {{"60", "Temp. dzień Tmin: poza zakresem 15,0–49,0 °C"},
               {"26,3a", "Temp. dzień Tmin: to nie jest liczba"},
               {"26,35", "Temp. dzień Tmin: za dużo miejsc po przecinku (najwyżej 1)"}};
    for (const auto& entry : bad) {
        browser.evaluate(field + QStringLiteral(".value = '%1'").arg(QLatin1String(entry.typed)));
        browser.click(QStringLiteral("setButton"));
        QCOMPARE(browser.text(QStringLiteral("setpointResult")), QString::fromUtf8(entry.said));
        QCOMPARE(browser.evaluate(field + QStringLiteral(".getAttribute('aria-invalid')")).toString(),
                 QStringLiteral("true"));
    }
    // The short wait gives a stray request time to show up; the empty record and the silent
    // service log then prove that nothing was sent.
    QTest::qWait(300);
    QCOMPARE(readSimulatorRecord(record), QByteArray());
    QVERIFY(!run.stderrSoFar().contains("command set"));

    // What the service refuses (here a value past the page's own check) is shown with its
    // reason; the controller gets the read and no upload.
    browser.evaluate(field +
                     QStringLiteral(".value = ''; runCommand('set', {changes: {day_temperature_min: 60}}, "
                                    "document.getElementById('setpointResult'))"));
    QVERIFY2(browser.waitFor(
                 QStringLiteral("document.getElementById('setpointResult').textContent === "
                                "'Nie udało się: day_temperature_min 60.0 °C is outside 15.0..49.0 °C'"),
                 60000),
             qPrintable(browser.text(QStringLiteral("setpointResult"))));
    // The record must end with two *endwork# markers; it must contain the read (*getfrom#) but
    // never the upload announcement.
    QTRY_VERIFY_WITH_TIMEOUT(readSimulatorRecord(record).endsWith("*endwork#*endwork#"), 10000);
    const QByteArray refused = readSimulatorRecord(record);
    QVERIFY(refused.contains("*getfrom#"));
    QVERIFY(!refused.contains(Schedules::uploadAnnouncement().bytes()));
    // What the read found fills the fields.
    QVERIFY(browser.waitFor(field + QStringLiteral(".value === '25,0'")));

    // A good one, with a decimal comma, goes as one set and comes back as the field's value.
    browser.evaluate(field + QStringLiteral(".value = '26,3'"));
    browser.click(QStringLiteral("setButton"));
    QVERIFY(browser.waitFor(
        QStringLiteral("document.getElementById('setpointResult').textContent === 'Gotowe'"), 60000));
    QVERIFY(browser.waitFor(QStringLiteral("document.getElementById('settingsUnknown').hidden && ") + field +
                            QStringLiteral(".value === '26,3'")));
    QCOMPARE(
        browser.evaluate(QStringLiteral("document.getElementById('setpoint-fan_mode').value")).toString(),
        QStringLiteral("synchro"));
    QTRY_VERIFY_WITH_TIMEOUT(readSimulatorRecord(record).endsWith("*endwork#*endwork#"), 10000);
    // There is one timestamp per recorded byte, so the same mid() on both lists skips the refused
    // attempt and keeps times and bytes aligned.
    QList<qint64> serviceTimes;
    const QByteArray everything = readSimulatorRecord(record, &serviceTimes);
    serviceTimes = serviceTimes.mid(refused.size());
    const QByteArray viaPage = everything.mid(refused.size());
    // Exactly one read and one upload for the accepted set.
    QCOMPARE(viaPage.count("*getfrom#"), 1);
    QCOMPARE(viaPage.count(Schedules::uploadAnnouncement().bytes()), 1);
    QVERIFY(run.stderrSoFar().contains("command set: ok"));

    // The same set done locally, on the same controller once the service has let go of it.
    run.service.terminate();
    QVERIFY(run.service.waitForFinished(10000));
    SerialPort port;
    port.setPort(run.dir.filePath(QStringLiteral("tty")));
    TappedLine tap(port);
    SettingsImage image;
    SettingsValues values;
    LocalController local(port, tap, image, values);
    QSignalSpy finished(&local, &Controller::finished);
    CommandRequest request;
    QString reason;
    // The same change as the page sent, 26.3 for day_temperature_min, as a Set request.
    QVERIFY(parseCommandRequest(ControllerCommand::Set, R"({"changes":{"day_temperature_min":26.3}})",
                                &request, &reason));
    local.start(request);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().at(0).value<CommandResult>().status, CommandStatus::Ok);
    QList<qint64> allTimes;
    const QByteArray all = readSimulatorRecord(record, &allTimes);
    // What the local run sent is everything after the page's part of the record. It must equal the
    // page's bytes and also the writes the tap recorded.
    const QByteArray locally = all.mid(everything.size());
    QCOMPARE(viaPage, locally);
    QByteArray played;
    for (const ScheduleStep& step : tap.recorded().steps())
        played += step.kind == ScheduleStep::Write ? step.data : QByteArray();
    QCOMPARE(locally, played);
    // Lower bounds only, as in the link's own tests: a late character can shorten one gap.
    const double pauses = pausesBetweenWrites(tap.recorded());
    QVERIFY(pauses > 2000);
    QVERIFY2(spanMs(serviceTimes) >= pauses - 5.0, qPrintable(QString::number(spanMs(serviceTimes))));
    QVERIFY2(spanMs(allTimes.mid(everything.size())) >= pauses - 5.0,
             qPrintable(QString::number(spanMs(allTimes.mid(everything.size())))));
}

void TestWebBrowser::backupLoadsInTheSettingsTool()
{
    ServiceRun run;
    QVERIFY(run.port);
    QTemporaryDir downloads; // outlives the browser that writes there
    Browser browser;
    QVERIFY(browser.isReady());
    // Downloads are allowed on the browser socket, not the page socket, into the temporary folder;
    // a reply holding "error" fails the test with that reply printed.
    const QJsonObject allowed =
        browser.browser().call(QStringLiteral("Browser.setDownloadBehavior"),
                               {{"behavior", "allow"}, {"downloadPath", downloads.path()}});
    QVERIFY2(!allowed.contains("error"), QJsonDocument(allowed).toJson().constData());
    QVERIFY(logIn(browser, run));
    QVERIFY(browser.waitFor(QStringLiteral("!document.getElementById('readButton').hidden")));
    browser.click(QStringLiteral("readButton"));
    QString saved;
    // Polls up to 60 s for any .kvr file in the folder and takes the first one found.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList files =
                QDir(downloads.path()).entryList({QStringLiteral("*.kvr")}, QDir::Files);
            saved = files.isEmpty() ? QString() : downloads.filePath(files.first());
            return !saved.isEmpty();
        },
        60000));
    QCOMPARE(browser.text(QStringLiteral("commandResult")), QStringLiteral("Gotowe"));
    // The downloaded backup must load in the settings program: exit code 0, more than 200 bytes of
    // output, and 2047 CRLF line ends in the file.
    QProcess show;
    show.start(QStringLiteral(SETTINGS_PROGRAM), {QStringLiteral("show"), saved});
    QVERIFY(show.waitForFinished(20000));
    QCOMPARE(show.exitCode(), 0);
    QVERIFY(show.readAllStandardOutput().size() > 200);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), 2047);

    // The same file chosen for a send goes to the controller.
    const int document = browser.page()
                             .call(QStringLiteral("DOM.getDocument"))
                             .value("root")
                             .toObject()
                             .value("nodeId")
                             .toInt();
    const int input =
        browser.page()
            .call(QStringLiteral("DOM.querySelector"), {{"nodeId", document}, {"selector", "#sendFile"}})
            .value("nodeId")
            .toInt();
    QVERIFY(input > 0);
    // commandResult is cleared so that the next 'Gotowe' can only come from the send, not from the
    // earlier read.
    browser.evaluate(QStringLiteral("document.getElementById('commandResult').textContent = ''"));
    const QJsonObject chosen = browser.page().call(QStringLiteral("DOM.setFileInputFiles"),
                                                   {{"nodeId", input}, {"files", QJsonArray{saved}}});
    QVERIFY2(!chosen.contains("error"), QJsonDocument(chosen).toJson().constData());
    QVERIFY(browser.waitFor(
        QStringLiteral("document.getElementById('commandResult').textContent === 'Gotowe'"), 60000));
    QTRY_VERIFY_WITH_TIMEOUT(run.stderrSoFar().contains("command send: ok"), 5000);
}

void TestWebBrowser::phoneWidth_data()
{
    // Each row runs phoneWidth once: Polish as the browser starts, and English after the language
    // button is clicked.
    QTest::addColumn<QString>("language");
    QTest::newRow("Polish") << "pl";
    QTest::newRow("English") << "en";
}

void TestWebBrowser::phoneWidth()
{
    QFETCH(QString, language);
    QTemporaryDir logs;
    HistoryLogs fixture;
    fixture.locale = QLocale::system();
    QVERIFY(fixture.write(logs.path(), QDateTime::currentDateTime().addSecs(-3000 * 60), 3000));
    ServiceRun run(Password, {}, logs.path(), {}, WithSet);
    QVERIFY(run.port);
    QVERIFY(readSettings(run));
    Browser browser;
    QVERIFY(browser.isReady());
    // A 390-pixel mobile viewport; the waits for the clock, history, and setpoint values make sure
    // the page is fully filled before its width is measured.
    browser.setWidth(390, true);
    QVERIFY(logIn(browser, run));
    if (language == u"en")
        browser.click(QStringLiteral("language"));
    QVERIFY(browser.waitFor(
        QStringLiteral("!document.getElementById('controllerClock').textContent.includes('--')")));
    QVERIFY(browser.waitFor(QStringLiteral("history !== null && history.temperature.length > 10")));
    QVERIFY(browser.waitFor(QStringLiteral("!document.getElementById('setpoints').hidden && "
                                           "document.getElementById('setpoint-day_ph_min').value !== ''")));
    // Nothing wider than the phone: no sideways scrolling.
    QVERIFY(browser.evaluate(QStringLiteral("document.documentElement.scrollWidth <= 390")).toBool());
    QVERIFY(
        browser
            .evaluate(QStringLiteral("document.getElementById('chart').getBoundingClientRect().right <= 390"))
            .toBool());
    saveScreenshot(browser, QStringLiteral("web-phone-%1.png").arg(language));
}

// QTEST_GUILESS_MAIN uses a QCoreApplication, whose event loop is what qWaitFor spins for the
// WebSockets and the processes.
QTEST_GUILESS_MAIN(TestWebBrowser)
#include "tst_webbrowser.moc"
