/*
 * Builds every widget of the configurator window from a constexpr table of rows plus generated
 * timer grids, and returns them keyed by object name. Layout::build sets the window font, then
 * Builder creates the table rows in order, the three timer sections with their headers, each
 * programme row of the grids, and finally the dedicated-output boxes. Each parent is looked up by
 * name among the widgets already made, so a row must come after its parent. Rows that hold a
 * setting take their range, start value and items from the settings table through constexpr
 * helpers, and a static_assert checks that each setting has one control. SectionBox paints the
 * coloured section captions, and controlName and groupName map a setting back to its control.
 */
#include "configurator/layout.h"

#include "configurator/controlnames.h"
#include "controls/dateedit.h"
#include "controls/gauge.h"
#include "controls/picturebutton.h"
#include "controls/radiogroup.h"
#include "controls/slider.h"
#include "controls/spinedit.h"
#include "controls/switch.h"
#include "controls/timeedit.h"
#include "settings/programmes.h"
#include "settings/settingstable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionGroupBox>

// Behaves as a plain group box until a caption colour is set.
SectionBox::SectionBox(QWidget* parent) : QGroupBox(parent) {}

void SectionBox::setCaptionColor(const QColor& color)
{
    // An invalid colour, the default, leaves the caption to the style.
    m_captionColor = color;
    m_captionPaletteKey = 0;
    // Schedules a repaint so the new colour shows without waiting for another change.
    update();
}

// Overrides the style option so the title is drawn in the caption colour whichever palette role
// the style reads.
void SectionBox::initStyleOption(QStyleOptionGroupBox* option) const
{
    QGroupBox::initStyleOption(option);
    // Without a caption colour the option stays exactly as QGroupBox produced it.
    if (!m_captionColor.isValid())
        return;
    // Styles differ in the role they draw the title with; set both, in every state,
    // so a locked section still shows whose it is.
    option->textColor = m_captionColor;
    // A group box asks for its options on every child added or polished, thousands of
    // times at start: the coloured palette is made again only when the box's changes. The
    // colour group (locked or not) is the option's own, not shared with the palette's key.
    const QPalette::ColorGroup group = option->palette.currentColorGroup();
    // The cached palette is rebuilt only when the incoming palette differs from the one it was
    // made from, for example after setPalette or a style change.
    if (option->palette.cacheKey() != m_captionPaletteKey) {
        m_captionPaletteKey = option->palette.cacheKey();
        m_captionPalette = option->palette;
        // All three groups are set, Disabled included, so the caption keeps its colour while the
        // section is locked.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            m_captionPalette.setColor(group, QPalette::WindowText, m_captionColor);
            m_captionPalette.setColor(group, QPalette::Text, m_captionColor);
        }
    }
    // The cached palette's current group is the one it had when cached, so the option's own group,
    // saved above, is put back.
    option->palette = m_captionPalette;
    option->palette.setCurrentColorGroup(group);
}

