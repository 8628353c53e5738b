/*
 * Reads the panel's settings into plain values at start-up and writes them back in the full store
 * and the exit store. ReadPanelSettings pulls each key through the settings readers for the panel
 * program. Each store builds a list of key and value pairs, and WriteInOrder walks the table's key
 * order, passing each value through LoadedValues::ForStore before the sink writes it. LoadedValues
 * is built from the file as loaded and the values the controls then showed, so an unchanged
 * control writes back the file's own text. IniKeySink turns each kind of value into the matching
 * write call.
 */
#include "panel/core/settings_io.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace zentrik::panel {

namespace K = settings::Keys;
using settings::KeyRef;
using settings::Program;

PanelValues ReadPanelSettings(const platform::IniFile& file, const settings::Environment& env,
                              const platform::LocaleFormats& formats)
{
    // All three readers pass Program::Panel and env, so every key is read the way the panel
    // program reads it, with its defaults.
    auto text = [&](KeyRef key) { return settings::ReadText(file, key, Program::Panel, env); };
    auto number = [&](KeyRef key) { return settings::ReadInteger(file, key, Program::Panel, env); };
    auto flag = [&](KeyRef key) { return settings::ReadBool(file, key, Program::Panel, env); };

    PanelValues v;
    v.Opacity = number(K::Main::Opacity);
    v.CheckWin = flag(K::Contrl::CheckWin);
    v.Edelay = number(K::Contrl::Edelay);
    v.Sobj = text(K::Contrl::Sobj);
    v.Set1 = text(K::Contrl::Set1);
    v.Set2 = text(K::Contrl::Set2);
    v.HSend1 = text(K::Contrl::HSend1);
    v.HSend2 = text(K::Contrl::HSend2);
    v.HSend3 = text(K::Contrl::HSend3);
    v.BpClk = flag(K::Contrl::BpClk);
    v.ShowDate = flag(K::Main::Date);
    v.ShowSec = flag(K::Main::Sec);
    v.QQQ = flag(K::Main::QQQ);
    // Row i reads slot i of AlarmSlots(), so row 0 takes the first slot's keys; AlarmSlots() must
    // hold at least as many slots as Rows, and nothing here checks that.
    for (std::size_t i = 0; i < v.Rows.size(); ++i) {
        const settings::AlarmSlotKeys& slot = settings::AlarmSlots()[i];
        RowValues& row = v.Rows[i];
        row.Armed = flag(slot.Armed);
        row.Beep = flag(slot.Beep);
        const std::optional<TimeOfDay> time = ParseTimeOfDay(text(slot.Time), formats);
        // A stored time that does not parse falls back to the slot's PanelTime text, parsed the
        // same way; if that fails too, the row gets a default-constructed TimeOfDay.
        row.Time = time ? *time : ParseTimeOfDay(slot.PanelTime, formats).value_or(TimeOfDay{});
        row.Date = text(slot.Date);
        row.Message = text(slot.Message);
        row.File = text(slot.File);
    }
    v.SkinPath = text(K::Main::Clk);
    const auto captions = settings::Captions();
    // Stops at the shorter of the 19 fixed fields and the table's caption list, so surplus fields
    // stay empty and surplus captions go unread.
    for (std::size_t i = 0; i < v.Captions.size() && i < captions.size(); ++i)
        v.Captions[i] = text(captions[i].Key);
    v.X = number(K::Position::X);
    v.Y = number(K::Position::Y);
    v.W = number(K::Position::W);
    v.H = number(K::Position::H);
    v.Transmit = flag(K::Position::Transmit);
    v.AddExec = text(K::Position::AddExec);
    return v;
}

void IniKeySink::Write(KeyRef key, const StoredValue& value)
{
    // The variant's alternative picks the writer. StoredText goes through WriteStored with its
    // text untouched, so loaded text returns exactly as read, while a plain string goes through
    // WriteText.
    if (const bool* b = std::get_if<bool>(&value))
        settings::WriteBool(file_, key, *b);
    else if (const int* n = std::get_if<int>(&value))
        settings::WriteInteger(file_, key, *n);
    else if (const StoredText* stored = std::get_if<StoredText>(&value))
        file_.WriteStored(key.Section, key.Name, stored->Text);
    else
        settings::WriteText(file_, key, std::get<std::string>(value));
}

