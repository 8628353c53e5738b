/*
 * Reads and writes settings by KeyRef. Each read looks up the key's table entry, takes the asking
 * program's default and checks the key's kind, then hands the resolved default to the IniFile
 * read. Writes go straight to the file and do not consult the table.
 */
#include "settings/settings.h"

#include <algorithm>
#include <stdexcept>

namespace zentrik::settings {
namespace {

// Throws for a key missing from the table, a key whose default for this program is NotUsed, or a
// kind outside `kinds`. An empty `kinds` list accepts every kind. The reference points into the
// static table.
const Default& DefaultFor(KeyRef key, Program program, std::initializer_list<Kind> kinds)
{
    const KeyInfo* entry = FindKey(key);
    if (entry == nullptr)
        throw std::invalid_argument("not a settings key: " + std::string(key.Section) + "/"
                                    + std::string(key.Name));
    const Default& value = program == Program::Panel ? entry->Panel : entry->Clock;
    if (value.Source == DefaultSource::NotUsed)
        throw std::invalid_argument("key not read by this program: " + std::string(key.Name));
    if (kinds.size() != 0 && std::find(kinds.begin(), kinds.end(), entry->ValueType) == kinds.end())
        throw std::invalid_argument("key of another kind: " + std::string(key.Name));
    return value;
}

} // namespace

std::string ReadText(const platform::IniFile& file, KeyRef key, Program program,
                     const Environment& env)
{
    // An empty kind list lets Integer, Time and Date keys be read as stored text. The default is
    // rendered by DefaultText: for the clock reading CX on a 1920-pixel screen, it is "1690".
    const Default& value = DefaultFor(key, program, {});
    return file.ReadString(key.Section, key.Name, DefaultText(value, env));
}

int ReadInteger(const platform::IniFile& file, KeyRef key, Program program, const Environment& env)
{
    const Default& value = DefaultFor(key, program, {Kind::Integer});
    return file.ReadInteger(key.Section, key.Name, DefaultNumber(value, env));
}

bool ReadBool(const platform::IniFile& file, KeyRef key, Program program, const Environment& env)
{
    const Default& value = DefaultFor(key, program, {Kind::Boolean});
    // Boolean defaults are stored as 1 or 0, so comparing with zero recovers the bool.
    return file.ReadBool(key.Section, key.Name, DefaultNumber(value, env) != 0);
}

// Keys outside the table are written as given, since no lookup happens here.
void WriteText(platform::IniFile& file, KeyRef key, std::string_view value)
{
    file.WriteString(key.Section, key.Name, value);
}

void WriteInteger(platform::IniFile& file, KeyRef key, int value)
{
    file.WriteInteger(key.Section, key.Name, value);
}

void WriteBool(platform::IniFile& file, KeyRef key, bool value)
{
    file.WriteBool(key.Section, key.Name, value);
}

} // namespace zentrik::settings
