// Start-up seen from outside: from the spawn of a process to its window mapped on a
// private X server, for the real programs against bare Qt windows of the same size that
// this benchmark builds itself. Runs interleave (each round runs a program and its bare
// window, in turns reversed every round) and the medians are compared.
//
// Usage: bench_outside_startup [rounds] [monitor|kelvor] [--instructions]; KELVOR_BENCH_MONITOR
// and KELVOR_BENCH_CONFIGURATOR name other builds of the programs than this build's.
// It starts its own Xvfb; the children get a fresh home and working folder, so nothing the
// user keeps (placement, broker settings) changes what they do. With --instructions each
// child runs once under callgrind instead, counted from exec to its window mapped (Qt's
// X11 window shown), every thread included: the same on a busy machine.

#include "monitor/monitorlayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ; // NOLINT(readability-redundant-declaration): posix_spawn wants it

namespace {

// As many widgets as the configurator's window holds (bench_window_startup prints its count).
constexpr int ConfiguratorWidgets = 1756;

// The monitor's client area with six labels in the window's own font, one of which is the
// display's line; the first paint then needs the font system as the monitor's does.
int bareMonitor(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    window.setFont(font);
    window.setFixedSize(MonitorLayout::DesignedClientArea.size());
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QStringLiteral("KELVOR II %1").arg(i), &window);
        label->setGeometry(8, 8 + i * 18, 200, 16);
    }
    window.show();
    return app.exec();
}

// The configurator's size with as many widgets: a scroll area, then line edits and check
// boxes by turns on a grid in the scrolled content.
int bareConfigurator(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(801, 600);
    auto* area = new QScrollArea(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    auto* content = new QWidget;
    content->setFixedSize(777, 1607);
    area->setWidget(content);
    const int own = int(window.findChildren<QWidget*>().size());
    for (int i = 0; i < ConfiguratorWidgets - own; ++i) {
        QWidget* widget = i % 2 ? static_cast<QWidget*>(new QCheckBox(content)) : new QLineEdit(content);
        widget->setGeometry(8 + (i % 12) * 64, 8 + (i / 12) * 14, 60, 13);
    }
    window.show();
    return app.exec();
}

// The null-ended array of pointers exec wants, into `texts`, which must outlive it.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A private X server on a display it picks itself; ended with the benchmark.
class PrivateServer
{
public:
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd",   fd,          "-screen",
                                      "0",    "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv = pointers(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed != 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        pollfd wait{fds[0], POLLIN, 0};
        while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        m_display = ":" + number;
        return true;
    }
    ~PrivateServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

struct Kind
{
    const char* name;
    std::vector<std::string> command; // the program and its arguments
};

// Spawns `kind` and waits for a top-level window to be mapped; the time in ms, or -1.
double runOnce(xcb_connection_t* connection, const Kind& kind, const std::vector<std::string>& environment)
{
    std::vector<std::string> args = kind.command;
    std::vector<char*> argv = pointers(args);
    std::vector<std::string> envCopy = environment;
    std::vector<char*> envp = pointers(envCopy);

    // Events of earlier runs are not this one's.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection))
        free(stale); // NOLINT(cppcoreguidelines-no-malloc): xcb's events are malloc'd

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const double start = nowMs();
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    double mapped = -1;
    const int fd = xcb_get_file_descriptor(connection);
    while (mapped < 0 && nowMs() - start < 30000) {
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && mapped < 0)
                mapped = nowMs() - start;
            free(event); // NOLINT(cppcoreguidelines-no-malloc)
        }
        if (xcb_connection_has_error(connection))
            break;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return mapped;
}