namespace {

// The control type a row creates, chosen by the switch in Builder::make.
enum class Kind : quint8
{
    Label,
    Box,
    Bevel,
    Image,
    Edit,
    Button,
    Switch,
    Gauge,
    Time,
    Spin,
    Slider,
    Check,
    Radio,
    Radios,
    Date,
};

// The fonts of the form, all from the window's face.
enum class Look : quint8
{
    Inherit,
    Regular,
    Bold,
    Bold13,
    Bold16,
};

// Bit flags combined in Row::flags.
enum Flag : quint8
{
    // Hidden right after creation.
    Hidden = 1,
    // Disabled once every control exists.
    Disabled = 2,
    // Initial checked state of a check box or radio button.
    Checked = 4,
    // The label wraps its text and is never widened to fit it.
    WordWrap = 8,
};

// Client coordinates in the parent; w 0: sized to its text.
struct Place
{
    // With w 0, h is ignored as well and the widget takes its size hint.
    int x = 0, y = 0, w = 0, h = 0;
};

// One control of the window. The helpers below fill in what a kind shares, so a row lists only
// what is its own.
struct Row
{
    Kind kind = Kind::Label;
    const char* name = nullptr;
    std::optional<Setting> setting = std::nullopt; // the setting the control holds
    const char* parent = nullptr;                  // nullptr: the window's content
    Place at;
    const char* text = nullptr;
    const char* hint = nullptr;
    Look look = Look::Inherit;
    quint8 flags = 0;
    QRgb textColor = 0; // 0: the parent's
    QRgb color = 0;     // caption colour of a box, bar colour of a gauge
    QRgb background = 0;
    // Rows without a setting keep these at 0 unless they name them, as the manual time edit does
    // with its maxValue.
    int minValue = 0, maxValue = 0, start = 0; // of a setting: from the table of settings
    // Number of decimals shown by a spin edit.
    int decimals = 0;
    // The "|"-separated list is translated as one string and split after translation.
    const char* items = nullptr;  // items of a radio group, separated by "|"
    const char* format = nullptr; // display format of a time edit
};

using Layout::rgb;
using namespace Layout::Colours;

// The on-time and off-time hints are shared by the manual clock edit and by every programme row of
// the timer grids.
constexpr const char* HintOnTime =
    QT_TRANSLATE_NOOP("Layout", "GG:MM:SS - wpisuj jako liczbę np 123000-> 12:30:00");
constexpr const char* HintOffTime =
    QT_TRANSLATE_NOOP("Layout", "GG:MM:SS - wpisuj jako liczbę np 123515 -> 12:35:15");
constexpr const char* HintWorkTime = QT_TRANSLATE_NOOP("Layout", "Czas załączenia - nie godzina!");
constexpr const char* HintPauseTime = QT_TRANSLATE_NOOP("Layout", "Czas wyłączenia - nie godzina!");

// Each helper sets what all controls of its kind share; the row names the rest by field.

// A control holding a setting takes its range, decimals, start and items from the table of settings.
constexpr Row holding(Row row)
{
    // Rows without a setting pass through unchanged.
    if (!row.setting)
        return row;
    // The lookup runs at compile time because Rows is constexpr.
    const SettingsTable::Row& s = SettingsTable::rowOf(*row.setting);
    switch (row.kind) {
    case Kind::Time:
    case Kind::Spin:
    case Kind::Slider:
        row.minValue = s.minValue;
        row.maxValue = s.maxValue;
        row.start = s.start;
        row.decimals = s.decimals;
        break;
    case Kind::Check:
    case Kind::Radio:
        // A setting with a start above 0 begins checked. A choice is held by both a check box and
        // a radio group, so start 0 means unchecked; start 2 means checked with the group's second
        // item, since create selects item start - 1.
        if (s.start > 0)
            row.flags |= Checked;
        break;
    case Kind::Radios:
        // The radio group's items come from the setting's list of choices.
        row.items = s.choices;
        row.start = s.start;
        break;
    // Other kinds that hold a setting take nothing from the table.
    default:
        break;
    }
    return row;
}

// Labels take the regular face unless the row names another.
constexpr Row label(Row row)
{
    // The kind is forced, so callers need not set it.
    row.kind = Kind::Label;
    if (row.look == Look::Inherit)
        row.look = Look::Regular;
    return row;
}

// The "-" between the two editors of a pair.
constexpr Row dash(const char* name, const char* parent, int x, int y)
{
    // The 16-pixel bold face makes the dash stand out between the two editors; with no width it is
    // sized to the text.
    return label({.name = name, .parent = parent, .at = {x, y}, .text = "-", .look = Look::Bold16});
}

// A numbered section of the window: bold caption, locked until the port is open.
constexpr Row section(Row row)
{
    // The caption colour and background are left to the row, since each section has its own.
    row.kind = Kind::Box;
    row.look = Look::Bold;
    // Replaces any flags the row gave, so a section is neither hidden nor checked.
    row.flags = Disabled;
    return row;
}

// A frame inside a section: regular black caption, the section's background.
constexpr Row frame(Row row)
{
    row.kind = Kind::Box;
    row.look = Look::Regular;
    // Black caption for an inner frame. It has no background of its own, so the section's
    // background shows through.
    row.color = Black;
    return row;
}

// An hour of the day (1000 = 10:00) or a cycle time (minutes and seconds).
constexpr Row timeEdit(Row row)
{
    row.kind = Kind::Time;
    // Fixed 41 by 21 pixels, so the rows give only x and y.
    row.at.w = 41;
    row.at.h = 21;
    // The four-digit format; the grid edits and the manual clock edit use six digits instead.
    row.format = "00:00";
    return holding(row);
}

// Values in units of the decimals: 250 with one decimal is 25.0.
constexpr Row spin(Row row)
{
    row.kind = Kind::Spin;
    // Only the height is fixed; each row sets its width, and the h 0 it gives is overwritten here.
    row.at.h = 21;
    return holding(row);
}

constexpr Row slider(Row row)
{
    row.kind = Kind::Slider;
    return holding(row);
}

constexpr Row check(Row row)
{
    row.kind = Kind::Check;
    return holding(row);
}

constexpr Row radio(Row row)
{
    row.kind = Kind::Radio;
    // Fan mode radios are all drawn bold.
    row.look = Look::Bold;
    return holding(row);
}

constexpr Row radios(Row row)
{
    row.kind = Kind::Radios;
    // A fixed 169 by 65 area. Each group's row comes before the check box holding the same
    // setting, so that box, made later, lies over the group's top edge.
    row.at.w = 169;
    row.at.h = 65;
    // A single space as the title.
    row.text = " ";
    return holding(row);
}

constexpr Row button(Row row)
{
    row.kind = Kind::Button;
    return row;
}

// Progress bars over the control panel's buttons, hidden until one runs.
constexpr Row gauge(Row row)
{
    row.kind = Kind::Gauge;
    // Every gauge lies in the control panel section, so the rows give only its position inside it.
    row.parent = "GroupBox14";
    // Replaces any flags given by the row, so a gauge always starts hidden.
    row.flags = Hidden;
    row.background = ActiveBorder;
    return row;
}

// In creation order: a control created later lies above the earlier ones it overlaps.
// clang-format off
constexpr Row Rows[] = {
    // Top strip: port selection, connection switch, the front panel pictures.
    label({.name = "Label8", .at = {10, 49}, .text = "1.", .look = Look::Bold}),
    {.kind = Kind::Button, .name = "SpeedButton17", .at = {27, 45, 21, 21}, .text = "<",
                           .hint = QT_TRANSLATE_NOOP("Layout", "Niższy numer"), .look = Look::Bold},
    {.kind = Kind::Edit, .name = "Edit1", .at = {48, 46, 49, 21}, .text = "COM1",
                         .hint = QT_TRANSLATE_NOOP("Layout", "Wybierz port do którego podłączony jest KELVOR II"), .look = Look::Bold},
    {.kind = Kind::Button, .name = "SpeedButton18", .at = {96, 45, 21, 21}, .text = ">",
                           .hint = QT_TRANSLATE_NOOP("Layout", "Wyższy numer"), .look = Look::Bold},
    label({.name = "Label4", .at = {131, 49}, .text = "2.", .look = Look::Bold}),
    {.kind = Kind::Switch, .name = "RxSwitch1", .at = {144, 39, 49, 33}, .hint = QT_TRANSLATE_NOOP("Layout", "Połącz z KELVOR 2")},
    {.kind = Kind::Image, .name = "Image2", .at = {8, 5, 769, 30}},
    {.kind = Kind::Image, .name = "Image1", .at = {8, 5, 769, 30}, .flags = Hidden},

    // Control panel.
    section({.name = "GroupBox14", .at = {200, 40, 385, 109}, .text = QT_TRANSLATE_NOOP("Layout", " Panel sterowania ")}),
    {.kind = Kind::Bevel, .name = "Bevel1", .parent = "GroupBox14", .at = {8, 29, 97, 25}},
    // Over the frame's top line, which would otherwise cross its descenders.
    label({.name = "Label327", .parent = "GroupBox14", .at = {18, 18}, .text = QT_TRANSLATE_NOOP("Layout", "Plik konfiguracji")}),
    label({.name = "RxLabel1", .parent = "GroupBox14", .at = {15, 35, 87, 13}, .text = "*.*",
           .hint = "C:\\", .flags = WordWrap}),
    {.kind = Kind::Bevel, .name = "Bevel2", .parent = "GroupBox14", .at = {280, 15, 97, 31},
                          .hint = QT_TRANSLATE_NOOP("Layout", "Czas komputera, aby ustawić ręczne czas sterownika kliknij 2 razy lewym myszki")},
    label({.name = "Label5", .parent = "GroupBox14", .at = {282, 22, 94, 17},
           .hint = QT_TRANSLATE_NOOP("Layout", "Czas PC, aby ustawić ręczne czas KELVOR II kliknij 2 razy lewym myszki"),
           .look = Look::Bold13, .textColor = Navy}),
    button({.name = "SpeedButton1", .parent = "GroupBox14", .at = {8, 60, 41, 41},
            .hint = QT_TRANSLATE_NOOP("Layout", "Pobierz ustawienia z pliku")}),
    button({.name = "SpeedButton2", .parent = "GroupBox14", .at = {64, 60, 41, 41},
            .hint = QT_TRANSLATE_NOOP("Layout", "Zachowaj ustawienia do pliku")}),
    button({.name = "SpeedButton6", .parent = "GroupBox14", .at = {120, 12, 41, 41},
            .hint = QT_TRANSLATE_NOOP("Layout", "Wczytaj wartości domyślne")}),
    button({.name = "SpeedButton3", .parent = "GroupBox14", .at = {120, 60, 89, 41},
            .hint = QT_TRANSLATE_NOOP("Layout", "Wyślij poniższe ustawienia do sterownika")}),
    button({.name = "SpeedButton4", .parent = "GroupBox14", .at = {176, 12, 89, 41},
            .hint = QT_TRANSLATE_NOOP("Layout", "Odczytaj ustawienia ze sterownika")}),
    button({.name = "SpeedButton7", .parent = "GroupBox14", .at = {224, 60, 41, 41},
            .hint = QT_TRANSLATE_NOOP("Layout", "Wykonaj ustawienia fabryczne w sterowniku")}),
    button({.name = "SpeedButton5", .parent = "GroupBox14", .at = {280, 60, 97, 41},
            .hint = QT_TRANSLATE_NOOP("Layout", "Synchronizuj zegar KELVOR II z komputerem")}),
    button({.name = "SpeedButton10", .parent = "GroupBox14", .at = {8, 60, 41, 41}}),
    button({.name = "SpeedButton11", .parent = "GroupBox14", .at = {64, 60, 41, 41}}),
    button({.name = "SpeedButton12", .parent = "GroupBox14", .at = {120, 12, 41, 41}}),
    button({.name = "SpeedButton13", .parent = "GroupBox14", .at = {176, 12, 89, 41}}),
    button({.name = "SpeedButton14", .parent = "GroupBox14", .at = {120, 60, 89, 41}}),
    button({.name = "SpeedButton15", .parent = "GroupBox14", .at = {224, 60, 41, 41}}),
    button({.name = "SpeedButton16", .parent = "GroupBox14", .at = {280, 60, 97, 41}}),
    gauge({.name = "Gauge1", .at = {179, 15, 83, 35}, .color = rgb(0, 113, 0)}),
    gauge({.name = "Gauge2", .at = {123, 63, 83, 35}, .color = rgb(225, 0, 0)}),
    gauge({.name = "Gauge3", .at = {11, 63, 35, 35}, .color = Navy}),
    gauge({.name = "Gauge4", .at = {67, 63, 35, 35}, .color = Navy}),

    // Manual clock panel, over the right-hand end of the control panel.
    // Opaque: it hides the clock label and button it lies over.
    {.kind = Kind::Box, .name = "GroupBox10", .at = {472, 40, 113, 109}, .text = QT_TRANSLATE_NOOP("Layout", "Ustaw czas"),
                        .look = Look::Bold, .flags = Hidden, .textColor = Navy, .color = Navy,
                        .background = ActiveBorder},
    {.kind = Kind::Date, .name = "DateEdit1", .parent = "GroupBox10", .at = {8, 16, 97, 21},
                         .hint = QT_TRANSLATE_NOOP("Layout", "Ustaw aktualną datę")},
    {.kind = Kind::Time, .name = "CurrencyEdit303", .parent = "GroupBox10", .at = {8, 38, 97, 21},
                         .hint = HintOnTime, .maxValue = 235959, .format = "00:00:00"},
    button({.name = "SpeedButton9", .parent = "GroupBox10", .at = {8, 60, 97, 41}}),
    button({.name = "SpeedButton8", .parent = "GroupBox10", .at = {8, 60, 97, 41}, .hint = QT_TRANSLATE_NOOP("Layout", "Wyjście")}),

    // 3. Times of day.
    section({.name = "GroupBox2", .at = {8, 74, 185, 75}, .text = QT_TRANSLATE_NOOP("Layout", " 3. Pory doby "), .color = Teal,
             .background = rgb(213, 217, 196)}),
    label({.name = "Label1", .parent = "GroupBox2", .at = {8, 24}, .text = QT_TRANSLATE_NOOP("Layout", "Poczatek dnia    [GG:MM]")}),
    timeEdit({.name = "CurrencyEdit1", .setting = Setting::DayStart, .parent = "GroupBox2", .at = {136, 20}}),
    label({.name = "Label2", .parent = "GroupBox2", .at = {8, 48}, .text = QT_TRANSLATE_NOOP("Layout", "Poczatek nocy   [GG:MM]")}),
    timeEdit({.name = "CurrencyEdit2", .setting = Setting::NightStart, .parent = "GroupBox2",
              .at = {136, 44}}),

    // 4. Lighting.
    section({.name = "GroupBox7", .at = {8, 154, 185, 265}, .text = QT_TRANSLATE_NOOP("Layout", " 4. Oswietlenie "), .color = Navy,
             .background = rgb(202, 206, 210)}),
    label({.name = "Label9", .parent = "GroupBox7", .at = {16, 27}, .text = QT_TRANSLATE_NOOP("Layout", "Oswietlenie A")}),
    timeEdit({.name = "CurrencyEdit7", .setting = Setting::LightAOn, .parent = "GroupBox7", .at = {88, 24}}),
    dash("Label39", "GroupBox7", 128, 24),
    timeEdit({.name = "CurrencyEdit8", .setting = Setting::LightAOff, .parent = "GroupBox7",
              .at = {136, 24}}),
    label({.name = "Label10", .parent = "GroupBox7", .at = {16, 50}, .text = QT_TRANSLATE_NOOP("Layout", "Oswietlenie B")}),
    timeEdit({.name = "CurrencyEdit9", .setting = Setting::LightBOn, .parent = "GroupBox7", .at = {88, 48}}),
    dash("Label40", "GroupBox7", 128, 48),
    timeEdit({.name = "CurrencyEdit10", .setting = Setting::LightBOff, .parent = "GroupBox7",
              .at = {136, 48}}),
    check({.name = "CheckBox1", .setting = Setting::HqiLamps, .parent = "GroupBox7", .at = {16, 80, 73, 17},
           .text = QT_TRANSLATE_NOOP("Layout", "Lampy HQI")}),
    label({.name = "Label12", .parent = "GroupBox7", .at = {56, 99}, .text = QT_TRANSLATE_NOOP("Layout", "Opóźnienie [min]")}),
    spin({.name = "RxSpinEdit14", .setting = Setting::HqiDelay, .parent = "GroupBox7", .at = {136, 96, 41, 0},
          .hint = "1-30min."}),
    frame({.name = "GroupBox11", .parent = "GroupBox7", .at = {8, 120, 169, 65}, .text = QT_TRANSLATE_NOOP("Layout", " Diody LED ")}),
    label({.name = "Label11", .parent = "GroupBox11", .at = {32, 20}, .text = QT_TRANSLATE_NOOP("Layout", "Swit")}),
    label({.name = "Label18", .parent = "GroupBox11", .at = {104, 20}, .text = QT_TRANSLATE_NOOP("Layout", "Zmierzch")}),
    timeEdit({.name = "CurrencyEdit11", .setting = Setting::LedDawn, .parent = "GroupBox7", .at = {32, 154},
              .hint = QT_TRANSLATE_NOOP("Layout", "Godzina - początek rozjaśniania")}),
    timeEdit({.name = "CurrencyEdit12", .setting = Setting::LedDusk, .parent = "GroupBox7", .at = {112, 154},
              .hint = QT_TRANSLATE_NOOP("Layout", "Godzina - początek ściemniania")}),
    radios({.name = "RadioGroup2", .setting = Setting::NightThunder, .parent = "GroupBox7", .at = {8, 192}}),
    check({.name = "CheckBox2", .setting = Setting::NightThunder, .parent = "GroupBox7",
           .at = {17, 189, 82, 17}, .text = QT_TRANSLATE_NOOP("Layout", "Pioruny nocą")}),

    // 5. Temperature.
    section({.name = "GroupBox3", .at = {200, 154, 193, 265}, .text = QT_TRANSLATE_NOOP("Layout", " 5. Temperatura "), .color = Maroon,
             .background = rgb(221, 203, 202)}),
    label({.name = "Label20", .parent = "GroupBox3", .at = {8, 28}, .text = QT_TRANSLATE_NOOP("Layout", "Temp. dzień")}),
    spin({.name = "RxSpinEdit1", .setting = Setting::TempDayMin, .parent = "GroupBox3", .at = {72, 24, 49, 0},
          .hint = "Tmin"}),
    dash("Label29", "GroupBox3", 120, 24),
    spin({.name = "RxSpinEdit2", .setting = Setting::TempDayMax, .parent = "GroupBox3",
          .at = {128, 24, 49, 0}, .hint = "Tmax"}),
    label({.name = "Label21", .parent = "GroupBox3", .at = {8, 52}, .text = QT_TRANSLATE_NOOP("Layout", "Temp. noc")}),
    spin({.name = "RxSpinEdit3", .setting = Setting::TempNightMin, .parent = "GroupBox3",
          .at = {72, 48, 49, 0}, .hint = "Tmin"}),
    dash("Label28", "GroupBox3", 120, 48),
    spin({.name = "RxSpinEdit4", .setting = Setting::TempNightMax, .parent = "GroupBox3",
          .at = {128, 48, 49, 0}, .hint = "Tmax"}),
    label({.name = "Label22", .parent = "GroupBox3", .at = {8, 84}, .text = QT_TRANSLATE_NOOP("Layout", "Alarm")}),
    spin({.name = "RxSpinEdit5", .setting = Setting::TempAlarm, .parent = "GroupBox3",
          .at = {40, 80, 41, 0}}),
    label({.name = "Label23", .parent = "GroupBox3", .at = {88, 84}, .text = QT_TRANSLATE_NOOP("Layout", "Korekta")}),
    spin({.name = "RxSpinEdit6", .setting = Setting::TempCorrection, .parent = "GroupBox3",
          .at = {128, 80, 49, 0}, .hint = "+/-0.5"}),
    frame({.name = "GroupBox6", .parent = "GroupBox3", .at = {8, 112, 177, 145},
           .text = QT_TRANSLATE_NOOP("Layout", " Tryb pracy wiatraka ")}),
    radio({.name = "RadioButton1", .setting = Setting::FanSynchro, .parent = "GroupBox6", .at = {8, 16},
           .text = "SYNCHRO"}),
    radio({.name = "RadioButton3", .setting = Setting::FanCycle, .parent = "GroupBox6", .at = {8, 32},
           .text = QT_TRANSLATE_NOOP("Layout", "CYKL")}),
    radio({.name = "RadioButton2", .setting = Setting::FanMinimum, .parent = "GroupBox6", .at = {88, 32},
           .text = QT_TRANSLATE_NOOP("Layout", "Obroty MIN.")}),
    label({.name = "Label24", .parent = "GroupBox6", .at = {37, 49}, .text = QT_TRANSLATE_NOOP("Layout", "Praca")}),
    label({.name = "Label25", .parent = "GroupBox6", .at = {105, 49}, .text = QT_TRANSLATE_NOOP("Layout", "Przerwa")}),
    label({.name = "Label326", .parent = "GroupBox6", .at = {86, 66}, .text = "/"}),
    label({.name = "Label26", .parent = "GroupBox6", .at = {32, 90}, .text = QT_TRANSLATE_NOOP("Layout", "Obroty wiatraka")}),
    slider({.name = "RxSlider1", .setting = Setting::FanSpeed, .parent = "GroupBox6", .at = {8, 104, 161, 33},
            .hint = "0-100%"}),
    timeEdit({.name = "CurrencyEdit5", .setting = Setting::FanWork, .parent = "GroupBox3", .at = {40, 174},
              .hint = HintWorkTime}),
    timeEdit({.name = "CurrencyEdit6", .setting = Setting::FanPause, .parent = "GroupBox3", .at = {112, 174},
              .hint = HintPauseTime}),

    // 6. Water pH.
    section({.name = "GroupBox8", .at = {400, 154, 185, 265}, .text = QT_TRANSLATE_NOOP("Layout", " 6. PH wody "), .color = Green,
             .background = rgb(201, 211, 202)}),
    label({.name = "Label19", .parent = "GroupBox8", .at = {32, 23}, .text = QT_TRANSLATE_NOOP("Layout", "TWW (KH) wody")}),
    spin({.name = "RxSpinEdit12", .setting = Setting::Kh, .parent = "GroupBox8", .at = {120, 19, 41, 0},
          .hint = QT_TRANSLATE_NOOP("Layout", "Zmierz wartość KH Twojej wody i ustaw w tym oknie")}),
    label({.name = "Label13", .parent = "GroupBox8", .at = {16, 60}, .text = QT_TRANSLATE_NOOP("Layout", "PH dzień")}),
    spin({.name = "RxSpinEdit7", .setting = Setting::PhDayMin, .parent = "GroupBox8", .at = {64, 56, 49, 0},
          .hint = QT_TRANSLATE_NOOP("Layout", "PHmin")}),
    dash("Label6", "GroupBox8", 112, 56),
    spin({.name = "RxSpinEdit8", .setting = Setting::PhDayMax, .parent = "GroupBox8", .at = {120, 56, 49, 0},
          .hint = QT_TRANSLATE_NOOP("Layout", "PHmax")}),
    label({.name = "Label17", .parent = "GroupBox8", .at = {16, 84}, .text = QT_TRANSLATE_NOOP("Layout", "PH noc")}),
    spin({.name = "RxSpinEdit9", .setting = Setting::PhNightMin, .parent = "GroupBox8", .at = {64, 80, 49, 0},
          .hint = QT_TRANSLATE_NOOP("Layout", "PHmin")}),
    dash("Label27", "GroupBox8", 112, 80),
    spin({.name = "RxSpinEdit10", .setting = Setting::PhNightMax, .parent = "GroupBox8",
          .at = {120, 80, 49, 0}, .hint = QT_TRANSLATE_NOOP("Layout", "PHmax")}),
    label({.name = "Label14", .parent = "GroupBox8", .at = {64, 116}, .text = QT_TRANSLATE_NOOP("Layout", "Alarm PH")}),
    spin({.name = "RxSpinEdit11", .setting = Setting::PhAlarm, .parent = "GroupBox8",
          .at = {120, 112, 49, 0}}),
    frame({.name = "GroupBox4", .parent = "GroupBox8", .at = {8, 152, 169, 105},
           .text = QT_TRANSLATE_NOOP("Layout", " Pompa natleniająca - CYKL")}),
    label({.name = "Label379", .parent = "GroupBox4", .at = {52, 18}, .text = QT_TRANSLATE_NOOP("Layout", "Praca")}),
    label({.name = "Label381", .parent = "GroupBox4", .at = {113, 18}, .text = QT_TRANSLATE_NOOP("Layout", "Przerwa")}),
    label({.name = "Label15", .parent = "GroupBox4", .at = {8, 33}, .text = QT_TRANSLATE_NOOP("Layout", "Dzień")}),
    timeEdit({.name = "CurrencyEdit3", .setting = Setting::PumpDayWork, .parent = "GroupBox4", .at = {48, 30},
              .hint = HintWorkTime, .look = Look::Bold}),
    label({.name = "Label16", .parent = "GroupBox4", .at = {97, 34}, .text = "/"}),
    timeEdit({.name = "CurrencyEdit4", .setting = Setting::PumpDayPause, .parent = "GroupBox4",
              .at = {112, 30}, .hint = HintPauseTime, .look = Look::Bold}),
    label({.name = "Label380", .parent = "GroupBox4", .at = {52, 58}, .text = QT_TRANSLATE_NOOP("Layout", "Praca")}),
    label({.name = "Label382", .parent = "GroupBox4", .at = {113, 58}, .text = QT_TRANSLATE_NOOP("Layout", "Przerwa")}),
    label({.name = "Label377", .parent = "GroupBox4", .at = {16, 73}, .text = QT_TRANSLATE_NOOP("Layout", "Noc")}),
    timeEdit({.name = "CurrencyEdit13", .setting = Setting::PumpNightWork, .parent = "GroupBox4",
              .at = {48, 70}, .hint = HintWorkTime, .look = Look::Bold}),
    label({.name = "Label378", .parent = "GroupBox4", .at = {97, 74}, .text = "/"}),
    timeEdit({.name = "CurrencyEdit14", .setting = Setting::PumpNightPause, .parent = "GroupBox4",
              .at = {112, 70}, .hint = HintPauseTime, .look = Look::Bold}),

    // 7. Settings.
    section({.name = "GroupBox5", .at = {592, 40, 185, 380}, .text = QT_TRANSLATE_NOOP("Layout", " 7. Ustawienia "), .color = Purple,
             .background = rgb(214, 199, 213)}),
    radios({.name = "RadioGroup1", .setting = Setting::ExtraModule, .parent = "GroupBox5", .at = {8, 24}}),
    check({.name = "CheckBox3", .setting = Setting::ExtraModule, .parent = "GroupBox5",
           .at = {17, 22, 104, 17}, .text = QT_TRANSLATE_NOOP("Layout", "Modul dodatkowy")}),
    radios({.name = "RadioGroup3", .setting = Setting::LcdMode, .parent = "GroupBox5", .at = {8, 96}}),
    check({.name = "CheckBox4", .setting = Setting::LcdMode, .parent = "GroupBox5", .at = {17, 94, 64, 17},
           .text = QT_TRANSLATE_NOOP("Layout", "Tryb LCD")}),
    radios({.name = "RadioGroup4", .setting = Setting::ScreenSaver, .parent = "GroupBox5", .at = {8, 168}}),
    check({.name = "CheckBox5", .setting = Setting::ScreenSaver, .parent = "GroupBox5",
           .at = {16, 165, 121, 17}, .text = QT_TRANSLATE_NOOP("Layout", "Wygaszacz ekranu")}),
    frame({.name = "GroupBox12", .parent = "GroupBox5", .at = {8, 248, 169, 95},
           .text = QT_TRANSLATE_NOOP("Layout", " Pozostałe opcje ")}),
    check({.name = "CheckBox6", .setting = Setting::IrControl, .parent = "GroupBox12", .at = {8, 16, 150, 17},
           .text = QT_TRANSLATE_NOOP("Layout", "Sterowanie IR"), .look = Look::Bold}),
    check({.name = "CheckBox7", .setting = Setting::KeySound, .parent = "GroupBox12", .at = {8, 32, 150, 17},
           .text = QT_TRANSLATE_NOOP("Layout", "Dźwięk klawiszy"), .look = Look::Bold}),
    check({.name = "CheckBox8", .setting = Setting::TemperatureProbe, .parent = "GroupBox12",
           .at = {8, 56, 150, 17}, .text = QT_TRANSLATE_NOOP("Layout", "pomiar temperatury"), .look = Look::Bold}),
    check({.name = "CheckBox9", .setting = Setting::PhProbe, .parent = "GroupBox12", .at = {8, 72, 150, 17},
           .text = QT_TRANSLATE_NOOP("Layout", "pomiar ph"), .look = Look::Bold}),
    label({.name = "Label7", .parent = "GroupBox5", .at = {16, 351}, .text = QT_TRANSLATE_NOOP("Layout", "Czas uspienia alarmów ")}),
    spin({.name = "RxSpinEdit15", .setting = Setting::AlarmSleep, .parent = "GroupBox5",
          .at = {128, 348, 41, 0}, .hint = "0-59 min."}),
};
// clang-format on

// 8 to 10: the timers. Their grids are generated below.
struct TimerBox
{
    // Object name of the timer's section box.
    const char* name;
    // Left edge of the section; the three sections share y 424 and size 258 by 1183.
    int x;
    // Title of the section, given untranslated.
    const char* caption;
    // Object name of the "on from ... to" header label.
    const char* timeHeader;
    // Object name of the weekly schedule header label.
    const char* dayHeader;
    const char* dedicated; // lies on the box's top edge
    // The setting held by the dedicated-output check box, counted by everySettingHeldOnce as that
    // setting's control.
    Setting output;        // what the dedicated box holds
    // x of the dedicated box at y 421, three pixels above the section's top.
    int dedicatedX;
    const char* dedicatedHint;
};

// One entry per timer. The array index is the timer number that Programmes::timerOf returns, and
// createProgramme uses it to find the parent section.
constexpr TimerBox TimerBoxes[] = {
    {"GroupBox13", 7, " 8. Timer 1 ", "Label180", "Label33", "CheckBox1018", Setting::Timer1Output, 129,
     QT_TRANSLATE_NOOP("Layout", "Wykorzystaj ten timer jako sterowanie lampą UV")},
    {"GroupBox1", 263, " 9. Timer 2 ", "Label31", "Label130", "CheckBox1019", Setting::Timer2Output, 385,
     QT_TRANSLATE_NOOP("Layout",
                       "Wykorzystaj ten timer jako sterowanie auto-dolewką - TIMER 2 zostanie wyłączony")},
    {"GroupBox9", 519, " 10. Timer 3 ", "Label278", "Label228", "CheckBox1020", Setting::Timer3Output, 641,
     QT_TRANSLATE_NOOP("Layout", "Wykorzystaj ten timer jako sterowanie filtrem")},
};

// Every setting has one control holding it, a choice also one radio group.
constexpr bool everySettingHeldOnce()
{
    // Each setting is counted separately across the table rows and the timer boxes.
    for (const SettingsTable::Row& s : SettingsTable::Rows) {
        int controls = 0;
        int groups = 0;
        for (const Row& row : Rows) {
            // The conditional picks which counter the increment applies to: radio groups count as
            // groups, every other kind as a control.
            if (row.setting == s.setting)
                ++(row.kind == Kind::Radios ? groups : controls);
        }
        for (const TimerBox& timer : TimerBoxes)
            controls += timer.output == s.setting;
        // A row that holds a setting twice, or one no row holds, stops the build at the
        // static_assert below instead of failing when the window runs.
        if (controls != 1 || groups != (s.kind == SettingsTable::Kind::Choice ? 1 : 0))
            return false;
    }
    return true;
}
static_assert(everySettingHeldOnce(),
              "every setting needs exactly one control, a choice also one radio group");

// One tooltip per day column, indexed by d as in createProgramme; column 0 is Sunday.
const char* const DayHints[Programmes::DaysPerWeek] = {
    QT_TRANSLATE_NOOP("Layout", "Niedziela"), QT_TRANSLATE_NOOP("Layout", "Poniedziałek"),
    QT_TRANSLATE_NOOP("Layout", "Wtorek"),    QT_TRANSLATE_NOOP("Layout", "Środa"),
    QT_TRANSLATE_NOOP("Layout", "Czwartek"),  QT_TRANSLATE_NOOP("Layout", "Piątek"),
    QT_TRANSLATE_NOOP("Layout", "Sobota")};

// A text of the tables in the language of the windows (the source, Polish, when there is no
// translation).
QString translated(const char* text, const char* context = "Layout")
{
    // The tables store untranslated source texts marked with QT_TRANSLATE_NOOP; they are
    // translated only here, when the widgets are made.
    return QCoreApplication::translate(context, text);
}

class Builder
{
public:
    // Reads the content's font, so Layout::build must set the window font before constructing the
    // builder.
    explicit Builder(QWidget* content) : m_content(content)
    {
        const QFont& base = content->font();
        m_fonts[int(Look::Regular)] = base;
        // Bold keeps the base pixel size: with windowFont that is 11 pixels.
        m_fonts[int(Look::Bold)] = withBold(base, base.pixelSize());
        m_fonts[int(Look::Bold13)] = withBold(base, 13);
        m_fonts[int(Look::Bold16)] = withBold(base, 16);
        // The grids repeat these hundreds of times: translated once.
        for (int d = 0; d < Programmes::DaysPerWeek; ++d)
            m_dayHints[d] = translated(DayHints[d]);
        m_onTimeHint = translated(HintOnTime);
        m_offTimeHint = translated(HintOffTime);
    }

