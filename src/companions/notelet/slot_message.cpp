#include "companions/notelet/slot_message.h"

#include "settings/clock_settings.h"

namespace zentrik::companions {

const settings::AlarmSlotKeys* SlotOfSwitch(std::string_view noteletSwitch)
{
    for (const settings::AlarmSlotKeys& slot : settings::AlarmSlots())
        if (slot.noteletSwitch == noteletSwitch)
            return &slot;
    return nullptr;
}

NoteRequest RequestOfArguments(std::span<const std::string> arguments)
{
    if (arguments.empty() || arguments.size() > 2)
        return {};
    const bool notStarted = arguments.size() == 2;
    if (notStarted && arguments[1] != settings::kNoteletNotStartedSwitch)
        return {};
    const settings::AlarmSlotKeys* slot = SlotOfSwitch(arguments.front());
    if (slot == nullptr)
        return {};
    return {slot, notStarted};
}

const settings::AlarmSlotKeys* SlotOfArguments(std::span<const std::string> arguments)
{
    return RequestOfArguments(arguments).slot;
}

SlotMessage ReadSlotMessage(const settings::AlarmSlotKeys& slot, const platform::IniFile& file,
                            const settings::Environment& env)
{
    using settings::Program;
    SlotMessage result;
    result.slotName = slot.name;
    result.message =
        settings::TrimMessage(settings::ReadText(file, slot.message, Program::Clock, env));
    result.beep = settings::ReadBool(file, slot.beep, Program::Clock, env);
    result.command =
        settings::TrimMessage(settings::ReadText(file, slot.file, Program::Clock, env));
    return result;
}

} // namespace zentrik::companions
