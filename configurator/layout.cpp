#include "layout.h"

#include "dateedit.h"
#include "gauge.h"
#include "picturebutton.h"
#include "programmes.h"
#include "radiogroup.h"
#include "slider.h"
#include "spinedit.h"
#include "switch.h"
#include "timeedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionGroupBox>

SectionBox::SectionBox(QWidget* parent) : QGroupBox(parent) {}

void SectionBox::setCaptionColor(const QColor& color)
{
    m_captionColor = color;
    update();
}

void SectionBox::initStyleOption(QStyleOptionGroupBox* option) const
{
    QGroupBox::initStyleOption(option);
    if (!m_captionColor.isValid())
        return;
    // Styles differ in the role they draw the title with; set both, in every state,
    // so a locked section still shows whose it is.
    option->textColor = m_captionColor;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        option->palette.setColor(group, QPalette::WindowText, m_captionColor);
        option->palette.setColor(group, QPalette::Text, m_captionColor);
    }
}

namespace {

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

enum Flag : quint8
{
    Hidden = 1,
    Disabled = 2,
    Checked = 4,
    WordWrap = 8,
};

struct Row
{
    Kind kind;
    const char* name;
    const char* parent; // nullptr: the window's content
    int x, y, w, h;     // w 0: sized to its text
    const char* text = nullptr;
    const char* hint = nullptr;
    Look look = Look::Inherit;
    quint8 flags = 0;
    QRgb textColor = 0; // 0: the parent's
    QRgb color = 0;     // caption colour of a box, bar colour of a gauge
    QRgb background = 0;
    int minValue = 0, maxValue = 0, start = 0;
    int decimals = 0;
    const char* format = nullptr; // display format of a time edit, items of a radio group ("|")
};

constexpr QRgb rgb(int r, int g, int b)
{
    return 0xff000000u | QRgb(r << 16) | QRgb(g << 8) | QRgb(b);
}

constexpr QRgb Black = rgb(0, 0, 0);
constexpr QRgb Navy = rgb(0, 0, 128);
constexpr QRgb Teal = rgb(0, 128, 128);
constexpr QRgb Maroon = rgb(128, 0, 0);
constexpr QRgb Green = rgb(0, 128, 0);
constexpr QRgb Purple = rgb(128, 0, 128);
constexpr QRgb ActiveBorder = rgb(180, 180, 180);

constexpr const char* HintOnTime = "GG:MM:SS - wpisuj jako liczbę np 123000-> 12:30:00";
constexpr const char* HintOffTime = "GG:MM:SS - wpisuj jako liczbę np 123515 -> 12:35:15";
constexpr const char* HintWorkTime = "Czas załączenia - nie godzina!";
constexpr const char* HintPauseTime = "Czas wyłączenia - nie godzina!";

constexpr Row label(const char* name, const char* parent, int x, int y, const char* text,
                    Look look = Look::Regular, QRgb textColor = 0)
{
    return {Kind::Label, name, parent, x, y, 0, 0, text, nullptr, look, 0, textColor};
}

// The "-" between the two editors of a pair.
constexpr Row dash(const char* name, const char* parent, int x, int y)
{
    return label(name, parent, x, y, "-", Look::Bold16);
}

constexpr Row box(const char* name, const char* parent, int x, int y, int w, int h, const char* caption,
                  Look look, QRgb captionColor = 0, QRgb background = 0, quint8 flags = Disabled)
{
    return {Kind::Box, name, parent, x, y, w, h, caption, nullptr, look, flags, 0, captionColor, background};
}

// A frame inside a section: regular black caption, the section's background.
constexpr Row frame(const char* name, const char* parent, int x, int y, int w, int h, const char* caption)
{
    return box(name, parent, x, y, w, h, caption, Look::Regular, Black, 0, 0);
}

constexpr Row timeEdit(const char* name, const char* parent, int x, int y, int start, int maxValue,
                       const char* hint = nullptr, Look look = Look::Inherit)
{
    return {Kind::Time, name, parent, x, y, 41,       21,    nullptr, hint,   look,
            0,          0,    0,      0, 0, maxValue, start, 0,       "00:00"};
}

// Hours and minutes of the day, 1000 = 10:00.
constexpr Row clock(const char* name, const char* parent, int x, int y, int start, const char* hint = nullptr)
{
    return timeEdit(name, parent, x, y, start, 2359, hint);
}

// A cycle time: minutes and seconds, not an hour of the day.
constexpr Row duration(const char* name, const char* parent, int x, int y, const char* hint,
                       Look look = Look::Inherit)
{
    return timeEdit(name, parent, x, y, 0, 1259, hint, look);
}

// Values in units of the decimals: 250 with one decimal is 25.0.
constexpr Row spin(const char* name, const char* parent, int x, int y, int w, int decimals, int minValue,
                   int maxValue, int start, const char* hint = nullptr)
{
    return {Kind::Spin,    name, parent, x, y, w,        21,       nullptr, hint,
            Look::Inherit, 0,    0,      0, 0, minValue, maxValue, start,   decimals};
}

constexpr Row check(const char* name, const char* parent, int x, int y, int w, int h, const char* text,
                    quint8 flags = 0, const char* hint = nullptr, Look look = Look::Inherit,
                    QRgb textColor = 0)
{
    return {Kind::Check, name, parent, x, y, w, h, text, hint, look, flags, textColor};
}

constexpr Row radio(const char* name, const char* parent, int x, int y, const char* text, quint8 flags = 0)
{
    return {Kind::Radio, name, parent, x, y, 0, 0, text, nullptr, Look::Bold, flags};
}

constexpr Row radios(const char* name, const char* parent, int x, int y, const char* items)
{
    return {Kind::Radios, name, parent, x, y, 169, 65, " ", nullptr, Look::Inherit, 0, 0, 0, 0, 0, 0, 0, 0,
            items};
}

constexpr Row button(const char* name, const char* parent, int x, int y, int w, int h, const char* hint,
                     quint8 flags = 0)
{
    return {Kind::Button, name, parent, x, y, w, h, nullptr, hint, Look::Inherit, flags};
}

constexpr Row gauge(const char* name, int x, int y, int w, int h, QRgb bar)
{
    return {Kind::Gauge, name,    "GroupBox14",  x,      y, w,   h,
            nullptr,     nullptr, Look::Inherit, Hidden, 0, bar, ActiveBorder};
}

// In creation order: a control created later lies above the earlier ones it overlaps.
const Row Rows[] = {
    // Top strip: port selection, connection switch, the front panel pictures.
    label("Label8", nullptr, 10, 49, "1.", Look::Bold),
    {Kind::Button, "SpeedButton17", nullptr, 27, 45, 21, 21, "<", "Niższy numer", Look::Bold},
    {Kind::Edit, "Edit1", nullptr, 48, 46, 49, 21, "COM1",
     "Wybierz port do którego podłączony jest KELVOR II", Look::Bold},
    {Kind::Button, "SpeedButton18", nullptr, 96, 45, 21, 21, ">", "Wyższy numer", Look::Bold},
    label("Label4", nullptr, 131, 49, "2.", Look::Bold),
    {Kind::Switch, "RxSwitch1", nullptr, 144, 39, 49, 33, nullptr, "Połącz z KELVOR 2"},
    {Kind::Image, "Image2", nullptr, 8, 5, 769, 30},
    {Kind::Image, "Image1", nullptr, 8, 5, 769, 30, nullptr, nullptr, Look::Inherit, Hidden},

    // Control panel.
    box("GroupBox14", nullptr, 200, 40, 385, 109, " Panel sterowania ", Look::Bold),
    {Kind::Bevel, "Bevel1", "GroupBox14", 8, 29, 97, 25},
    // Over the frame's top line, which would otherwise cross its descenders.
    label("Label327", "GroupBox14", 18, 18, "Plik konfiguracji"),
    {Kind::Label, "RxLabel1", "GroupBox14", 15, 35, 87, 13, "*.*", "C:\\", Look::Regular, WordWrap},
    {Kind::Bevel, "Bevel2", "GroupBox14", 280, 15, 97, 31, nullptr,
     "Czas komputera, aby ustawić ręczne czas sterownika kliknij 2 razy lewym myszki"},
    {Kind::Label, "Label5", "GroupBox14", 282, 22, 94, 17, nullptr,
     "Czas PC, aby ustawić ręczne czas KELVOR II kliknij 2 razy lewym myszki", Look::Bold13, 0, Navy},
    button("SpeedButton1", "GroupBox14", 8, 60, 41, 41, "Pobierz ustawienia z pliku"),
    button("SpeedButton2", "GroupBox14", 64, 60, 41, 41, "Zachowaj ustawienia do pliku"),
    button("SpeedButton6", "GroupBox14", 120, 12, 41, 41, "Wczytaj wartości domyślne"),
    button("SpeedButton3", "GroupBox14", 120, 60, 89, 41, "Wyślij poniższe ustawienia do sterownika"),
    button("SpeedButton4", "GroupBox14", 176, 12, 89, 41, "Odczytaj ustawienia ze sterownika"),
    button("SpeedButton7", "GroupBox14", 224, 60, 41, 41, "Wykonaj ustawienia fabryczne w sterowniku"),
    button("SpeedButton5", "GroupBox14", 280, 60, 97, 41, "Synchronizuj zegar KELVOR II z komputerem"),
    button("SpeedButton10", "GroupBox14", 8, 60, 41, 41, nullptr),
    button("SpeedButton11", "GroupBox14", 64, 60, 41, 41, nullptr),
    button("SpeedButton12", "GroupBox14", 120, 12, 41, 41, nullptr),
    button("SpeedButton13", "GroupBox14", 176, 12, 89, 41, nullptr),
    button("SpeedButton14", "GroupBox14", 120, 60, 89, 41, nullptr),
    button("SpeedButton15", "GroupBox14", 224, 60, 41, 41, nullptr),
    button("SpeedButton16", "GroupBox14", 280, 60, 97, 41, nullptr),
    gauge("Gauge1", 179, 15, 83, 35, rgb(0, 113, 0)),
    gauge("Gauge2", 123, 63, 83, 35, rgb(225, 0, 0)),
    gauge("Gauge3", 11, 63, 35, 35, Navy),
    gauge("Gauge4", 67, 63, 35, 35, Navy),

    // Manual clock panel, over the right-hand end of the control panel.
    {Kind::Box, "GroupBox10", nullptr, 472, 40, 113, 109, "Ustaw czas", nullptr, Look::Bold, Hidden, Navy,
     Navy, ActiveBorder}, // opaque: it hides the clock label and button it lies over
    {Kind::Date, "DateEdit1", "GroupBox10", 8, 16, 97, 21, nullptr, "Ustaw aktualną datę"},
    {Kind::Time, "CurrencyEdit303", "GroupBox10", 8, 38, 97, 21, nullptr, HintOnTime, Look::Inherit, 0, 0, 0,
     0, 0, 235959, 0, 0, "00:00:00"},
    button("SpeedButton9", "GroupBox10", 8, 60, 97, 41, nullptr),
    button("SpeedButton8", "GroupBox10", 8, 60, 97, 41, "Wyjście"),

    // 3. Times of day.
    box("GroupBox2", nullptr, 8, 74, 185, 75, " 3. Pory doby ", Look::Bold, Teal, rgb(213, 217, 196)),
    label("Label1", "GroupBox2", 8, 24, "Poczatek dnia    [GG:MM]"),
    clock("CurrencyEdit1", "GroupBox2", 136, 20, 700),
    label("Label2", "GroupBox2", 8, 48, "Poczatek nocy   [GG:MM]"),
    clock("CurrencyEdit2", "GroupBox2", 136, 44, 1900),

    // 4. Lighting.
    box("GroupBox7", nullptr, 8, 154, 185, 265, " 4. Oswietlenie ", Look::Bold, Navy, rgb(202, 206, 210)),
    label("Label9", "GroupBox7", 16, 27, "Oswietlenie A"),
    clock("CurrencyEdit7", "GroupBox7", 88, 24, 1000),
    dash("Label39", "GroupBox7", 128, 24),
    clock("CurrencyEdit8", "GroupBox7", 136, 24, 1800),
    label("Label10", "GroupBox7", 16, 50, "Oswietlenie B"),
    clock("CurrencyEdit9", "GroupBox7", 88, 48, 1300),
    dash("Label40", "GroupBox7", 128, 48),
    clock("CurrencyEdit10", "GroupBox7", 136, 48, 1500),
    check("CheckBox1", "GroupBox7", 16, 80, 73, 17, "Lampy HQI"),
    label("Label12", "GroupBox7", 56, 99, "Opóźnienie [min]"),
    spin("RxSpinEdit14", "GroupBox7", 136, 96, 41, 0, 1, 30, 1, "1-30min."),
    frame("GroupBox11", "GroupBox7", 8, 120, 169, 65, " Diody LED "),
    label("Label11", "GroupBox11", 32, 20, "Swit"),
    label("Label18", "GroupBox11", 104, 20, "Zmierzch"),
    clock("CurrencyEdit11", "GroupBox7", 32, 154, 900, "Godzina - początek rozjaśniania"),
    clock("CurrencyEdit12", "GroupBox7", 112, 154, 2100, "Godzina - początek ściemniania"),
    radios("RadioGroup2", "GroupBox7", 8, 192, "częste|rzdkie|sporadyczne"),
    check("CheckBox2", "GroupBox7", 17, 189, 82, 17, "Pioruny nocą"),

    // 5. Temperature.
    box("GroupBox3", nullptr, 200, 154, 193, 265, " 5. Temperatura ", Look::Bold, Maroon, rgb(221, 203, 202)),
    label("Label20", "GroupBox3", 8, 28, "Temp. dzień"),
    spin("RxSpinEdit1", "GroupBox3", 72, 24, 49, 1, 150, 490, 250, "Tmin"),
    dash("Label29", "GroupBox3", 120, 24),
    spin("RxSpinEdit2", "GroupBox3", 128, 24, 49, 1, 160, 499, 290, "Tmax"),
    label("Label21", "GroupBox3", 8, 52, "Temp. noc"),
    spin("RxSpinEdit3", "GroupBox3", 72, 48, 49, 1, 150, 490, 250, "Tmin"),
    dash("Label28", "GroupBox3", 120, 48),
    spin("RxSpinEdit4", "GroupBox3", 128, 48, 49, 1, 160, 499, 270, "Tmax"),
    label("Label22", "GroupBox3", 8, 84, "Alarm"),
    spin("RxSpinEdit5", "GroupBox3", 40, 80, 41, 1, 0, 99, 25),
    label("Label23", "GroupBox3", 88, 84, "Korekta"),
    spin("RxSpinEdit6", "GroupBox3", 128, 80, 49, 1, -5, 5, 0, "+/-0.5"),
    frame("GroupBox6", "GroupBox3", 8, 112, 177, 145, " Tryb pracy wiatraka "),
    radio("RadioButton1", "GroupBox6", 8, 16, "SYNCHRO", Checked),
    radio("RadioButton3", "GroupBox6", 8, 32, "CYKL"),
    radio("RadioButton2", "GroupBox6", 88, 32, "Obroty MIN."),
    label("Label24", "GroupBox6", 37, 49, "Praca"),
    label("Label25", "GroupBox6", 105, 49, "Przerwa"),
    label("Label326", "GroupBox6", 86, 66, "/"),
    label("Label26", "GroupBox6", 32, 90, "Obroty wiatraka"),
    {Kind::Slider, "RxSlider1", "GroupBox6", 8, 104, 161, 33, nullptr, "0-100%", Look::Inherit, 0, 0, 0, 0, 0,
     255, 0},
    duration("CurrencyEdit5", "GroupBox3", 40, 174, HintWorkTime),
    duration("CurrencyEdit6", "GroupBox3", 112, 174, HintPauseTime),

    // 6. Water pH.
    box("GroupBox8", nullptr, 400, 154, 185, 265, " 6. PH wody ", Look::Bold, Green, rgb(201, 211, 202)),
    label("Label19", "GroupBox8", 32, 23, "TWW (KH) wody"),
    spin("RxSpinEdit12", "GroupBox8", 120, 19, 41, 0, 0, 25, 0,
         "Zmierz wartość KH Twojej wody i ustaw w tym oknie"),
    label("Label13", "GroupBox8", 16, 60, "PH dzień"),
    spin("RxSpinEdit7", "GroupBox8", 64, 56, 49, 2, 400, 894, 695, "PHmin"),
    dash("Label6", "GroupBox8", 112, 56),
    spin("RxSpinEdit8", "GroupBox8", 120, 56, 49, 2, 410, 899, 705, "PHmax"),
    label("Label17", "GroupBox8", 16, 84, "PH noc"),
    spin("RxSpinEdit9", "GroupBox8", 64, 80, 49, 2, 400, 894, 700, "PHmin"),
    dash("Label27", "GroupBox8", 112, 80),
    spin("RxSpinEdit10", "GroupBox8", 120, 80, 49, 2, 410, 899, 710, "PHmax"),
    label("Label14", "GroupBox8", 64, 116, "Alarm PH"),
    spin("RxSpinEdit11", "GroupBox8", 120, 112, 49, 2, 0, 250, 20),
    frame("GroupBox4", "GroupBox8", 8, 152, 169, 105, " Pompa natleniająca - CYKL"),
    label("Label379", "GroupBox4", 52, 18, "Praca"),
    label("Label381", "GroupBox4", 113, 18, "Przerwa"),
    label("Label15", "GroupBox4", 8, 33, "Dzień"),
    duration("CurrencyEdit3", "GroupBox4", 48, 30, HintWorkTime, Look::Bold),
    label("Label16", "GroupBox4", 97, 34, "/"),
    duration("CurrencyEdit4", "GroupBox4", 112, 30, HintPauseTime, Look::Bold),
    label("Label380", "GroupBox4", 52, 58, "Praca"),
    label("Label382", "GroupBox4", 113, 58, "Przerwa"),
    label("Label377", "GroupBox4", 16, 73, "Noc"),
    duration("CurrencyEdit13", "GroupBox4", 48, 70, HintWorkTime, Look::Bold),
    label("Label378", "GroupBox4", 97, 74, "/"),
    duration("CurrencyEdit14", "GroupBox4", 112, 70, HintPauseTime, Look::Bold),

    // 7. Settings.
    box("GroupBox5", nullptr, 592, 40, 185, 380, " 7. Ustawienia ", Look::Bold, Purple, rgb(214, 199, 213)),
    radios("RadioGroup1", "GroupBox5", 8, 24, "powiadamianie SMS|moduł użytkownika 1|moduł użytkownika 2"),
    check("CheckBox3", "GroupBox5", 17, 22, 104, 17, "Modul dodatkowy"),
    radios("RadioGroup3", "GroupBox5", 8, 96, "duże znaki pomiarów|duże znaki zegara|cykl zmiany LCD"),
    check("CheckBox4", "GroupBox5", 17, 94, 64, 17, "Tryb LCD"),
    radios("RadioGroup4", "GroupBox5", 8, 168, "dzień|noc|cała doba"),
    check("CheckBox5", "GroupBox5", 16, 165, 121, 17, "Wygaszacz ekranu"),
    frame("GroupBox12", "GroupBox5", 8, 248, 169, 95, " Pozostałe opcje "),
    check("CheckBox6", "GroupBox12", 8, 16, 150, 17, "Sterowanie IR", Checked, nullptr, Look::Bold),
    check("CheckBox7", "GroupBox12", 8, 32, 150, 17, "Dźwięk klawiszy", Checked, nullptr, Look::Bold),
    check("CheckBox8", "GroupBox12", 8, 56, 150, 17, "pomiar temperatury", Checked, nullptr, Look::Bold),
    check("CheckBox9", "GroupBox12", 8, 72, 150, 17, "pomiar ph", Checked, nullptr, Look::Bold),
    label("Label7", "GroupBox5", 16, 351, "Czas uspienia alarmów "),
    spin("RxSpinEdit15", "GroupBox5", 128, 348, 41, 0, 0, 59, 15, "0-59 min."),
};

// 8 to 10: the timers. Their grids are generated below.
struct TimerBox
{
    const char* name;
    int x;
    const char* caption;
    const char* timeHeader;
    const char* dayHeader;
    const char* dedicated; // lies on the box's top edge
    int dedicatedX;
    const char* dedicatedHint;
};

const TimerBox TimerBoxes[] = {
    {"GroupBox13", 7, " 8. Timer 1 ", "Label180", "Label33", "CheckBox1018", 129,
     "Wykorzystaj ten timer jako sterowanie lampą UV"},
    {"GroupBox1", 263, " 9. Timer 2 ", "Label31", "Label130", "CheckBox1019", 385,
     "Wykorzystaj ten timer jako sterowanie auto-dolewką - TIMER 2 zostanie wyłączony"},
    {"GroupBox9", 519, " 10. Timer 3 ", "Label278", "Label228", "CheckBox1020", 641,
     "Wykorzystaj ten timer jako sterowanie filtrem"},
};

const char* const DayHints[Programmes::DaysPerWeek] = {"Niedziela", "Poniedziałek", "Wtorek", "Środa",
                                                       "Czwartek",  "Piątek",       "Sobota"};

class Builder
{
public:
    explicit Builder(QWidget* content) : m_content(content)
    {
        const QFont base = content->font();
        m_fonts[int(Look::Regular)] = base;
        m_fonts[int(Look::Bold)] = withBold(base, base.pixelSize());
        m_fonts[int(Look::Bold13)] = withBold(base, 13);
        m_fonts[int(Look::Bold16)] = withBold(base, 16);
    }

