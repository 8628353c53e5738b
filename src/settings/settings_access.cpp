#include "settings/settings.h"

#include <algorithm>
#include <stdexcept>

namespace zentrik::settings {
namespace {

const Default& DefaultFor(KeyRef key, Program program, std::initializer_list<Kind> kinds)
{
    const KeyInfo* entry = FindKey(key);
    if (entry == nullptr)
        throw std::invalid_argument("not a settings key: " + std::string(key.section) + "/"
                                    + std::string(key.name));
    const Default& value = program == Program::Panel ? entry->panel : entry->clock;
    if (value.source == DefaultSource::NotUsed)
        throw std::invalid_argument("key not read by this program: " + std::string(key.name));
    if (kinds.size() != 0 && std::find(kinds.begin(), kinds.end(), entry->kind) == kinds.end())
        throw std::invalid_argument("key of another kind: " + std::string(key.name));
    return value;
}

} // namespace

std::string ReadText(const platform::IniFile& file, KeyRef key, Program program,
                     const Environment& env)
{
    const Default& value = DefaultFor(key, program, {});
    return file.ReadString(key.section, key.name, DefaultText(value, env));
}

int ReadInteger(const platform::IniFile& file, KeyRef key, Program program, const Environment& env)
{
    const Default& value = DefaultFor(key, program, {Kind::Integer});
    return file.ReadInteger(key.section, key.name, DefaultNumber(value, env));
}

bool ReadBool(const platform::IniFile& file, KeyRef key, Program program, const Environment& env)
{
    const Default& value = DefaultFor(key, program, {Kind::Boolean});
    return file.ReadBool(key.section, key.name, DefaultNumber(value, env) != 0);
}

void WriteText(platform::IniFile& file, KeyRef key, std::string_view value)
{
    file.WriteString(key.section, key.name, value);
}

void WriteInteger(platform::IniFile& file, KeyRef key, int value)
{
    file.WriteInteger(key.section, key.name, value);
}

void WriteBool(platform::IniFile& file, KeyRef key, bool value)
{
    file.WriteBool(key.section, key.name, value);
}

} // namespace zentrik::settings
