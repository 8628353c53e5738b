// The panel's side of the settings file as values, without widgets: what the start-up load
// reads (every key the panel reads, with the panel's defaults from the settings table) and what
// the full store and the exit store write, in the table's order. The form moves these values to
// and from its controls.
#pragma once

#include "panel/core/time_format.h"
#include "platform/profile/profile.h"
#include "settings/settings.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zentrik::panel {

// One alarm row's values; rows are numbered top down, row 1 edits slot Vddd.
struct RowValues {
    bool Armed = true;   // CheckVddd ..
    bool Beep = true;    // CheckBoxAdd4 ..
    TimeOfDay Time{};    // TimeP1 ..
    std::string Date;    // the date string as stored, or empty
    std::string Message; // Es1 ..
    std::string File;    // Eo1 ..
};

struct PanelValues {
    int Opacity = settings::PanelDefaults::Opacity;
    bool CheckWin = settings::PanelDefaults::CheckWin;
    int Edelay = settings::PanelDefaults::Edelay;
    std::string Sobj, Set1, Set2;
    std::string HSend1, HSend2, HSend3;
    bool BpClk = settings::PanelDefaults::BpClk;
    std::array<RowValues, 4> Rows{};
    bool ShowDate = settings::PanelDefaults::Date;
    bool ShowSec = settings::PanelDefaults::Sec;
    bool QQQ = settings::PanelDefaults::QQQ; // ShowDate enabled
    std::string SkinPath;                    // EStrtMuv
    std::array<std::string, 19> Captions{};  // in the order of settings::Captions()
    int X = settings::PanelDefaults::X;
    int Y = settings::PanelDefaults::Y;
    int W = settings::PanelDefaults::W;
    int H = settings::PanelDefaults::H;
    bool Transmit = settings::PanelDefaults::Transmit;
    std::string AddExec;
};

// Reads every key the panel's start-up load reads. A time that does not parse gives the row's
// default time.
PanelValues ReadPanelSettings(const platform::IniFile& file, const settings::Environment& env,
                              const platform::LocaleFormats& formats);

// A key's text as the settings file held it (quotes and all, never cut), written back as it
// stood.
struct StoredText {
    std::string Text;
    friend bool operator==(const StoredText&, const StoredText&) = default;
};

// A value as the store hands it to the file.
using StoredValue = std::variant<bool, int, std::string, StoredText>;

// The full store's keys as the start-up load found them: each key's text as the file held it,
// and the value the panel showed for it once loaded. A key whose control still shows that value
// at a store is written back as the file held it, so a value the panel cannot show (longer than
// a read gives, a date or time that does not parse, text after a NUL) outlives a store made for
// something else; a control the user changed writes its own value. A key the file did not hold
// is written from its control.
class LoadedValues {
public:
    // Nothing loaded: every key is written from its control.
    LoadedValues() = default;
    // `file` as the load found it; `shown` is what the controls show for it, in the form the
    // full store takes its values (dates as the pickers will show them, "" for none).
    LoadedValues(const platform::IniFile& file, const PanelValues& shown,
                 const settings::Environment& env, const platform::LocaleFormats& formats);

    // What a store writes for `key` when its control gives `value`.
    StoredValue ForStore(settings::KeyRef key, StoredValue value) const;

private:
    struct Entry {
        settings::KeyRef Key;
        std::string Stored;
        StoredValue Shown;
    };
    std::vector<Entry> entries_;
};

// Where a store writes, one key at a time; throws platform::ProfileWriteError on failure.
class KeySink {
public:
    virtual ~KeySink() = default;
    virtual void Write(settings::KeyRef key, const StoredValue& value) = 0;
};

// Writes to the settings file through the profile engine.
class IniKeySink final : public KeySink {
public:
    explicit IniKeySink(platform::IniFile& file) : file_(file) {}
    void Write(settings::KeyRef key, const StoredValue& value) override;

private:
    platform::IniFile& file_;
};

// The full store: every key of the table's full-store list, in its order. Dates come as the
// rows' date texts (empty for no date), times as "hh:mm", an empty skin path as the default
// skin; a key whose control shows what it showed after the load keeps the file's text (`loaded`).
// Stops at the first key that cannot be written (the exception propagates); keys written
// before it stay written.
void WriteFullStore(KeySink& sink, const PanelValues& values, const settings::Environment& env,
                    const platform::LocaleFormats& formats, const LoadedValues& loaded = {});

struct ExitValues {
    int X = 0, Y = 0, W = 0, H = 0;
    bool ShowDate = false;
    bool ShowSec = true;
    bool ShowDateEnabled = true;
    int Opacity = 120;
};

// The exit store: the table's exit-store list in its order; keys of the full store keep the
// file's text like there. Stops like the full store.
void WriteExitStore(KeySink& sink, const ExitValues& values, const LoadedValues& loaded = {});

} // namespace zentrik::panel