// Instructions from exec to the window mapped, or -1 when valgrind is missing or fails.
double instructionsToMapped(const Kind& kind, const std::vector<std::string>& environment,
                            const std::string& folder)
{
    const std::string out = folder + "/callgrind." + kind.name;
    Kind counted{kind.name,
                 {"/usr/bin/valgrind", "-q", "--tool=callgrind", "--dump-after=QXcbWindow::show*",
                  "--callgrind-out-file=" + out}};
    counted.command.insert(counted.command.end(), kind.command.begin(), kind.command.end());
    std::vector<std::string> args = counted.command;
    std::vector<char*> argv = pointers(args);
    std::vector<std::string> envCopy = environment;
    std::vector<char*> envp = pointers(envCopy);
    const std::string part = out + ".1";
    unlink(part.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    // The part is complete once its totals line is written.
    double total = -1;
    const double start = nowMs();
    while (total < 0 && nowMs() - start < 600000) {
        usleep(200000);
        QFile file(QString::fromStdString(part));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith("totals:"))
                total = line.mid(7).trimmed().toDouble();
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return total;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], "--bare") == 0) {
        if (strcmp(argv[2], "monitor") == 0)
            return bareMonitor(argc, argv);
        if (strcmp(argv[2], "kelvor") == 0)
            return bareConfigurator(argc, argv);
        return 2;
    }
    int rounds = 21;
    std::string only;
    bool instructions = false;
    for (int i = 1; i < argc; ++i) {
        if (std::isdigit(static_cast<unsigned char>(argv[i][0])))
            rounds = std::max(1, atoi(argv[i]));
        else if (strcmp(argv[i], "--instructions") == 0)
            instructions = true;
        else
            only = argv[i];
    }

    PrivateServer server;
    if (!server.start()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    xcb_connection_t* connection = xcb_connect(server.display().c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "could not connect to %s\n", server.display().c_str());
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    // The children's own home and working folder, the same for every run.
    QTemporaryDir home;
    const std::string homePath = home.path().toStdString();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto dropped = {"DISPLAY=", "HOME=", "XDG_", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="};
        if (std::none_of(dropped.begin(), dropped.end(),
                         [&text](const char* name) { return text.rfind(name, 0) == 0; }))
            environment.push_back(text);
    }
    environment.push_back("DISPLAY=" + server.display());
    environment.push_back("HOME=" + homePath);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    const std::string runtime = homePath + "/runtime";
    mkdir(runtime.c_str(), 0700);
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    // Before the change of folder, so that a relative argv[0] still names this program.
    const std::string self = QDir(QString::fromLocal8Bit(argv[0])).absolutePath().toStdString();
    if (chdir(homePath.c_str()) != 0)
        return 1;

    // Other builds of the programs may be named, to compare them in the same session.
    const auto program = [](const char* variable, const char* built) {
        const char* named = getenv(variable);
        return std::string(named && *named ? named : built);
    };
    const std::vector<std::pair<Kind, Kind>> pairs{
        {{"monitor", {program("KELVOR_BENCH_MONITOR", MONITOR_PROGRAM)}},
         {"bare", {self, "--bare", "monitor"}}},
        {{"kelvor", {program("KELVOR_BENCH_CONFIGURATOR", CONFIGURATOR_PROGRAM)}},
         {"bare", {self, "--bare", "kelvor"}}},
    };
    for (const auto& [program, bare] : pairs) {
        if (!only.empty() && only != program.name)
            continue;
        if (instructions) {
            const double programCount = instructionsToMapped(program, environment, homePath);
            const double bareCount = instructionsToMapped(bare, environment, homePath);
            if (programCount < 0 || bareCount < 0) {
                std::fprintf(stderr, "%s: callgrind gave no count (is valgrind installed?)\n", program.name);
                return 1;
            }
            std::printf("%-8s exec to mapped %7.1f M instructions, its bare window %7.1f M: ratio %.2f\n",
                        program.name, programCount / 1e6, bareCount / 1e6, programCount / bareCount);
            continue;
        }
        // One run of each first, unmeasured: caches filled as a user's are.
        if (runOnce(connection, program, environment) < 0 || runOnce(connection, bare, environment) < 0) {
            std::fprintf(stderr, "%s: no window mapped\n", program.name);
            return 1;
        }
        std::vector<double> programTimes;
        std::vector<double> bareTimes;
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const bool programFirst = round % 2 == 0;
            const double a = runOnce(connection, programFirst ? program : bare, environment);
            const double b = runOnce(connection, programFirst ? bare : program, environment);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "%s: no window mapped\n", program.name);
                return 1;
            }
            programTimes.push_back(programFirst ? a : b);
            bareTimes.push_back(programFirst ? b : a);
            ratios.push_back(programTimes.back() / bareTimes.back());
        }
        std::printf(
            "%-8s spawn to mapped %6.1f ms, its bare window %6.1f ms: ratio %.2f, round by round %.2f "
            "(%d rounds, medians; target at most 1.3)\n",
            program.name, median(programTimes), median(bareTimes), median(programTimes) / median(bareTimes),
            median(ratios), rounds);
    }
    xcb_disconnect(connection);
    return 0;
}
