/*
 * Builds the settings report as a PDF in memory, then writes the bytes to the file in one go.
 * writeReportPdf paints through a PageWriter, which keeps the vertical position and starts a new
 * page when a block would not fit. The settings come first, one heading per run of same-section
 * lines; then comes one table per timer. Only after the painter has ended are the bytes handed to
 * saveWhole, which replaces the target through a QSaveFile and turns each failure into a FileError
 * naming the path.
 */
#include "configurator/reportpdf.h"

#include "core/errors.h"
#include "settings/settingsreport.h"
#include "settings/settingstable.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cerrno>

namespace {

// Dots per inch of the PDF writer; the viewport sizes and font metrics in PageWriter are all in
// these device units.
constexpr int Resolution = 300;

// Draws top to bottom and starts a new page when the next block does not fit.
class PageWriter
{
public:
    PageWriter(QPdfWriter& writer, QPainter& painter, const QFont& font)
        : m_writer(writer), m_painter(painter), m_body(font), m_bold(font), m_title(font)
    {
        m_body.setPointSizeF(10);
        m_bold.setPointSizeF(10);
        m_bold.setBold(true);
        m_title.setPointSizeF(15);
        m_title.setBold(true);
        m_width = painter.viewport().width();
        m_height = painter.viewport().height();
        // A line is 1.2 font heights in integer arithmetic: a font 50 units high gives 50 * 6 / 5
        // = 60.
        m_line = QFontMetrics(m_body, &writer).height() * 6 / 5;
    }

    int width() const { return m_width; }

    void title(const QString& text)
    {
        m_painter.setFont(m_title);
        const int h = QFontMetrics(m_title, &m_writer).height();
        m_painter.drawText(QRect(0, m_y, m_width, h), Qt::AlignLeft, text);
        // No page check here: the title is drawn once, at the top of the first page.
        m_y += h + m_line / 2;
    }

