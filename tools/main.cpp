// kelvor-settings: shows, compares and checks settings files without a window.
#include "core/commandline.h"
#include "core/errors.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>
#include <cstdio>

namespace {

constexpr int Failed = 2;

ProgramCommandLine settingsToolCommandLine()
{
    ProgramCommandLine program{
        QStringLiteral("kelvor-settings"),
        {QStringLiteral("show [--all] [--json] FILE"), QStringLiteral("diff FILE_A FILE_B"),
         QStringLiteral("check FILE")},
        QStringLiteral("Shows, compares and checks KELVOR II settings files as the configurator reads them."),
    };
    program.details =
        QStringLiteral("Commands:\n"
                       "  show   every setting by its section and label as the configurator shows it\n"
                       "  diff   only the settings and timer rows that differ (exit 0 equal, 1 differ)\n"
                       "  check  values the configurator would not accept (exit 0 none, 1 found)\n");
    program.epilogue = QStringLiteral("Exit status 2 on an error.\n");
    program.takesArguments = true;
    program.options = {
        {{QStringLiteral("all")}, {}, QStringLiteral("with show: the timer rows left empty too")},
        {{QStringLiteral("json")}, {}, QStringLiteral("with show: JSON, for scripts")},
    };
    return program;
}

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

int run(const CommandLine& commandLine)
{
    QStringList args = commandLine.positionalArguments();
    if (args.isEmpty())
        return fail(QStringLiteral("no command; try --help"));
    const QString command = args.takeFirst();
    const bool all = commandLine.isSet(QStringLiteral("all"));
    const bool json = commandLine.isSet(QStringLiteral("json"));
    if (command != u"show" && (all || json))
        return fail(QStringLiteral("--all and --json go with show only"));
    if (command == u"show") {
        if (args.size() != 1)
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
    CommandLine commandLine(settingsToolCommandLine());
    if (const auto exitCode = commandLine.start(argc, argv))
        return *exitCode;
    QCoreApplication app(argc, argv);
    try {
        return run(commandLine);
    } catch (const KelvorError& e) {
        return fail(e.text());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
