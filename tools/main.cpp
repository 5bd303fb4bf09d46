// kelvor-settings: shows, compares and checks settings files without a window.
#include "core/errors.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>
#include <cstdio>

namespace {

constexpr int Failed = 2;

const char* const Usage = "Usage: kelvor-settings show [--all] [--json] FILE\n"
                          "       kelvor-settings diff FILE_A FILE_B\n"
                          "       kelvor-settings check FILE\n"
                          "\n"
                          "show   every setting by its section and label as the configurator shows it;\n"
                          "       timer rows left empty are left out unless --all; --json for scripts\n"
                          "diff   only the settings and timer rows that differ (exit 0 equal, 1 differ)\n"
                          "check  values the configurator would not accept (exit 0 none, 1 found)\n"
                          "Exit status 2 on an error.\n";

void print(const QStringList& lines)
{
    for (const QString& l : lines)
        std::fputs((l + u'\n').toUtf8().constData(), stdout);
}

int fail(const QString& message)
{
    std::fputs(("kelvor-settings: " + message + u'\n').toUtf8().constData(), stderr);
    return Failed;
}

SettingsImage read(const QString& path)
{
    SettingsImage image;
    readWholeSettingsFile(path, image);
    return image;
}

int run(QStringList args)
{
    if (args.isEmpty())
        return fail(QStringLiteral("no command; try --help"));
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == u"show") {
        const bool all = args.removeAll(QStringLiteral("--all")) > 0;
        const bool json = args.removeAll(QStringLiteral("--json")) > 0;
        if (args.size() != 1 || args.first().startsWith(u"--"))
            return fail(QStringLiteral("show takes one settings file"));
        const SettingsView view = describeSettings(read(args.first()));
        if (json)
            std::fputs(QJsonDocument(view.json(all)).toJson(QJsonDocument::Indented).constData(), stdout);
        else
            print(view.lines(all));
        return 0;
    }
    if (command == u"diff") {
        if (args.size() != 2)
            return fail(QStringLiteral("diff takes two settings files"));
        const SettingsImage a = read(args.at(0));
        const SettingsImage b = read(args.at(1));
        const QStringList lines = diffSettings(a, b);
        print(lines);
        return lines.isEmpty() ? 0 : 1;
    }
    if (command == u"check") {
        if (args.size() != 1)
            return fail(QStringLiteral("check takes one settings file"));
        const QStringList lines = checkSettings(read(args.first()));
        print(lines);
        return lines.isEmpty() ? 0 : 1;
    }
    return fail(QStringLiteral("unknown command '%1'; try --help").arg(command));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    try {
        return run(args);
    } catch (const KelvorError& e) {
        return fail(e.text());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
