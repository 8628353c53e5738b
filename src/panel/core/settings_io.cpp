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
    auto text = [&](KeyRef key) { return settings::ReadText(file, key, Program::Panel, env); };
    auto number = [&](KeyRef key) { return settings::ReadInteger(file, key, Program::Panel, env); };
    auto flag = [&](KeyRef key) { return settings::ReadBool(file, key, Program::Panel, env); };

    PanelValues v;
    v.opacity = number(K::Main::Opacity);
    v.checkWin = flag(K::Contrl::CheckWin);
    v.edelay = number(K::Contrl::Edelay);
    v.sobj = text(K::Contrl::Sobj);
    v.set1 = text(K::Contrl::Set1);
    v.set2 = text(K::Contrl::Set2);
    v.hsend1 = text(K::Contrl::HSend1);
    v.hsend2 = text(K::Contrl::HSend2);
    v.hsend3 = text(K::Contrl::HSend3);
    v.bpClk = flag(K::Contrl::BpClk);
    v.showDate = flag(K::Main::Date);
    v.showSec = flag(K::Main::Sec);
    v.qqq = flag(K::Main::QQQ);
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
        const settings::AlarmSlotKeys& slot = settings::AlarmSlots()[i];
        RowValues& row = v.rows[i];
        row.armed = flag(slot.Armed);
        row.beep = flag(slot.Beep);
        const std::optional<TimeOfDay> time = ParseTimeOfDay(text(slot.Time), formats);
        row.time = time ? *time : ParseTimeOfDay(slot.PanelTime, formats).value_or(TimeOfDay{});
        row.date = text(slot.Date);
        row.message = text(slot.Message);
        row.file = text(slot.File);
    }
    v.skinPath = text(K::Main::Clk);
    const auto captions = settings::Captions();
    for (std::size_t i = 0; i < v.captions.size() && i < captions.size(); ++i)
        v.captions[i] = text(captions[i].Key);
    v.x = number(K::Position::X);
    v.y = number(K::Position::Y);
    v.w = number(K::Position::W);
    v.h = number(K::Position::H);
    v.transmit = flag(K::Position::Transmit);
    v.addExec = text(K::Position::AddExec);
    return v;
}

void IniKeySink::Write(KeyRef key, const StoredValue& value)
{
    if (const bool* b = std::get_if<bool>(&value))
        settings::WriteBool(file_, key, *b);
    else if (const int* n = std::get_if<int>(&value))
        settings::WriteInteger(file_, key, *n);
    else if (const StoredText* stored = std::get_if<StoredText>(&value))
        file_.WriteStored(key.Section, key.Name, stored->text);
    else
        settings::WriteText(file_, key, std::get<std::string>(value));
}

namespace {

using Known = std::vector<std::pair<KeyRef, StoredValue>>;

void WriteInOrder(KeySink& sink, std::span<const KeyRef> order, const Known& known,
                  const LoadedValues& loaded)
{
    for (const KeyRef& key : order) {
        const StoredValue* value = nullptr;
        for (const auto& [k, v] : known)
            if (k == key)
                value = &v;
        if (value == nullptr)
            throw std::logic_error("the panel has no value for " + std::string(key.Section) + "/"
                                   + std::string(key.Name));
        sink.Write(key, loaded.ForStore(key, *value));
    }
}

// The full store's keys with the values `values` gives them.
Known FullStoreValues(const PanelValues& values, const settings::Environment& env,
                      const platform::LocaleFormats& formats)
{
    Known known{
        {K::Main::Opacity, values.opacity},
        {K::Contrl::CheckWin, values.checkWin},
        {K::Contrl::Edelay, values.edelay},
        {K::Contrl::Sobj, values.sobj},
        {K::Contrl::Set1, values.set1},
        {K::Contrl::Set2, values.set2},
        {K::Contrl::HSend1, values.hsend1},
        {K::Contrl::HSend2, values.hsend2},
        {K::Contrl::HSend3, values.hsend3},
        {K::Contrl::BpClk, values.bpClk},
        {K::Main::Date, values.showDate},
        {K::Main::Sec, values.showSec},
        {K::Main::QQQ, values.qqq},
        {K::Main::Clk,
         values.skinPath.empty() ? settings::DefaultSkinPath(env.ProgramFolder) : values.skinPath},
        {K::Position::AddExec, values.addExec},
    };
    for (std::size_t i = 0; i < values.rows.size(); ++i) {
        const settings::AlarmSlotKeys& slot = settings::AlarmSlots()[i];
        const RowValues& row = values.rows[i];
        known.emplace_back(slot.Armed, row.armed);
        known.emplace_back(slot.Beep, row.beep);
        known.emplace_back(slot.Time, FormatTimeOfDay(row.time, formats));
        known.emplace_back(slot.Date, row.date);
        known.emplace_back(slot.Message, row.message);
        known.emplace_back(slot.File, row.file);
    }
    return known;
}

} // namespace

LoadedValues::LoadedValues(const platform::IniFile& file, const PanelValues& shown,
                           const settings::Environment& env, const platform::LocaleFormats& formats)
{
    for (auto& [key, value] : FullStoreValues(shown, env, formats))
        if (std::optional<std::string> stored = file.ReadStored(key.Section, key.Name))
            entries_.push_back({key, std::move(*stored), std::move(value)});
}

StoredValue LoadedValues::ForStore(KeyRef key, StoredValue value) const
{
    for (const Entry& entry : entries_)
        if (entry.key == key && entry.shown == value)
            return StoredText{entry.stored};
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
    const Known known{
        {K::Position::X, values.x},
        {K::Position::Y, values.y},
        {K::Position::W, values.w},
        {K::Position::H, values.h},
        {K::Main::Date, values.showDate},
        {K::Main::Sec, values.showSec},
        {K::Main::QQQ, values.showDateEnabled},
        {K::Main::Opacity, values.opacity},
    };
    WriteInOrder(sink, settings::PanelExitStoreOrder(), known, loaded);
}

} // namespace zentrik::panel
