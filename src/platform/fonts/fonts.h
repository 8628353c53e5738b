// Qt's list of fonts, filled only when a text is really shown. Qt reads every installed font
// face into its font database the first time any widget lays out a text, a hidden one too:
// with a full set of fonts (a few thousand faces) that is megabytes of memory and tens of
// milliseconds at start-up. A program whose only Qt texts are in hidden controls lays them out
// inside a WithoutToolkitFonts scope, where Qt finds no fonts at all (the hidden texts are laid
// out with Qt's stand-in glyphs, which nobody sees), and calls LoadToolkitFonts before it shows
// a text, which makes Qt read the installed fonts at its next text as it would have at its
// first. Other users of fontconfig (pango, librsvg) see the installed fonts throughout.
#pragma once

namespace zentrik::platform {

// For its lifetime Qt's texts find no fonts: make it where nothing else uses fontconfig on
// another thread (before the program starts its threads). Qt lists the fonts once: a scope
// after the first text Qt laid out changes nothing but that LoadToolkitFonts has Qt list them
// once more.
class WithoutToolkitFonts {
public:
    WithoutToolkitFonts();
    ~WithoutToolkitFonts();
    WithoutToolkitFonts(const WithoutToolkitFonts&) = delete;
    WithoutToolkitFonts& operator=(const WithoutToolkitFonts&) = delete;

private:
    void* installed_ = nullptr; // the FcConfig in place before the scope
};

// Qt's next text sees the installed fonts again; it reads them then, once. Call it on the GUI
// thread before showing a text; cheap after the first call, and a no-op when no
// WithoutToolkitFonts scope ever ran.
void LoadToolkitFonts();

} // namespace zentrik::platform