    // Creation order is parent order and stacking order: the table rows, then the timer sections
    // and their headers, then each programme, then the dedicated boxes over the sections' top
    // edges.
    QHash<QString, QWidget*> build()
    {
        // Space for the map is reserved once up front, since the grids add hundreds of entries.
        m_controls.reserve(1700);
        for (const Row& row : Rows)
            create(row);
        // The sections have to exist before createProgramme, which looks them up by name as
        // parents.
        for (const TimerBox& timer : TimerBoxes) {
            // The grid's editors take the box's bold navy.
            create(section({.name = timer.name,
                            .at = {timer.x, 424, 258, 1183},
                            .text = timer.caption,
                            .textColor = Navy,
                            .color = Navy,
                            .background = ActiveBorder}));
            create(label({.name = timer.timeHeader,
                          .parent = timer.name,
                          .at = {20, 15, 105, 13},
                          .text = QT_TRANSLATE_NOOP("Layout", "Wlącz od................do")}));
            create(label({.name = timer.dayHeader,
                          .parent = timer.name,
                          .at = {156, 18, 86, 13},
                          .text = QT_TRANSLATE_NOOP("Layout", "Harmonogram tyg.")}));
        }
        // Programme j lands in the section of Programmes::timerOf(j), at row Programmes::rowOf(j).
        for (int j = 0; j < Programmes::Count; ++j)
            createProgramme(j);
        for (const TimerBox& timer : TimerBoxes) {
            // Parented to the content rather than the section, so the box can straddle the
            // section's top edge. It carries the Disabled flag like the sections themselves.
            create(check({.name = timer.dedicated,
                          .setting = timer.output,
                          .at = {timer.dedicatedX, 421, 128, 17},
                          .text = QT_TRANSLATE_NOOP("Layout", "Wyjscie dedykowane"),
                          .hint = timer.dedicatedHint,
                          .look = Look::Regular,
                          .flags = Disabled,
                          .textColor = Navy}));
        }
        // Runs after every control exists. Disabling a section also disables the children it
        // holds.
        for (QWidget* widget : std::as_const(m_disabled))
            widget->setEnabled(false);
        return m_controls;
    }

private:
    // Takes the font by value and returns the changed copy; the base font stays as it was.
    static QFont withBold(QFont font, int pixels)
    {
        font.setBold(true);
        font.setPixelSize(pixels);
        return font;
    }