    QHash<QString, QWidget*> build()
    {
        m_controls.reserve(1700);
        for (const Row& row : Rows)
            create(row);
        for (const TimerBox& timer : TimerBoxes) {
            // The grid's editors take the box's bold navy.
            Row timerBox = box(timer.name, nullptr, timer.x, 424, 258, 1183, timer.caption, Look::Bold, Navy,
                               ActiveBorder);
            timerBox.textColor = Navy;
            create(timerBox);
            create({Kind::Label, timer.timeHeader, timer.name, 20, 15, 105, 13, "Wlącz od................do",
                    nullptr, Look::Regular});
            create({Kind::Label, timer.dayHeader, timer.name, 156, 18, 86, 13, "Harmonogram tyg.", nullptr,
                    Look::Regular});
        }
        for (int j = 0; j < Programmes::Count; ++j)
            createProgramme(j);
        for (const TimerBox& timer : TimerBoxes) {
            create(check(timer.dedicated, nullptr, timer.dedicatedX, 421, 128, 17, "Wyjscie dedykowane",
                         Disabled, timer.dedicatedHint, Look::Regular, Navy));
        }
        return m_controls;
    }

private:
    static QFont withBold(QFont font, int pixels)
    {
        font.setBold(true);
        font.setPixelSize(pixels);
        return font;
    }