namespace {

using Known = std::vector<std::pair<KeyRef, StoredValue>>;

// Finds each ordered key's value by a linear search of `known`; with duplicate keys the last pair
// wins. Known keys missing from `order` are never written.
void WriteInOrder(KeySink& sink, std::span<const KeyRef> order, const Known& known,
                  const LoadedValues& loaded)
{
    for (const KeyRef& key : order) {
        const StoredValue* value = nullptr;
        for (const auto& [k, v] : known)
            if (k == key)
                value = &v;
        // Throws before writing the key that has no value, and keys written earlier stay written.
        if (value == nullptr)
            throw std::logic_error("the panel has no value for " + std::string(key.Section) + "/"
                                   + std::string(key.Name));
        // ForStore swaps in the file's own text when the control still gives the value it showed
        // after the load.
        sink.Write(key, loaded.ForStore(key, *value));
    }
}

// The full store's keys with the values `values` gives them.
Known FullStoreValues(const PanelValues& values, const settings::Environment& env,
                      const platform::LocaleFormats& formats)
{
    // An empty skin path is stored as the default skin built from env.ProgramFolder, not as empty
    // text.
    Known known{
        {K::Main::Opacity, values.Opacity},
        {K::Contrl::CheckWin, values.CheckWin},
        {K::Contrl::Edelay, values.Edelay},
        {K::Contrl::Sobj, values.Sobj},
        {K::Contrl::Set1, values.Set1},
        {K::Contrl::Set2, values.Set2},
        {K::Contrl::HSend1, values.HSend1},
        {K::Contrl::HSend2, values.HSend2},
        {K::Contrl::HSend3, values.HSend3},
        {K::Contrl::BpClk, values.BpClk},
        {K::Main::Date, values.ShowDate},
        {K::Main::Sec, values.ShowSec},
        {K::Main::QQQ, values.QQQ},
        {K::Main::Clk,
         values.SkinPath.empty() ? settings::DefaultSkinPath(env.ProgramFolder) : values.SkinPath},
        {K::Position::AddExec, values.AddExec},
    };
    for (std::size_t i = 0; i < values.Rows.size(); ++i) {
        const settings::AlarmSlotKeys& slot = settings::AlarmSlots()[i];
        const RowValues& row = values.Rows[i];
        known.emplace_back(slot.Armed, row.Armed);
        known.emplace_back(slot.Beep, row.Beep);
        // Times become text here, so they compare in the same form as the entries LoadedValues
        // recorded from this same function.
        known.emplace_back(slot.Time, FormatTimeOfDay(row.Time, formats));
        known.emplace_back(slot.Date, row.Date);
        known.emplace_back(slot.Message, row.Message);
        known.emplace_back(slot.File, row.File);
    }
    return known;
}

} // namespace

LoadedValues::LoadedValues(const platform::IniFile& file, const PanelValues& shown,
                           const settings::Environment& env, const platform::LocaleFormats& formats)
{
    // Only keys the file held get an entry, which pairs the file's text with the value the full
    // store would write for the shown values; a key missing from the file has no entry, so its
    // control's value is written.
    for (auto& [key, value] : FullStoreValues(shown, env, formats))
        if (std::optional<std::string> stored = file.ReadStored(key.Section, key.Name))
            entries_.push_back({key, std::move(*stored), std::move(value)});
}

StoredValue LoadedValues::ForStore(KeyRef key, StoredValue value) const
{
    // Key and value must both match. For example, if the load showed a time as "07:30" and the
    // store still gives "07:30", the file's original text is returned; any other value is written
    // as given.
    for (const Entry& entry : entries_)
        if (entry.Key == key && entry.Shown == value)
            return StoredText{entry.Stored};
    return value;
}

void WriteFullStore(KeySink& sink, const PanelValues& values, const settings::Environment& env,
                    const platform::LocaleFormats& formats, const LoadedValues& loaded)
{
    WriteInOrder(sink, settings::PanelFullStoreOrder(), FullStoreValues(values, env, formats),
                 loaded);
}

void WriteExitStore(KeySink& sink, const ExitValues& values, const LoadedValues& loaded)
{
    // QQQ is written from ShowDateEnabled. X, Y, W and H have no loaded entries, because
    // FullStoreValues never lists them, so they are always written from these values.
    const Known known{
        {K::Position::X, values.X},
        {K::Position::Y, values.Y},
        {K::Position::W, values.W},
        {K::Position::H, values.H},
        {K::Main::Date, values.ShowDate},
        {K::Main::Sec, values.ShowSec},
        {K::Main::QQQ, values.ShowDateEnabled},
        {K::Main::Opacity, values.Opacity},
    };
    // The exit store's order decides which of these keys are written and in what sequence.
    WriteInOrder(sink, settings::PanelExitStoreOrder(), known, loaded);
}

} // namespace zentrik::panel