    // Text colour for the enabled states only, so disabled controls still grey out.
    QPalette textPalette(QRgb color)
    {
        // One palette per colour, built on first use and handed out as a copy.
        auto found = m_palettes.constFind(color);
        if (found != m_palettes.cend())
            return *found;
        // Starts from a default palette. Only the roles set here are marked as set, so a widget
        // still inherits all other roles from its parent.
        QPalette palette;
        for (auto group : {QPalette::Active, QPalette::Inactive})
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(group, role, QColor::fromRgb(color));
        m_palettes.insert(color, palette);
        return palette;
    }

    QWidget* make(const Row& row, QWidget* parent)
    {
        // The row's text is translated once and shared by every kind that shows it.
        const QString text = row.text ? translated(row.text) : QString();
        switch (row.kind) {
        case Kind::Label: {
            auto* label = new QLabel(text, parent);
            // Word wrap follows the row's WordWrap flag.
            label->setWordWrap(row.flags & WordWrap);
            return label;
        }
        case Kind::Box: {
            auto* box = new SectionBox(parent);
            box->setTitle(text);
            if (row.color)
                box->setCaptionColor(QColor::fromRgb(row.color));
            // Only a box with a background fills it; the colour itself is set in create.
            box->setAutoFillBackground(row.background != 0);
            return box;
        }
        case Kind::Bevel: {
            auto* bevel = new QFrame(parent);
            bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
            return bevel;
        }
        case Kind::Image:
            return new QLabel(parent);
        case Kind::Edit: {
            auto* edit = new QLineEdit(text, parent);
            // The port name is read-only here.
            edit->setReadOnly(true);
            return edit;
        }
        case Kind::Button: {
            auto* button = new PictureButton(parent);
            button->setText(text);
            return button;
        }
        case Kind::Switch:
            return new Switch(parent);
        case Kind::Gauge: {
            auto* gauge = new Gauge(parent);
            gauge->setBarColor(QColor::fromRgb(row.color));
            gauge->setBackgroundColor(QColor::fromRgb(row.background));
            return gauge;
        }
        case Kind::Time: {
            // The format is given at construction, so the edit is laid out with it from the start.
            auto* edit = new TimeEdit(QString::fromLatin1(row.format), parent);
            edit->setMinValue(row.minValue);
            edit->setMaxValue(row.maxValue);
            // A new edit holds 0, so a start of 0 skips the call.
            if (row.start != edit->value())
                edit->setValue(row.start);
            return edit;
        }
        case Kind::Spin: {
            auto* spin = new SpinEdit(parent);
            spin->setDecimals(row.decimals);
            spin->setMinValue(row.minValue);
            spin->setMaxValue(row.maxValue);
            // The step is one unit of the last shown decimal: with one decimal, one step of 250 is
            // 25.1.
            spin->setIncrement(1);
            spin->setValue(row.start);
            return spin;
        }
        case Kind::Slider: {
            auto* slider = new Slider(parent);
            slider->setRange(row.minValue, row.maxValue);
            slider->setValue(row.start);
            return slider;
        }
        case Kind::Check: {
            auto* box = new QCheckBox(text, parent);
            // The Checked flag comes from holding() or from the row itself.
            box->setChecked(row.flags & Checked);
            return box;
        }
        case Kind::Radio: {
            auto* button = new QRadioButton(text, parent);
            button->setChecked(row.flags & Checked);
            return button;
        }
        case Kind::Radios: {
            auto* group = new RadioGroup(parent);
            // The row's title, a single space from radios(); the items are added in create after
            // the group is sized.
            group->setTitle(text);
            return group;
        }
        case Kind::Date:
            return new DateEdit(parent);
        }
        // Every Kind has a case above, so the switch returns before reaching this point.
        Q_UNREACHABLE();
    }