    // Text colour for the enabled states only, so disabled controls still grey out.
    QPalette textPalette(QRgb color)
    {
        auto found = m_palettes.constFind(color);
        if (found != m_palettes.cend())
            return *found;
        QPalette palette;
        for (auto group : {QPalette::Active, QPalette::Inactive})
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(group, role, QColor::fromRgb(color));
        m_palettes.insert(color, palette);
        return palette;
    }

    QWidget* make(const Row& row, QWidget* parent)
    {
        const QString text = row.text ? QString::fromUtf8(row.text) : QString();
        switch (row.kind) {
        case Kind::Label: {
            auto* label = new QLabel(text, parent);
            label->setWordWrap(row.flags & WordWrap);
            return label;
        }
        case Kind::Box: {
            auto* box = new SectionBox(parent);
            box->setTitle(text);
            if (row.color)
                box->setCaptionColor(QColor::fromRgb(row.color));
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
            auto* edit = new TimeEdit(parent);
            edit->setMinValue(row.minValue);
            edit->setMaxValue(row.maxValue);
            edit->setDisplayFormat(QString::fromLatin1(row.format));
            if (row.start != edit->value())
                edit->setValue(row.start);
            return edit;
        }
        case Kind::Spin: {
            auto* spin = new SpinEdit(parent);
            spin->setDecimals(row.decimals);
            spin->setMinValue(row.minValue);
            spin->setMaxValue(row.maxValue);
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
            group->setTitle(text);
            return group;
        }
        case Kind::Date:
            return new DateEdit(parent);
        }
        Q_UNREACHABLE();
    }

