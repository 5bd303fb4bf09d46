#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The options a --help text lists, each as "-h, --help" or "--port PATH".
inline QStringList listedOptions(const QString& help)
{
    QStringList listed;
    static const QRegularExpression optionLine(QStringLiteral("^  (-\\S.*?)(  |$)"));
    for (const QString& line : help.split(u'\n')) {
        const QRegularExpressionMatch match = optionLine.match(line);
        if (match.hasMatch())
            listed << match.captured(1);
    }
    return listed;
}