    QWidget* create(const Row& row)
    {
        // A row without a parent goes on the window's content. A named parent must have been
        // created by an earlier row, or the lookup yields null and the assertion fires.
        QWidget* parent = row.parent ? m_controls.value(QLatin1String(row.parent)) : m_content;
        Q_ASSERT(parent);
        QWidget* widget = make(row, parent);
        widget->setObjectName(QLatin1String(row.name));
        // Inherit keeps the font from the parent, ultimately the window font.
        if (row.look != Look::Inherit)
            widget->setFont(m_fonts[int(row.look)]);
        // A text colour gives the cached palette. A box with a background but no text colour
        // starts from a default palette so that it can carry its Window colour.
        if (row.textColor || (row.background && row.kind == Kind::Box)) {
            QPalette palette = row.textColor ? textPalette(row.textColor) : QPalette();
            // Only boxes fill their background; the Window role is what autoFillBackground paints.
            if (row.kind == Kind::Box && row.background)
                palette.setColor(QPalette::Window, QColor::fromRgb(row.background));
            widget->setPalette(palette);
        }
        if (row.hint)
            widget->setToolTip(translated(row.hint));
        // Example: CheckBox1 asks for width 73; if its caption needs more in this face, the box is
        // set to its size hint's width. RxLabel1 wraps its text, so it keeps 87.
        if (row.at.w > 0) {
            // A caption is never cut: a box or label narrower than its text in this
            // face grows to the right.
            int w = row.at.w;
            if ((row.kind == Kind::Check || row.kind == Kind::Label) && row.text && !(row.flags & WordWrap))
                w = std::max(w, widget->sizeHint().width());
            widget->setGeometry(row.at.x, row.at.y, w, row.at.h);
        } else {
            // Rows without a width, such as most labels and dashes, take their size hint.
            widget->move(row.at.x, row.at.y);
            widget->resize(widget->sizeHint());
        }
        // Items are spread over the group's designed height.
        if (row.kind == Kind::Radios) {
            auto* group = static_cast<RadioGroup*>(widget);
            // Items are translated in the settings table's context, where the choices are defined,
            // and then split on "|".
            group->setItems(translated(row.items, "SettingsTable").split(u'|'));
            // Example: start 1 selects the first item; start 0 gives index -1.
            group->setItemIndex(row.start - 1);
        }
        if (row.flags & Disabled)
            m_disabled.append(widget);
        if (row.flags & Hidden)
            widget->hide();
        // Keyed by object name. A later widget with the same name replaces the earlier entry in
        // the map.
        m_controls.insert(widget->objectName(), widget);
        return widget;
    }

