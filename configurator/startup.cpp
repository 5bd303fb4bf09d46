#include "configurator/startup.h"

#include <QProxyStyle>
#include <QStyleFactory>

namespace {

class WindowStyle : public QProxyStyle
{
public:
    WindowStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

namespace Startup {

QStyle* createStyle()
{
    return new WindowStyle;
}

QRect firstRunPlacement(const QSize& screen, const QRect& designed)
{
    const int w = screen.width();
    const int h = screen.height();
    int left = designed.left();
    int top = designed.top();
    if (w == 800 && h == 600) {
        left = 0;
        top = 0;
    }
    // A screen wider but not taller (or the reverse) is centred all the same: a
    // negative Top is what the rule gives and is kept.
    if (h > 600 || w > 800) {
        left = (w - 801) / 2;
        top = (h - 600) / 4;
    }
    const int height = h < 700 ? 600 : (h - 600) / 4 + 600;
    return QRect(left, top, 801, height);
}

} // namespace Startup
