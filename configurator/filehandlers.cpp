#include "configurator/filehandlers.h"
#include "configurator/controlnames.h"

#include "configurator/editoradapter.h"
#include "controls/gauge.h"
#include "controls/messages.h"
#include "core/errors.h"
#include "settings/defaults.h"
#include "settings/settingscodec.h"
#include "settings/settingsfile.h"
#include "settings/settingsimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <algorithm>

namespace {

QString kvrFilter()
{
    return QCoreApplication::translate("FileHandlers", "Pliki ustawień Kelvor2 (*.kvr)");
}

QString allFilter()
{
    return QCoreApplication::translate("FileHandlers", "All files (*.*)");
}

QString runDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& folder,
                  const QStringList& filters, QString& lastName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // A typed name that does not exist is handed on; opening it reports the error.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // Only the save dialog adds the extension to a bare name.
    if (mode == QFileDialog::AcceptSave)
        dialog.setDefaultSuffix(QStringLiteral("kvr"));
    dialog.setDirectory(folder);
    dialog.selectFile(lastName);
    // Neither dialog asks before replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString path = dialog.selectedFiles().constFirst();
    lastName = FileHandlers::fileNameOf(path);
    return path;
}

} // namespace

QString QtFileDialogs::saveFileName(const QString& folder)
{
    return runDialog(m_parent, QFileDialog::AcceptSave, folder, {kvrFilter()}, m_saveName);
}

QString QtFileDialogs::openFileName(const QString& folder)
{
    return runDialog(m_parent, QFileDialog::AcceptOpen, folder, {kvrFilter(), allFilter()}, m_openName);
}

FileHandlers::FileHandlers(WindowEditor& editor, SettingsImage& image, QObject* parent)
    : QObject(parent), m_editor(editor), m_image(image),
      m_loadGauge(editor.control<Gauge>(controlName(Control::LoadGauge))),
      m_saveGauge(editor.control<Gauge>(controlName(Control::SaveGauge))),
      m_fileLabel(editor.control<QLabel>(controlName(Control::FileLabel)))
{
}

FileHandlers::~FileHandlers() = default;

void FileHandlers::setDialogs(std::unique_ptr<FileDialogs> dialogs)
{
    m_dialogs = std::move(dialogs);
}

QString FileHandlers::fileNameOf(const QString& path)
{
    const qsizetype slash = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

void FileHandlers::setStartInDocuments(bool documents)
{
    m_startInDocuments = documents;
}

QString FileHandlers::takeCurrentFolder()
{
    // The first dialog starts in the current folder, or for a start from the menu (whose
    // current folder is the program's own) in the documents folder where there is one;
    // later ones where the last file was picked.
    if (m_folder.isEmpty()) {
        const QString documents = m_startInDocuments
                                      ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                      : QString();
        m_folder = !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::currentPath();
    }
    // The label's hint names the folder the dialog starts in, whatever the user then picks.
    QString folder = QDir::toNativeSeparators(m_folder);
    m_fileLabel->setToolTip(folder);
    return folder;
}

void FileHandlers::saveSettingsFile()
{
    Messages::guarded([this] { save(); });
}

void FileHandlers::loadSettingsFile()
{
    Messages::guarded([this] { load(); });
}

void FileHandlers::loadSettingsFile(const QString& path)
{
    Messages::guarded([this, &path] { loadFrom(path); });
}

void FileHandlers::loadDefaults()
{
    Messages::guarded([this] {
        fillDefaultImage(m_image);
        DecodeSettings(m_image, m_editor);
    });
}

void FileHandlers::save()
{
    const QString path = m_dialogs->saveFileName(takeCurrentFolder());
    if (path.isEmpty())
        return;
    m_folder = QFileInfo(path).absolutePath();
    m_saveGauge->setProgress(0);
    m_saveGauge->show();
    m_fileLabel->setText(fileNameOf(path));
    EncodeSettings(m_image, m_editor, 1);
    writeSettingsFile(path, m_image, [this](int percent) { m_saveGauge->setProgress(percent); });
    m_saveGauge->hide();
    Q_EMIT windowSameAsFile();
}

void FileHandlers::load()
{
    const QString path = m_dialogs->openFileName(takeCurrentFolder());
    if (path.isEmpty())
        return;
    m_folder = QFileInfo(path).absolutePath();
    loadFrom(path);
}

void FileHandlers::loadFrom(const QString& path)
{
    m_loadGauge->setProgress(0);
    m_loadGauge->show();
    const QString previousName = m_fileLabel->text();
    m_fileLabel->setText(fileNameOf(path));
    const QStringList lines =
        readSettingsLines(path, [this](int percent) { m_loadGauge->setProgress(percent); });
    // A file without a single setting would decode the window's old image under the
    // file's name, and the user might then send it believing it is the file's.
    if (std::all_of(lines.cbegin(), lines.cend(), [](const QString& l) { return l.trimmed().isEmpty(); })) {
        m_fileLabel->setText(previousName);
        m_loadGauge->hide();
        throw KelvorError(tr("Plik %1 nie zawiera żadnych ustawień. Ustawienia w oknie nie zostały "
                             "zmienione.")
                              .arg(fileNameOf(path)));
    }
    for (int i = 0; i < lines.size(); ++i)
        m_image.setSlot(i + 1, lines.at(i));
    // The window now shows the file, not a controller dump: a read still waiting for one is over.
    Q_EMIT settingsFileLoaded();
    DecodeSettings(m_image, m_editor);
    m_loadGauge->hide();
    Q_EMIT windowSameAsFile();
}