    // A grid label in one of the looks, sized to its text. Sizes are measured once per
    // text and look: the grids repeat the same few texts hundreds of times.
    void addGridLabel(const QString& text, Look look, QPoint at, QWidget* parent)
    {
        // Grid labels get no object name and are not added to the map; nothing looks them up.
        auto* label = new QLabel(text, parent);
        label->setFont(m_fonts[int(look)]);
        // Key of look index and text: the row number "12." in Bold13 gives "3|12.".
        const QString key = QString::number(int(look)) + u'|' + text;
        auto found = m_textSizes.constFind(key);
        // The first label with a given key measures itself; every later one reuses that size.
        if (found == m_textSizes.cend())
            found = m_textSizes.insert(key, label->sizeHint());
        label->setGeometry(QRect(at, *found));
    }

    void createProgramme(int j)
    {
        // The section was created and stored by build before any programme.
        QWidget* parent = m_controls.value(QLatin1String(TimerBoxes[Programmes::timerOf(j)].name));
        // Rows are 24 pixels apart. rowOf is 0-based: rowOf 2 gives y 48 and the caption "3." at
        // (5, 80).
        const int y = 24 * Programmes::rowOf(j);

        addGridLabel(QString::number(Programmes::rowOf(j) + 1) + u'.', Look::Bold13, QPoint(5, 32 + y),
                     parent);

        // Grid edits bypass create and its lookups; they are made directly with their range, hint
        // and geometry.
        auto timeEdit = [&](const QString& name, int x, const QString& hint) {
            // Made with its format, so its text is laid out once. A new edit holds 0.
            auto* edit = new TimeEdit(QStringLiteral("00:00:00"), parent);
            edit->setObjectName(name);
            // The maximum comes from the settings table; the minimum stays at the edit's own
            // default.
            edit->setMaxValue(SettingsTable::ProgrammeTimeMax);
            edit->setToolTip(hint);
            // The on edit spans x 24 to 81, where the dash starts, and the off edit starts at 88.
            edit->setGeometry(x, 30 + y, 57, 21);
            m_controls.insert(name, edit);
        };
        timeEdit(ProgrammeControls::onTimeEdit(j), 24, m_onTimeHint);
        addGridLabel(QStringLiteral("-"), Look::Bold16, QPoint(81, 29 + y), parent);
        timeEdit(ProgrammeControls::offTimeEdit(j), 88, m_offTimeHint);

        // A button outside any group searches all its siblings whenever it is unchecked;
        // the timer boxes hold some 500 children, so a row's days get a group of their own.
        auto* week = new QButtonGroup(parent);
        // Non-exclusive, so each day box checks and unchecks on its own.
        week->setExclusive(false);
        for (int d = 0; d < Programmes::DaysPerWeek; ++d) {
            auto* day = new QCheckBox(parent);
            week->addButton(day);
            const QString name = ProgrammeControls::dayBox(j, d);
            day->setObjectName(name);
            day->setToolTip(m_dayHints[d]);
            // Columns start at x 148 and lie 15 pixels apart, for example d = 3 at x 193; column 5
            // is one pixel wider than the others.
            day->setGeometry(148 + 15 * d, 32 + y, d == 5 ? 18 : 17, 17);
            m_controls.insert(name, day);
        }
    }