    QWidget* create(const Row& row)
    {
        QWidget* parent = row.parent ? m_controls.value(QLatin1String(row.parent)) : m_content;
        Q_ASSERT(parent);
        QWidget* widget = make(row, parent);
        widget->setObjectName(QLatin1String(row.name));
        if (row.look != Look::Inherit)
            widget->setFont(m_fonts[int(row.look)]);
        if (row.textColor || (row.background && row.kind == Kind::Box)) {
            QPalette palette = row.textColor ? textPalette(row.textColor) : QPalette();
            if (row.kind == Kind::Box && row.background)
                palette.setColor(QPalette::Window, QColor::fromRgb(row.background));
            widget->setPalette(palette);
        }
        if (row.hint)
            widget->setToolTip(QString::fromUtf8(row.hint));
        if (row.w > 0) {
            // A caption is never cut: a box or label narrower than its text in this
            // face grows to the right.
            int w = row.w;
            if ((row.kind == Kind::Check || row.kind == Kind::Label) && row.text && !(row.flags & WordWrap))
                w = std::max(w, widget->sizeHint().width());
            widget->setGeometry(row.x, row.y, w, row.h);
        } else {
            widget->move(row.x, row.y);
            widget->resize(widget->sizeHint());
        }
        // Items are spread over the group's designed height.
        if (row.kind == Kind::Radios) {
            auto* group = static_cast<RadioGroup*>(widget);
            group->setItems(QString::fromUtf8(row.format).split(u'|'));
            group->setItemIndex(-1);
        }
        if (row.flags & Disabled)
            widget->setEnabled(false);
        if (row.flags & Hidden)
            widget->hide();
        m_controls.insert(widget->objectName(), widget);
        return widget;
    }

