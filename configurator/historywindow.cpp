/*
 * Builds the history dialog from two sections: a list of kept images grouped under controller
 * headings, and a read-only text of their differences from the window's current image. refresh
 * rebuilds the list from the history's entries and reselects by path. Selecting a row reads that
 * file and diffs it against the image the callback returns. Wczytaj emits the selected path for
 * loading and then diffs again. The load button is enabled only when the caller allows loading and
 * the selected file was readable.
 */
#include "configurator/historywindow.h"

#include "configurator/layout.h"
#include "core/errors.h"
#include "settings/settingsreport.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// By SettingsHistory::Operation.
const char* const OperationCaptions[] = {QT_TRANSLATE_NOOP("HistoryWindow", "wysłane do sterownika"),
                                         QT_TRANSLATE_NOOP("HistoryWindow", "odczytane ze sterownika"),
                                         QT_TRANSLATE_NOOP("HistoryWindow", "przy zamknięciu programu")};

SectionBox* section(const QString& caption, QWidget* parent)
{
    auto* box = new SectionBox(parent);
    box->setTitle(caption);
    box->setCaptionColor(Layout::Navy);
    return box;
}

} // namespace

QString HistoryWindow::operationCaption(SettingsHistory::Operation operation)
{
    // The operation's integer value indexes OperationCaptions, so the enum's order must match the
    // array's three entries; the texts are only marked by QT_TRANSLATE_NOOP and are translated
    // here.
    return tr(OperationCaptions[int(operation)]);
}

HistoryWindow::HistoryWindow(SettingsHistory& history, std::function<SettingsImage()> windowImage,
                             QWidget* parent)
    : QDialog(parent), m_history(history), m_windowImage(std::move(windowImage))
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(tr("Historia ustawień"));

    auto* keptBox = section(tr(" Zachowane ustawienia "), this);
    m_list = new QListWidget(keptBox);
    m_list->setObjectName(QStringLiteral("HistoryList"));
    auto* keptLayout = new QVBoxLayout(keptBox);
    keptLayout->addWidget(m_list);

    auto* diffBox = section(tr(" Różnice z ustawieniami w oknie "), this);
    m_caption = new QLabel(diffBox);
    m_caption->setObjectName(QStringLiteral("HistoryCaption"));
    m_differences = new QPlainTextEdit(diffBox);
    m_differences->setObjectName(QStringLiteral("HistoryDifferences"));
    m_differences->setReadOnly(true);
    m_differences->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* diffLayout = new QVBoxLayout(diffBox);
    diffLayout->addWidget(m_caption);
    diffLayout->addWidget(m_differences);

    m_load = new QPushButton(tr("Wczytaj"), this);
    m_load->setObjectName(QStringLiteral("HistoryLoad"));
    m_load->setToolTip(tr("Wczytaj wybrane ustawienia do okna"));
    auto* close = new QPushButton(tr("Zamknij"), this);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(keptBox, 2);
    boxes->addWidget(diffBox, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_load);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(m_list, &QListWidget::currentRowChanged, this, &HistoryWindow::showDifferences);
    connect(m_load, &QPushButton::clicked, this, [this] {
        const QString path = selectedPath();
        if (!path.isEmpty())
            Q_EMIT loadRequested(path);
        // Runs even when nothing was selected, so the differences are redrawn against the image
        // the callback gives after the request.
        showDifferences();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    refresh();
}

QString HistoryWindow::controllerCaption(const QString& controller)
{
    return controller.isEmpty() ? tr("Bez przypisanego sterownika") : tr("Sterownik %1").arg(controller);
}

void HistoryWindow::refresh()
{
    // Taken before clear(), which drops every item; the item with the same path is made current
    // again in the loop below.
    const QString selected = selectedPath();
    m_list->clear();
    const auto entries = m_history.entries();
    // Each controller's images under its own heading, the one used last first; a history of
    // no controller's images alone (an earlier version's) needs no heading.
    QStringList controllers;
    // Controllers are collected in the order the entries come, so the heading order follows the
    // history's entry order; an empty controller name forms a group of its own.
    for (const SettingsHistory::Entry& e : entries) {
        if (!controllers.contains(e.controller))
            controllers << e.controller;
    }
    // Headings appear unless every entry has an empty controller: two or more groups, or one named
    // group, get them.
    const bool headings =
        controllers.size() > 1 || (controllers.size() == 1 && !controllers.first().isEmpty());
    QListWidgetItem* first = nullptr;
    for (const QString& controller : controllers) {
        if (headings) {
            auto* heading = new QListWidgetItem(controllerCaption(controller), m_list);
            // Never selected, and passed over by the arrow keys.
            heading->setFlags(Qt::NoItemFlags);
            heading->setForeground(Layout::Navy);
            QFont bold = m_list->font();
            bold.setBold(true);
            heading->setFont(bold);
        }
        for (const SettingsHistory::Entry& e : entries) {
            if (e.controller != controller)
                continue;
            auto* item = new QListWidgetItem(e.time.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss")) +
                                                 QStringLiteral("   ") + operationCaption(e.operation),
                                             m_list);
            // The file path is stored in the item's user data, which selectedPath reads back;
            // headings carry no path.
            item->setData(Qt::UserRole, e.path);
            item->setToolTip(QDir::toNativeSeparators(e.path));
            if (!first)
                first = item;
            if (e.path == selected)
                m_list->setCurrentItem(item);
        }
    }
    // When the old selection is gone, the first kept image, never a heading, becomes current.
    if (!m_list->currentItem() && first)
        m_list->setCurrentItem(first);
    showDifferences();
}

void HistoryWindow::setLoadAllowed(bool allowed)
{
    m_loadAllowed = allowed;
    // Both conditions are needed: a readable file stays disabled while loading is refused, and an
    // unreadable one stays disabled while loading is allowed.
    m_load->setEnabled(m_loadAllowed && m_selectedReadable);
}

QString HistoryWindow::selectedPath() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void HistoryWindow::showDifferences()
{
    // Reset first, so an empty history or a failed read leaves loading disabled.
    m_selectedReadable = false;
    const QString path = selectedPath();
    if (path.isEmpty()) {
        m_caption->setText(tr("Historia jest pusta."));
        m_differences->clear();
    } else {
        try {
            SettingsImage kept;
            readWholeSettingsFile(path, kept);
            const QStringList lines = diffSettings(kept, m_windowImage());
            m_selectedReadable = true;
            m_caption->setText(lines.isEmpty() ? tr("Takie same jak ustawienia w oknie.")
                                               : tr("Zachowane -> w oknie:"));
            m_differences->setPlainText(lines.join(u'\n'));
        } catch (const std::exception&) {
            // Whatever lies there, the window says so and stays open.
            m_caption->setText(tr("Nie można odczytać tych ustawień."));
            m_differences->setPlainText(QDir::toNativeSeparators(path));
        }
    }
    // Reapplies the stored allowance so that the button follows the new readability.
    setLoadAllowed(m_loadAllowed);
}