    // The widget the builder fills; its font is the base of all the looks.
    QWidget* m_content;
    QString m_dayHints[Programmes::DaysPerWeek];
    QString m_onTimeHint;
    QString m_offTimeHint;
    // Indexed by Look. Slot 0, Inherit, is never read, because create skips the font then.
    QFont m_fonts[5];
    // Palettes keyed by text colour, filled by textPalette.
    QHash<QRgb, QPalette> m_palettes;
    QHash<QString, QWidget*> m_controls;
    // Size hints keyed by look and text, filled by addGridLabel.
    QHash<QString, QSize> m_textSizes;
    // Widgets whose row carried the Disabled flag, disabled at the end of build.
    QList<QWidget*> m_disabled;
};

} // namespace

namespace Layout {

QFont windowFont()
{
    // A wide face would not fit "00:00:00" into the grid's 57-pixel edits.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The first family installed on the system is used; the system font's own family comes last.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), font.family()});
    // Pixel size rather than points, so the layout's pixel geometry does not change with the
    // screen's DPI.
    font.setPixelSize(11);
    font.setBold(false);
    return font;
}

QHash<QString, QWidget*> build(QWidget* content)
{
    // Must come before the Builder is constructed, since its constructor derives every look from
    // this font.
    content->setFont(windowFont());
    return Builder(content).build();
}

// For a choice setting, this returns the check box holding it, not the radio group; groupName
// returns that.
QString controlName(Setting setting)
{
    for (const Row& row : Rows) {
        if (row.setting == setting && row.kind != Kind::Radios)
            return QString::fromLatin1(row.name);
    }
    // Timer outputs are held only by the dedicated boxes, which are not in Rows.
    for (const TimerBox& timer : TimerBoxes) {
        if (timer.output == setting)
            return QString::fromLatin1(timer.dedicated);
    }
    // An empty string when no control holds the setting; the static_assert guarantees one for each
    // setting of the settings table.
    return {};
}

QString groupName(Setting setting)
{
    for (const Row& row : Rows) {
        // Only radio groups match here, so the result is empty for any setting that is not a
        // choice.
        if (row.setting == setting && row.kind == Kind::Radios)
            return QString::fromLatin1(row.name);
    }
    return {};
}

} // namespace Layout
