/*
 * Encodes the window's editor into a settings image whenever a snapshot is needed, and writes
 * images to the history stamped with the clock's current time. The constructor remembers the
 * window's first image; rememberWindow replaces it, and keepAtClose compares against it slot by
 * slot before writing.
 */
#include "configurator/historyrecorder.h"

#include "controls/messages.h"
#include "core/errors.h"
#include "settings/settingscodec.h"

#include <QTimer>
#include <cstdio>

HistoryRecorder::HistoryRecorder(const SettingsEditor& editor, QObject* parent)
    : QObject(parent), m_editor(editor), m_remembered(windowImage())
{
}

SettingsImage HistoryRecorder::windowImage() const
{
    SettingsImage image;
    EncodeSettings(image, m_editor, 1);
    return image;
}

bool HistoryRecorder::write(const SettingsImage& image, SettingsHistory::Operation operation,
                            const QString& port)
{
    try {
        m_history.keep(image, operation, m_clock->now(), port);
        return true;
    } catch (const std::exception& e) {
        if (m_reported)
            return false;
        m_reported = true;
        const QString text = tr("Nie udało się zapisać ustawień w historii (%1): %2")
                                 .arg(m_history.folder(), QString::fromUtf8(e.what()));
        if (operation == SettingsHistory::Operation::AtClose) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
            return false;
        }
        // After the upload or download has ended: the box must not hold up the line.
        QTimer::singleShot(0, this, [text] { Messages::showError(text); });
        return false;
    }
}

void HistoryRecorder::keep(const SettingsImage& image, SettingsHistory::Operation operation,
                           const QString& port)
{
    write(image, operation, port);
}

void HistoryRecorder::rememberWindow()
{
    m_remembered = windowImage();
}

void HistoryRecorder::keepAtClose()
{
    const SettingsImage now = windowImage();
    // Slot 0 is not compared. The first differing slot from 1 upward causes a single write, and
    // the remembered image is updated only if that write succeeded.
    for (int i = 1; i < SettingsImage::SlotCount; ++i) {
        if (now.slot(i) != m_remembered.slot(i)) {
            // The window's own settings, which no controller holds.
            if (write(now, SettingsHistory::Operation::AtClose, {}))
                m_remembered = now;
            return;
        }
    }
}
