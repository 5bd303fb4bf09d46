// Time from process start to the window shown (its first frame painted): the Kelvor window
// against a bare window holding as many plain line edits and check boxes in a scroll
// area, and against an empty window for scale. Run without arguments (or with a number
// of rounds): it starts itself as a child for each kind and prints the medians and the
// ratios. Use the platform under test, e.g. xvfb-run or QT_QPA_PLATFORM=offscreen.

#include "bench/startupbench.h"
#include "configurator/editorbehaviour.h"
#include "configurator/linkbehaviour.h"
#include "configurator/mainform.h"
#include "configurator/startup.h"
#include "controls/messages.h"
#include "link/serialport.h"
#include "settings/settingsimage.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// What the Kelvor window needs besides itself, kept alive until the process ends.
struct KelvorWindow : MainForm
{
    explicit KelvorWindow(SettingsImage& image) : MainForm(image) {}
    QTemporaryDir dir;
    SerialPort port;
};

std::unique_ptr<QWidget> kelvor(int)
{
    static SettingsImage image;
    Messages::setApplicationTitle(Startup::applicationTitle());
    QApplication::setStyle(Startup::createStyle());
    auto form = std::make_unique<KelvorWindow>(image);
    // The link binds itself to the window's controls; it lives as long as the window.
    new LinkBehaviour(*form, form->behaviour().editor(), form->port, form->port, form.get());
    form->startUp(form->dir.path(), QGuiApplication::primaryScreen()->size());
    return form;
}

// `widgets` widgets in all: the scroll area's own parts, then line edits and check boxes
// by turns on a grid in the scrolled content.
std::unique_ptr<QWidget> bare(int widgets)
{
    auto window = std::make_unique<QWidget>();
    window->resize(801, 600);
    auto* area = new QScrollArea(window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    auto* content = new QWidget;
    content->setFixedSize(777, 1607);
    area->setWidget(content);
    const int own = int(window->findChildren<QWidget*>().size());
    for (int i = 0; i < widgets - own; ++i) {
        QWidget* widget = i % 2 ? static_cast<QWidget*>(new QCheckBox(content)) : new QLineEdit(content);
        widget->setGeometry(8 + (i % 12) * 64, 8 + (i / 12) * 14, 60, 13);
    }
    return window;
}

std::unique_ptr<QWidget> empty(int)
{
    auto window = std::make_unique<QWidget>();
    window->resize(801, 600);
    return window;
}

} // namespace

int main(int argc, char** argv)
{
    return StartupBench::main(argc, argv,
                              {{"kelvor", kelvor, false, true}, {"bare", bare, true}, {"empty", empty}}, 1.3);
}