    // A section's heading, kept with at least `following` lines after it.
    void heading(const QString& text, int following)
    {
        // Room for the heading itself (half a line, a line and a quarter, kept as 2) plus
        // `following` lines, so a heading never ends a page alone; with following 2, four lines
        // must fit.
        ensure(m_line * (2 + following));
        m_y += m_line / 2;
        m_painter.setFont(m_bold);
        m_painter.drawText(QRect(0, m_y, m_width, m_line), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += m_line;
        m_painter.drawLine(0, m_y, m_width, m_y);
        m_y += m_line / 4;
    }

    // One row of cells starting at the given fractions of the width.
    void row(const QStringList& cells, const QList<double>& columns, bool bold = false)
    {
        ensure(m_line);
        m_painter.setFont(bold ? m_bold : m_body);
        for (int i = 0; i < cells.size(); ++i) {
            // Fractions become positions: with SettingColumns and a width of 2000, cells start at
            // 0, 1240 and 1600, and the last runs to the right edge. `columns` needs at least as
            // many entries as `cells`.
            const int left = int(columns.at(i) * m_width);
            const int right = i + 1 < columns.size() ? int(columns.at(i + 1) * m_width) : m_width;
            m_painter.drawText(QRect(left, m_y, right - left, m_line), Qt::AlignLeft | Qt::AlignVCenter,
                               cells.at(i));
        }
        m_y += m_line;
    }

private:
    void ensure(int height)
    {
        // A block taller than the whole page still goes on the new page, drawn past its bottom.
        if (m_y + height <= m_height)
            return;
        m_writer.newPage();
        m_y = 0;
    }

    QPdfWriter& m_writer;
    QPainter& m_painter;
    QFont m_body;
    QFont m_bold;
    QFont m_title;
    int m_width = 0;
    int m_height = 0;
    int m_line = 0;
    int m_y = 0;
};

// Column starts as fractions of the width: label, value, unit; and number, switch-on, switch-off,
// days.
const QList<double> SettingColumns{0.0, 0.62, 0.80};
const QList<double> TimerColumns{0.0, 0.08, 0.24, 0.40};

FileError failure(const QString& path, const QString& reason)
{
    return FileError(
        QCoreApplication::translate("ReportPdf", "Nie można zapisać pliku %1: %2.").arg(path, reason));
}

// Qt keeps the errno of the failed call; where Qt refused on its own, errno stays 0.
FileError failure(const QString& path, const QSaveFile& file, int code)
{
    // A set errno names the system's own reason.
    if (code != 0)
        return failure(path, FileError::fromErrno(code).text());
    // With no errno, Qt's own error class decides: a resource error reads as a full disk, anything
    // else as access denied.
    return failure(path, file.error() == QFileDevice::ResourceError ? FileError::diskFull().text()
                                                                    : FileError::accessDenied().text());
}

// Beside the target first, in its place only once whole: a full disk or a size limit
// leaves the report it was to replace as it was.
void saveWhole(const QString& path, const QByteArray& bytes)
{
    // The written file takes the target's name: a device or a pipe there would be replaced.
    const QFileInfo target(path);
    // A directory or other non-regular file at the path is refused before anything is written.
    if (target.exists() && !target.isFile())
        throw failure(path, (target.isDir() ? FileError::accessDenied() : FileError::notRegular()).text());
    QSaveFile file(path);
    // Cleared before each call, so a value left by an earlier call is not taken for this one's.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw failure(path, file, errno);
    errno = 0;
    if (file.write(bytes) != bytes.size())
        throw failure(path, file, errno);
    errno = 0;
    // Until the commit the target keeps its old content; the commit moves the written file into
    // its place.
    if (!file.commit())
        throw failure(path, file, errno);
}

} // namespace

void writeReportPdf(const SettingsView& view, const QString& path, const QFont& font, const QDateTime& when)
{
    // The PDF writer reports no failed write: it writes to memory, and the file is written
    // after, where every failure shows.
    QByteArray pdf;
    // The buffer grows with the document, so no write to it fails for lack of room.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(Resolution);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 18, 15)));
    writer.setTitle(QCoreApplication::translate("ReportPdf", "Ustawienia sterownika KELVOR II"));
    writer.setCreator(QStringLiteral("Kelvor"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw failure(path, FileError::io(EIO).text());

    PageWriter page(writer, painter, font);
    page.title(QCoreApplication::translate("ReportPdf", "Ustawienia sterownika KELVOR II"));
    page.row({QCoreApplication::translate("ReportPdf", "Raport z %1")
                  .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm")))},
             {0.0});

    // Runs of consecutive settings with one section share a heading; `i` moves on in the inner
    // loop, and a section met again later gets a heading of its own.
    for (qsizetype i = 0; i < view.settings.size();) {
        const QString section = view.settings.at(i).section;
        qsizetype end = i;
        while (end < view.settings.size() && view.settings.at(end).section == section)
            ++end;
        page.heading(section, 1);
        for (; i < end; ++i) {
            const SettingLine& s = view.settings.at(i);
            page.row({s.label, s.value, s.unit}, SettingColumns);
        }
    }

    // Timers are numbered from 1, one per entry of TimerSections; only used rows of that timer are
    // listed, in the view's order.
    for (int timer = 1; timer <= int(std::size(SettingsTable::TimerSections)); ++timer) {
        QList<const ProgrammeLine*> rows;
        for (const ProgrammeLine& p : view.programmes)
            if (p.timer == timer && p.used)
                rows << &p;
        // Kept with two lines: the column headings and the first row.
        page.heading(QString::fromUtf8(SettingsTable::TimerSections[timer - 1]), 2);
        if (rows.isEmpty()) {
            page.row({QCoreApplication::translate("ReportPdf", "Żaden program nie jest ustawiony.")}, {0.0});
            continue;
        }
        page.row({QCoreApplication::translate("ReportPdf", "Nr"),
                  QCoreApplication::translate("ReportPdf", "Załączenie"),
                  QCoreApplication::translate("ReportPdf", "Wyłączenie"),
                  QCoreApplication::translate("ReportPdf", "Dni tygodnia")},
                 TimerColumns, true);
        for (const ProgrammeLine* p : rows)
            page.row({QString::number(p->row), p->on, p->off, p->days.join(u' ')}, TimerColumns);
    }
    // The document is complete in `pdf` only once the painter has ended.
    if (!painter.end())
        throw failure(path, FileError::io(EIO).text());
    saveWhole(path, pdf);
}
