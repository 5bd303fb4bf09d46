#include "configurator/historyrecorder.h"

#include "controls/messages.h"
#include "core/errors.h"

#include <QTimer>

HistoryRecorder::HistoryRecorder(QObject* parent) : QObject(parent) {}

void HistoryRecorder::keep(const SettingsImage& image, SettingsHistory::Operation operation)
{
    try {
        m_history.keep(image, operation, QDateTime::currentDateTime());
    } catch (const KelvorError& e) {
        if (m_reported)
            return;
        m_reported = true;
        const QString text = QStringLiteral("Nie udało się zapisać ustawień w historii (%1): %2")
                                 .arg(m_history.folder(), e.text());
        // After the upload or download has ended: the box must not hold up the line.
        QTimer::singleShot(0, this, [text] { Messages::showError(text); });
    }
}
