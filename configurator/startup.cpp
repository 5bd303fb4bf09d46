#include "startup.h"

#include "errors.h"

#include <QFile>
#include <QProxyStyle>
#include <QStringDecoder>
#include <QStyleFactory>

#include <cerrno>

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

FirstRun firstRunPlacement(const QSize& screen, const QRect& designed)
{
    const int w = screen.width();
    const int h = screen.height();
    FirstRun result;
    result.screenTooSmall = h < 600 || w < 800;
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
    result.placement = QRect(left, top, 801, height);
    return result;
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        if (errno != 0)
            throw FileError::fromErrno(errno);
        throw file.exists() ? FileError::accessDenied() : FileError::notFound();
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError::fromErrno(errno != 0 ? errno : EIO);

    QStringDecoder decoder("windows-1250");
    const QString text = decoder.isValid() ? QString(decoder(data)) : QString::fromLatin1(data);
    QStringList lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(begin, i - begin));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        lines.append(text.mid(begin));
    return lines;
}

} // namespace Startup
