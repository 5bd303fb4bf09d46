/*
 * Finds the chart module and makes a chart from it: folders() names the program's own folder and
 * one derived from it by a build-time relative path, and load() tries each folder in order,
 * returning the first chart whose factory resolves and otherwise joining every failure into one
 * error text.
 */
#include "monitor/livechart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace LiveChartModule {

QStringList folders()
{
    const QString self = QCoreApplication::applicationDirPath();
    return {self, QDir::cleanPath(self + QStringLiteral("/" KELVOR_CHART_MODULE_FROM_BIN))};
}

std::unique_ptr<LiveChart> load(const QStringList& folders, QString* error)
{
    using Make = LiveChart* (*)();
    QStringList reasons;
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(FileName) + QStringLiteral(".so");
        // A missing file adds no reason, so the error says "not found" only when no folder held
        // the module.
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: the chart's code must outlive every chart made.
        QLibrary library(path);
        if (auto make = reinterpret_cast<Make>(library.resolve(MakeFunction)))
            return std::unique_ptr<LiveChart>(make());
        reasons << library.errorString();
    }
    if (error)
        *error = reasons.isEmpty() ? QStringLiteral("%1.so not found in %2")
                                         .arg(QLatin1String(FileName), folders.join(QStringLiteral(", ")))
                                   : reasons.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace LiveChartModule
