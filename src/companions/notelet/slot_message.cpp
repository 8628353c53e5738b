/*
 * Turns Notelet's arguments into a NoteRequest and reads the chosen slot's texts from the settings
 * file. RequestOfArguments accepts exactly three shapes: a switch alone; a switch and the
 * not-started switch; or a switch, the missed switch and a time that IsStoredTimeShape accepts.
 * Anything else gives an empty request whose Slot is null. ReadSlotMessage reads the message, beep
 * flag and command with the clock's readers.
 */
#include "companions/notelet/slot_message.h"

#include "settings/clock_settings.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace zentrik::companions {

const settings::AlarmSlotKeys* SlotOfSwitch(std::string_view noteletSwitch)
{
    // The whole argument must equal a slot's switch, so "-ab" or "-A" match no slot.
    for (const settings::AlarmSlotKeys& slot : settings::AlarmSlots())
        if (slot.NoteletSwitch == noteletSwitch)
            return &slot;
    return nullptr;
}

NoteRequest RequestOfArguments(std::span<const std::string> arguments)
{
    // No accepted shape has more than three arguments.
    if (arguments.empty() || arguments.size() > 3)
        return {};
    NoteRequest request;
    request.Slot = SlotOfSwitch(arguments.front());
    if (request.Slot == nullptr)
        return {};
    if (arguments.size() == 1)
        return request;
    if (arguments[1] == settings::kNoteletNotStartedSwitch && arguments.size() == 2) {
        request.CommandNotStarted = true;
        return request;
    }
    if (arguments[1] == settings::kNoteletMissedSwitch && arguments.size() == 3
        && IsStoredTimeShape(arguments[2])) {
        request.MissedAt = arguments[2];
        return request;
    }
    // For example, "-a" followed by the missed switch without a time lands here, so the slot
    // already found is dropped.
    return {};
}

bool IsStoredTimeShape(std::string_view text)
{
    // A locale's separator is a character or two (":", ".", "h", "時", "시 "); a few more are
    // allowed, and no more, so the note's line stays one short line.
    constexpr qsizetype kMaxSeparator = 4;
    // Two digits on each side give 4 bytes, and each UTF-16 unit of the separator takes at most 4
    // UTF-8 bytes: 4 + 16 = 20.
    constexpr std::size_t kMaxBytes = 4 + 4 * kMaxSeparator;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The shortest shape, such as "07:00", is 5 bytes, so the separator has at least one byte.
    if (text.size() < 5 || text.size() > kMaxBytes)
        return false;
    const std::string_view hour = text.substr(0, 2);
    const std::string_view minute = text.substr(text.size() - 2);
    if (!digit(hour[0]) || !digit(hour[1]) || !digit(minute[0]) || !digit(minute[1]))
        return false;
    // Rejects an hour above 23 and a minute of 60 or more: "24:00" fails on the hour, "07:60" on
    // the minute.
    if ((hour[0] - '0') * 10 + (hour[1] - '0') > 23 || minute[0] > '5')
        return false;
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const std::string_view bytes = text.substr(2, text.size() - 4);
    const QString separator = decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    // A decoding error rejects separator bytes that are not valid UTF-8. size() counts UTF-16
    // units, so a character outside the Basic Multilingual Plane counts twice.
    if (decode.hasError() || separator.size() > kMaxSeparator)
        return false;
    // Printable and no digit: nothing that could pass for more of the time, no control or
    // direction mark that would change how the line reads.
    for (QChar c : separator)
        if (!c.isPrint() || c.isDigit())
            return false;
    return true;
}

const settings::AlarmSlotKeys* SlotOfArguments(std::span<const std::string> arguments)
{
    return RequestOfArguments(arguments).Slot;
}

SlotMessage ReadSlotMessage(const settings::AlarmSlotKeys& slot, const platform::IniFile& file,
                            const settings::Environment& env)
{
    using settings::Program;
    SlotMessage result;
    result.SlotName = slot.Name;
    // The message and the command are trimmed by the same rule.
    result.Message =
        settings::TrimMessage(settings::ReadText(file, slot.Message, Program::Clock, env));
    result.Beep = settings::ReadBool(file, slot.Beep, Program::Clock, env);
    result.Command =
        settings::TrimMessage(settings::ReadText(file, slot.File, Program::Clock, env));
    return result;
}

} // namespace zentrik::companions
