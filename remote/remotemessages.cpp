#include "remote/remotemessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace RemoteMessages {

Availability availability(const QByteArray& payload)
{
    if (payload == "online")
        return Availability::Online;
    if (payload == "offline")
        return Availability::Offline;
    return Availability::Unknown;
}

std::optional<QString> frameText(const QByteArray& stateJson)
{
    if (stateJson.size() > MaxStateBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stateJson, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue lines = document.object().value(QLatin1String(FrameKey));
    if (!lines.isArray() || lines.toArray().size() != FrameLineCount)
        return std::nullopt;
    QString text;
    const QJsonArray array = lines.toArray();
    for (const QJsonValue value : array) {
        if (!value.isString())
            return std::nullopt;
        const QString line = value.toString();
        // A line break inside a line would move every later line of the frame; anything
        // else the service saw in a line of a valid frame is taken as it was.
        if (line.contains(QStringLiteral("\r\n")))
            return std::nullopt;
        text += line + QStringLiteral("\r\n");
        if (text.size() > MaxFrameChars)
            return std::nullopt;
    }
    return text;
}

} // namespace RemoteMessages
