// libFuzzer target: a command's payload as it comes from the broker. The first byte picks the
// command, the rest is the payload. Checks the rules a request must keep: a payload over the
// limit is refused, a refusal says why in one line, a bare payload is taken only as the
// button's or a settings file, a reset runs only when confirmed, a clock
// time is a time of day, and settings to send are what a settings file can hold, which are
// then read and checked as the service checks them; that a result, written and read back,
// is the same; changes to set are read by name and applied through the rules, which either
// take each as asked or refuse with a reason and change nothing; and that the same bytes read as a service's
// progress or result (what a window takes from the broker) give only what such a message may say.
#include "core/errors.h"
#include "mqtt/commandprotocol.h"
#include "settings/settingschanges.h"
#include "settings/settingsimage.h"
#include "settings/settingsreport.h"
#include "settings/settingsvalues.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto command = ControllerCommand(data[0] % std::size(CommandNames));
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    CommandRequest request;
    QString reason;
    const bool accepted = parseCommandRequest(command, payload, &request, &reason);
    check(request.command == command);
    if (!accepted) {
        check(!reason.isEmpty() && !reason.contains(u'\n'));
    } else {
        check(payload.size() <= MaxCommandPayload);
        // Taken whole: no mark before it, and bare only as the button's payload or a file.
        check(!payload.isEmpty() && !payload.startsWith("\xef\xbb\xbf"));
        check(command == ControllerCommand::Send || payload == ButtonPayload ||
              QJsonDocument::fromJson(payload).isObject());
        check(command != ControllerCommand::Reset || request.confirmed);
        if (!request.clockEntry.isEmpty()) {
            const int value = request.clockEntry.toInt();
            check(request.clockEntry.size() == 6 && value > 0 && value / 10000 < 24 &&
                  value / 100 % 100 < 60 && value % 100 < 60);
        }
        if (command == ControllerCommand::Set) {
            QList<SettingChanges::Change> changes;
            QStringList reasons;
            check(SettingChanges::read(request.changes, &changes, &reasons) && !changes.isEmpty());
            SettingsValues values = SettingsValues::defaults();
            const QJsonObject before = SettingChanges::stateOf(values);
            reasons = SettingChanges::apply(values, changes);
            if (!reasons.isEmpty())
                check(SettingChanges::stateOf(values) == before);
            for (const QString& r : reasons)
                check(!r.isEmpty() && !r.contains(u'\n'));
        }
        if (command == ControllerCommand::Send) {
            SettingsImage image;
            try {
                readWholeSettingsText(request.settings, image);
                loadingChanges(image);
            } catch (const KelvorError&) {
            }
        }
    }
    if (request.id.isString())
        check(request.id.toString().size() <= MaxRequestIdChars);

    CommandResult result;
    result.command = command;
    result.id = request.id;
    result.status = accepted ? CommandStatus::Ok : CommandStatus::Refused;
    result.reason = reason;
    result.time = QDateTime(QDate(2026, 3, 29), QTime(3, 0));
    CommandResult back;
    check(CommandResult::fromJson(result.toJson(), &back));
    check(back.command == result.command && back.status == result.status && back.id == result.id &&
          (accepted || back.reason == result.reason));

    CommandProgress progress;
    if (CommandProgress::fromJson(payload, &progress)) {
        check(payload.size() <= CommandProgress::MaxProgressBytes);
        check(progress.total > 0 && progress.total <= CommandProgress::MaxProgressTotal &&
              progress.done >= 0 && progress.done <= progress.total);
        // Written again it may grow (a broken UTF-8 byte becomes three): read back when it fits.
        const QByteArray written = progress.toJson();
        CommandProgress again;
        check(CommandProgress::fromJson(written, &again) ==
              (written.size() <= CommandProgress::MaxProgressBytes));
        if (written.size() <= CommandProgress::MaxProgressBytes)
            check(again.command == progress.command && again.done == progress.done &&
                  again.total == progress.total && again.id == progress.id);
    }
    CommandResult received;
    if (CommandResult::fromJson(payload, &received))
        check(!received.notAllowed || received.status == CommandStatus::Refused);
    return 0;
}
