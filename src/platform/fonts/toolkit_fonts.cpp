#include "platform/fonts/fonts.h"

#include <QFontDatabase>
#include <QString>

#include <atomic>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace zentrik::platform {
namespace {

// A scope ran since the last LoadToolkitFonts: Qt's font database may hold no fonts.
std::atomic<bool> deferred{false};

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The file of the installed font that stands for the desktop's default face: any real font
// will do for making Qt read its list anew.
QString SomeInstalledFontFile()
{
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (!pattern)
        return {};
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        return {};
    return QString::fromLocal8Bit(reinterpret_cast<const char*>(file));
}

} // namespace

WithoutToolkitFonts::WithoutToolkitFonts()
{
    // An empty configuration as fontconfig's current one: Qt lists its fonts from the current
    // configuration. The installed one is kept, with its fonts loaded, for the end of the scope.
    if (FcInit() != FcTrue)
        return;
    FcConfig* installed = FcConfigReference(nullptr);
    FcConfig* empty = FcConfigCreate();
    if (installed == nullptr || empty == nullptr || FcConfigSetCurrent(empty) != FcTrue) {
        if (empty != nullptr)
            FcConfigDestroy(empty);
        if (installed != nullptr)
            FcConfigDestroy(installed);
        return;
    }
    FcConfigDestroy(empty); // the current configuration holds it now
    installed_ = installed;
    deferred = true;
}

WithoutToolkitFonts::~WithoutToolkitFonts()
{
    if (installed_ == nullptr)
        return;
    auto* installed = static_cast<FcConfig*>(installed_);
    FcConfigSetCurrent(installed);
    FcConfigDestroy(installed); // the current configuration holds it again
}

void LoadToolkitFonts()
{
    if (!deferred.exchange(false))
        return;
    // Qt reads its list of fonts anew after its application fonts changed: one added and
    // taken away again empties the list, and the next text fills it from the installed fonts.
    const QString file = SomeInstalledFontFile();
    if (file.isEmpty())
        return; // no font installed: the empty list is the true one
    const int id = QFontDatabase::addApplicationFont(file);
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);
}

} // namespace zentrik::platform