    // A label's size for its text, measured once per text and font: the grids repeat
    // the same few hundred times.
    QSize textSize(QLabel* label)
    {
        const QString key = label->font().key() + label->text();
        auto found = m_textSizes.constFind(key);
        if (found == m_textSizes.cend())
            found = m_textSizes.insert(key, label->sizeHint());
        return *found;
    }

    void createProgramme(int j)
    {
        QWidget* parent = m_controls.value(QLatin1String(TimerBoxes[Programmes::timerOf(j)].name));
        const int y = 24 * Programmes::rowOf(j);

        auto* number = new QLabel(QString::number(Programmes::rowOf(j) + 1) + u'.', parent);
        number->setFont(m_fonts[int(Look::Bold13)]);
        number->setGeometry(QRect(QPoint(5, 32 + y), textSize(number)));

        auto timeEdit = [&](const QString& name, int x, const char* hint) {
            auto* edit = new TimeEdit(parent);
            edit->setObjectName(name);
            // The bound first: each later call redraws the text. A new edit holds 0.
            edit->setMaxValue(235959);
            edit->setDisplayFormat(QStringLiteral("00:00:00"));
            edit->setToolTip(QString::fromUtf8(hint));
            edit->setGeometry(x, 30 + y, 57, 21);
            m_controls.insert(name, edit);
        };
        timeEdit(Programmes::onTimeEdit(j), 24, HintOnTime);
        auto* minus = new QLabel(QStringLiteral("-"), parent);
        minus->setFont(m_fonts[int(Look::Bold16)]);
        minus->setGeometry(QRect(QPoint(81, 29 + y), textSize(minus)));
        timeEdit(Programmes::offTimeEdit(j), 88, HintOffTime);

        // A button outside any group searches all its siblings whenever it is unchecked;
        // the timer boxes hold some 500 children, so a row's days get a group of their own.
        auto* week = new QButtonGroup(parent);
        week->setExclusive(false);
        for (int d = 0; d < Programmes::DaysPerWeek; ++d) {
            auto* day = new QCheckBox(parent);
            week->addButton(day);
            const QString name = Programmes::dayBox(j, d);
            day->setObjectName(name);
            day->setToolTip(QString::fromUtf8(DayHints[d]));
            day->setGeometry(148 + 15 * d, 32 + y, d == 5 ? 18 : 17, 17);
            m_controls.insert(name, day);
        }
    }

    QWidget* m_content;
    QFont m_fonts[5];
    QHash<QRgb, QPalette> m_palettes;
    QHash<QString, QWidget*> m_controls;
    QHash<QString, QSize> m_textSizes;
};

} // namespace

namespace Layout {

QFont windowFont()
{
    // A wide face would not fit "00:00:00" into the grid's 57-pixel edits.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Nimbus Sans"), font.family()});
    font.setPixelSize(11);
    font.setBold(false);
    return font;
}

QHash<QString, QWidget*> build(QWidget* content)
{
    content->setFont(windowFont());
    return Builder(content).build();
}

} // namespace Layout
