// EncodeSettings from and DecodeSettings into the real configurator window, in
// microseconds (median). Decoding alternates between two full images that differ in
// every setting, so each run changes every control and runs its change handlers.

#include "bench/benchutil.h"
#include "configurator/editorbehaviour.h"
#include "configurator/mainform.h"
#include "settings/programmes.h"
#include "settings/settingscodec.h"
#include "settings/settingseditor.h"
#include "settings/settingsimage.h"

#include <QApplication>
#include <QTextStream>

namespace {

// A varied editor: fan mode CYKL, choices made, dedicated timers on, every programme
// with its own times and days. `shift` gives a second state that differs everywhere.
void vary(SettingsEditor& e, int shift)
{
    e.setChecked(shift ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton3"), true);
    const struct
    {
        const char* control;
        int value;
    } values[] = {
        {"CurrencyEdit1", 630},  {"CurrencyEdit2", 2015},  {"CurrencyEdit7", 745},  {"CurrencyEdit8", 2130},
        {"CurrencyEdit9", 1215}, {"CurrencyEdit10", 1645}, {"CurrencyEdit11", 830}, {"CurrencyEdit12", 2045},
        {"CurrencyEdit3", 15},   {"CurrencyEdit4", 1159},  {"CurrencyEdit13", 45},  {"CurrencyEdit14", 130},
        {"RxSpinEdit1", 238},    {"RxSpinEdit2", 287},     {"RxSpinEdit3", 241},    {"RxSpinEdit4", 266},
        {"RxSpinEdit5", 37},     {"RxSpinEdit6", -4},      {"RxSpinEdit11", 53},    {"RxSpinEdit14", 17},
        {"RxSpinEdit15", 42},    {"RxSpinEdit12", 10},     {"RxSlider1", 128},      {"CurrencyEdit5", 115},
        {"CurrencyEdit6", 1130},
    };
    for (const auto& v : values)
        e.setValue(QLatin1String(v.control), v.value + shift);
    for (const char* box :
         {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox1018", "CheckBox1020"})
        e.setChecked(QLatin1String(box), !shift);
    for (const char* group : {"RadioGroup1", "RadioGroup2", "RadioGroup3"})
        e.setItemIndex(QLatin1String(group), shift ? 2 : 0);
    for (int j = 0; j < Programmes::Count; ++j) {
        e.setValue(Programmes::onTimeEdit(j), (j % 24) * 10000 + (j * 7 % 60) * 100 + j * 13 % 60 + shift);
        e.setValue(Programmes::offTimeEdit(j), ((j + 5) % 24) * 10000 + (j * 11 % 60) * 100 + shift);
        const int mask = ((j * 37 + 5) % 128) ^ (shift ? 127 : 0);
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            e.setChecked(Programmes::dayBox(j, d), mask & Programmes::dayWeight(d));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SettingsImage image;
    MainForm form(image);
    SettingsEditor& editor = form.behaviour().editor();

    SettingsImage first;
    SettingsImage second;
    vary(editor, 1);
    EncodeSettings(second, editor, 0);
    vary(editor, 0);
    EncodeSettings(first, editor, 0);

    const int runs = 201;
    const double encode = Bench::medianMicros(runs, [&] { EncodeSettings(image, editor, 1); });
    int turn = 0;
    const double decode =
        Bench::medianMicros(runs, [&] { DecodeSettings(++turn % 2 ? second : first, editor); });
    const double decodeSame = Bench::medianMicros(runs, [&] { DecodeSettings(first, editor); });

    QTextStream out(stdout);
    out << "EncodeSettings from the window:            " << encode << " us (median of " << runs << ")\n";
    out << "DecodeSettings into the window, all change: " << decode << " us\n";
    out << "DecodeSettings into the window, no change:  " << decodeSame << " us\n";
    return 0;
}
