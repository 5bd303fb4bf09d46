/*
 * Builds the monitor window's controls from one constant table, a row per control giving its
 * designer name, kind, place, flags, picture and texts. Compile-time checks keep the rows in
 * Control's order with unique names, so a Control's number indexes its row directly. build() walks
 * the rows in order, creating each widget under the window or the display panel and recording it
 * by Control. placeOf() and placeholderOf() read the same rows later for the display texts.
 */
#include "monitor/monitorlayout.h"

#include "controls/picturebutton.h"
#include "controls/switch.h"
#include "monitor/pictures.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <string_view>

void ClickablePicture::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first for every button, so only the signal is limited to the left
    // button.
    QLabel::mousePressEvent(event);
    // A click is the left button; the others do nothing here.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

namespace MonitorLayout {

namespace {

// Chooses which widget makeWidget() creates; Window and Timer rows make no widget and are handled
// in build() itself.
enum class Kind : quint8
{
    Window,
    Panel,
    Picture,
    ClickablePicture,
    Display, // a text of the controller's display
    Check,
    Arrow,
    PortEdit,
    Switch,
    Timer,
};

// Names a pixmap from MonitorPictures; None yields a null pixmap.
enum class Picture : quint8
{
    None,
    DisplayPanel,
    Celsius,
    Moon,
    Sun,
    PhUnit,
    Blank,
    Dot,
    Bell,
    Spreadsheet,
    GreySpreadsheet,
    UpArrow,
    DownArrow,
};

// Bits of Row::flags, combined with |, each tested on its own in build().
enum Flag : quint8
{
    OnDisplay = 1, // a child of the display panel, else of the window
    Hidden = 2,
    Disabled = 4,
    PointingHand = 8,
};

// One control of the window; unset fields keep these defaults, so a row gives only what differs.
struct Row
{
    Control control = Control::Window;
    const char* name = nullptr; // the designer's
    Kind kind = Kind::Window;
    // Client coordinates in the parent; no width: placed only, a display text sizes itself.
    QRect at = QRect();
    // The Flag bits of this control, applied after it is created and placed.
    quint8 flags = 0;
    Picture picture = Picture::None;
    const char* text = nullptr;
    const char* hint = nullptr; // the port's field and the switch take theirs from the window
};

// A symbol's rectangle at (x, y) in the display panel, always the shared symbol size; symbolAt(97,
// 42) is the Celsius sign's place.
constexpr QRect symbolAt(int x, int y)
{
    return QRect(QPoint(x, y), MonitorPictures::SymbolSize);
}

// Shared by the panel and its background picture so the picture covers the panel exactly.
constexpr QRect DisplayPanelPlace{0, 0, 367, 131};
// Shared by the clickable and the grey spreadsheet icons, which stand at the same place and are
// shown one at a time.
constexpr QRect LogFolderPlace{370, 5, 25, 25};

// In creation order: a control created later lies above the earlier ones it overlaps; the
// sun lies over the moon, the bell over the dot over the blank.
// clang-format off
constexpr Row Rows[] = {
    {.control = Control::Window, .name = "Form1", .kind = Kind::Window, .at = DesignedClientArea},

    // The controller's display: its front, the symbols and the four texts.
    {.control = Control::DisplayPanel, .name = "SecretPanel1", .kind = Kind::Panel, .at = DisplayPanelPlace},
    {.control = Control::BackgroundPicture, .name = "Image1", .kind = Kind::Picture, .at = DisplayPanelPlace,
     .flags = OnDisplay, .picture = Picture::DisplayPanel},
    {.control = Control::CelsiusPicture, .name = "Image5", .kind = Kind::Picture, .at = symbolAt(97, 42),
     .flags = OnDisplay, .picture = Picture::Celsius},
    {.control = Control::MoonPicture, .name = "Image2", .kind = Kind::Picture, .at = symbolAt(128, 42),
     .flags = OnDisplay, .picture = Picture::Moon},
    {.control = Control::SunPicture, .name = "Image3", .kind = Kind::Picture, .at = symbolAt(128, 42),
     .flags = OnDisplay, .picture = Picture::Sun},
    {.control = Control::PhUnitPicture, .name = "Image6", .kind = Kind::Picture, .at = symbolAt(97, 72),
     .flags = OnDisplay, .picture = Picture::PhUnit},
    {.control = Control::BlankPicture, .name = "Image8", .kind = Kind::Picture, .at = symbolAt(128, 72),
     .flags = OnDisplay, .picture = Picture::Blank},
    {.control = Control::DotPicture, .name = "Image7", .kind = Kind::Picture, .at = symbolAt(128, 72),
     .flags = OnDisplay, .picture = Picture::Dot},
    {.control = Control::BellPicture, .name = "Image4", .kind = Kind::Picture, .at = symbolAt(128, 72),
     .flags = OnDisplay, .picture = Picture::Bell},
    {.control = Control::TemperatureLabel, .name = "Label1", .kind = Kind::Display, .at = {40, 42, 0, 0},
     .flags = OnDisplay, .text = "--.-"},
    {.control = Control::ClockLabel, .name = "Label14", .kind = Kind::Display, .at = {160, 42, 0, 0},
     .flags = OnDisplay, .text = "--- --:--:--"},
    {.control = Control::PhLabel, .name = "Label2", .kind = Kind::Display, .at = {40, 72, 0, 0},
     .flags = OnDisplay, .text = "-.--"},
    {.control = Control::OutputsLabel, .name = "Label3", .kind = Kind::Display, .at = {160, 72, 0, 0},
     .flags = OnDisplay, .text = "[----------]"},

    // The strip on the right: the log, the port and the switch.
    {.control = Control::LogFolderIcon, .name = "Image9", .kind = Kind::ClickablePicture, .at = LogFolderPlace,
     .flags = Hidden | PointingHand, .picture = Picture::Spreadsheet, .hint = QT_TRANSLATE_NOOP("MonitorLayout", "Plik Excela")},
    {.control = Control::GreyLogFolderIcon, .name = "Image10", .kind = Kind::Picture, .at = LogFolderPlace,
     .picture = Picture::GreySpreadsheet},
    {.control = Control::LogBox, .name = "CheckBox1", .kind = Kind::Check, .at = {398, 10, 17, 17},
     .flags = Disabled | PointingHand, .hint = QT_TRANSLATE_NOOP("MonitorLayout", "Zapisz do pliku Excela CSV")},
    {.control = Control::PortUpButton, .name = "SpeedButton2", .kind = Kind::Arrow, .at = {368, 38, 49, 16},
     .picture = Picture::UpArrow, .hint = "+"},
    {.control = Control::PortDownButton, .name = "SpeedButton1", .kind = Kind::Arrow, .at = {368, 79, 49, 16},
     .picture = Picture::DownArrow, .hint = "-"},
    {.control = Control::PortNameEdit, .name = "Edit1", .kind = Kind::PortEdit, .at = {368, 56, 49, 21},
     .text = "COM1"},
    {.control = Control::ConnectSwitch, .name = "RxSwitch1", .kind = Kind::Switch, .at = {368, 97, 49, 33},
     .flags = PointingHand},

    {.control = Control::BlinkTimer, .name = "Timer1", .kind = Kind::Timer},
};
// clang-format on

constexpr bool everyControlOnceInOrder()
{
    // Each row's Control must equal its index; a row out of place, say SunPicture (5) at index 3,
    // fails the check, and the final count catches a missing last row.
    int i = 0;
    for (const Row& row : Rows) {
        if (int(row.control) != i++)
            return false;
    }
    return i == ControlCount;
}
static_assert(everyControlOnceInOrder(), "one row per control, in the order of Control");

constexpr bool everyNameOnce()
{
    // Every name is compared with every row's, its own included, so each must match exactly once;
    // string_view compares contents, not pointers.
    for (const Row& row : Rows) {
        int count = 0;
        for (const Row& other : Rows)
            count += std::string_view(row.name) == other.name;
        if (count != 1)
            return false;
    }
    return true;
}
static_assert(everyNameOnce(), "each designer name names one control");

constexpr const Row& rowOf(Control control)
{
    // Indexing by the enum's value is valid only because everyControlOnceInOrder() holds.
    return Rows[int(control)];
}

QPixmap picture(Picture picture, const QSize& size)
{
    // The size matters only to the panel and the arrows, which are drawn to fit their rectangle;
    // the symbols and icons come at their own size.
    switch (picture) {
    case Picture::None:
        break;
    case Picture::DisplayPanel:
        return MonitorPictures::displayPanel(size);
    case Picture::Celsius:
        return MonitorPictures::celsius();
    case Picture::Moon:
        return MonitorPictures::moon();
    case Picture::Sun:
        return MonitorPictures::sun();
    case Picture::PhUnit:
        return MonitorPictures::ph();
    case Picture::Blank:
        return MonitorPictures::blank();
    case Picture::Dot:
        return MonitorPictures::dot();
    case Picture::Bell:
        return MonitorPictures::bell();
    case Picture::Spreadsheet:
        return MonitorPictures::spreadsheet(true);
    case Picture::GreySpreadsheet:
        return MonitorPictures::spreadsheet(false);
    case Picture::UpArrow:
        return MonitorPictures::triangle(true, size);
    case Picture::DownArrow:
        return MonitorPictures::triangle(false, size);
    }
    return QPixmap();
}

// Creates the widget for one row under parent; build() never passes a Window or Timer row, so
// those cases fall through to the unreachable end.
QWidget* makeWidget(const Row& row, QWidget* parent)
{
    const QSize size = row.at.size();
    const QString text = QString::fromUtf8(row.text);
    switch (row.kind) {
    case Kind::Window:
    case Kind::Timer:
        break;
    case Kind::Panel:
        return new QWidget(parent);
    case Kind::Picture:
    case Kind::ClickablePicture: {
        // Both kinds are labels, so the pixmap is set the same way; only the clickable one emits
        // clicked().
        auto* label = row.kind == Kind::Picture ? new QLabel(parent) : new ClickablePicture(parent);
        label->setPixmap(picture(row.picture, size));
        return label;
    }
    case Kind::Display: {
        auto* label = new QLabel(text, parent);
        // The texts come from the controller's line: never markup.
        label->setTextFormat(Qt::PlainText);
        // The label paints its own background in the display's colour, with silver text, over the
        // panel picture beneath it.
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, MonitorPictures::displayColour());
        palette.setColor(QPalette::WindowText, MonitorPictures::silver());
        label->setPalette(palette);
        return label;
    }
    case Kind::Check:
        return new QCheckBox(parent);
    case Kind::Arrow: {
        auto* button = new PictureButton(parent);
        button->setPicture(picture(row.picture, size));
        return button;
    }
    case Kind::PortEdit: {
        // Given its bold face before it joins the window: a line edit lays its text out in
        // each face it is given, and the window's regular face is drawn nowhere else.
        QFont bold = parent->font();
        bold.setBold(true);
        auto* edit = new QLineEdit(text);
        // The font is set while the edit has no parent, and the parent is set afterwards.
        edit->setFont(bold);
        edit->setParent(parent);
        // Read-only: the name changes only through the arrows.
        edit->setReadOnly(true);
        return edit;
    }
    case Kind::Switch: {
        auto* button = new Switch(parent);
        // The first picture is for the on state, the second for off, both drawn to the switch's
        // rectangle.
        button->setPictures(MonitorPictures::switchPicture(true, size),
                            MonitorPictures::switchPicture(false, size));
        return button;
    }
    }
    Q_UNREACHABLE();
}

} // namespace

