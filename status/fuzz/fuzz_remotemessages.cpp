// Feeds a service's state and availability messages, an availability topic and a holder's
// command line to the readers the windows use. The first byte picks the reader.
#include "link/portdiagnosis.h"
#include "mqtt/mqttaddress.h"
#include "mqtt/topics.h"
#include "remote/remotemessages.h"
#include "status/statusframe.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: {
        const std::optional<QString> text = RemoteMessages::frameText(input);
        if (!text)
            break;
        // Exactly one frame's lines, each ended by CR LF, never more than the parser keeps.
        const QStringList lines = text->split(QStringLiteral("\r\n"));
        if (lines.size() != RemoteMessages::FrameLineCount + 1 || !lines.last().isEmpty() ||
            text->size() > RemoteMessages::MaxFrameChars)
            std::abort();
        StatusFrameParser parser;
        const StatusFrameParser::Judged judged = parser.feed(*text);
        if (judged.valid + judged.dropped < 1 || (judged.valid == 1 && !parser.buffer().text().isEmpty()))
            std::abort();
        break;
    }
    case 1:
        RemoteMessages::availability(input);
        break;
    case 2: {
        const QString name = Topics::nameOfAvailability(QString::fromUtf8(input), QStringLiteral("kelvor"));
        if (!name.isEmpty() && !isValidControllerName(name))
            std::abort();
        if (const std::optional<MqttAddress> address = MqttAddress::parse(QString::fromUtf8(input))) {
            if (!isValidControllerName(address->name) || address->port <= 0 || address->port > 65535)
                std::abort();
        }
        break;
    }
    case 3: {
        QStringList arguments;
        for (const QByteArray& argument : input.split('\0'))
            arguments << QString::fromLocal8Bit(argument);
        PortDiagnosis::serviceAddress(arguments);
        break;
    }
    }
    return 0;
}
