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

const settings::AlarmSlotKeys* SlotOfArguments(std::span<const std::string> arguments)
{
    if (arguments.size() != 1)
        return nullptr;
    return SlotOfSwitch(arguments.front());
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
    return result;
}

} // namespace zentrik::companions