std::array<QObject*, ControlCount> build(QWidget* window)
{
    // Value-initialised to null, then filled in row order; a row whose kind the loops skip would
    // leave its slot null.
    std::array<QObject*, ControlCount> controls{};
    for (const Row& row : Rows) {
        const QString name = QString::fromLatin1(row.name);
        if (row.kind == Kind::Window) {
            window->setObjectName(name);
            // The window takes its designed client size as fixed and moves to its designed place;
            // the row's Control is Window, so the window itself fills slot 0.
            window->setFixedSize(row.at.size());
            window->move(row.at.topLeft());
            controls[int(row.control)] = window;
            continue;
        }
        if (row.kind == Kind::Timer) {
            // Parented to the window so it lives as long as the window; its interval and start are
            // left to the caller.
            auto* timer = new QTimer(window);
            timer->setObjectName(name);
            controls[int(row.control)] = timer;
            continue;
        }
        // The display panel's row comes before every OnDisplay row, so its slot is already filled
        // when they look it up.
        QWidget* parent =
            row.flags & OnDisplay ? static_cast<QWidget*>(controls[int(Control::DisplayPanel)]) : window;
        QWidget* widget = makeWidget(row, parent);
        // The object name is the designer's, which the tests look up.
        widget->setObjectName(name);
        // Sized later where no size is given: measuring a display text in the window's font
        // would load a face that no display text is drawn in.
        if (row.at.width() > 0)
            widget->setGeometry(row.at);
        else
            widget->move(row.at.topLeft());
        // Flags are applied after placement: a Hidden control exists and is placed but starts
        // hidden, and a Disabled one starts greyed out.
        if (row.flags & PointingHand)
            widget->setCursor(Qt::PointingHandCursor);
        // Translated at build time in the "MonitorLayout" context, the one the table's
        // QT_TRANSLATE_NOOP marks use; the arrows' "+" and "-" are not marked and show as they
        // stand.
        if (row.hint)
            widget->setToolTip(QCoreApplication::translate("MonitorLayout", row.hint));
        if (row.flags & Hidden)
            widget->hide();
        if (row.flags & Disabled)
            widget->setEnabled(false);
        // Stored by Control, so callers find controls by what they do rather than by name.
        controls[int(row.control)] = widget;
    }
    return controls;
}

QPoint placeOf(Control label)
{
    // Only display texts are meant here: their rows carry a position but no size, while other
    // controls' places come from build().
    return rowOf(label).at.topLeft();
}

const QString& placeholderOf(Control label)
{
    // Built once on first call from the Display rows; every other control's slot stays an empty
    // string.
    static const std::array<QString, ControlCount> placeholders = [] {
        std::array<QString, ControlCount> texts;
        for (const Row& row : Rows) {
            if (row.kind == Kind::Display)
                texts[int(row.control)] = QString::fromUtf8(row.text);
        }
        return texts;
    }();
    // Returned by reference into the static array, so the reference stays valid for the program's
    // life.
    return placeholders[int(label)];
}

} // namespace MonitorLayout
