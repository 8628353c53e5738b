/*
 * Builds the user's regional formats. Parse reads the locale's strftime pictures into Piece lists,
 * expanding %X, %x, %r and the like from StrftimeSource. Separators are picked from those lists,
 * and ToDelphi writes them out as Delphi pictures; WithoutSeconds gives the short time, and
 * LongDateFor chooses a long date from the order of the short one. FromSystem feeds this from
 * nl_langinfo_l on a locale of its own, with ToUtf8 turning that text into UTF-8. In the other
 * direction, ToWindows walks a Delphi picture with picture::Scanner and writes the Windows-style
 * pattern the Windows*Pattern methods return.
 */
#include "platform/time/datetime.h"

#include "platform/time/datetime_picture_p.h"

#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace zentrik::platform {
namespace {

// A strftime picture read into parts.
enum class Part {
    // Literal text between conversions; its characters are kept in Piece::text.
    Text,
    Hour24,
    // Hour12 and Hour24 both end up as "hh" or "h" in a Delphi picture; only an AM/PM part there
    // makes the hour a 12-hour one.
    Hour12,
    Minute,
    Second,
    AmPm,
    Day,
    Month,
    MonthShort,
    MonthLong,
    WeekdayShort,
    WeekdayLong,
    // Year2 also stands for %g, and Year4 for %G.
    Year2,
    Year4,
};

// One part of a parsed picture. padded is false for the unpadded conversions (%k, %l, %e) and
// under the '-' and '_' flags; text is used only by Text pieces.
struct Piece {
    Part part = Part::Text;
    bool padded = true;
    std::string text;
};

// The pictures that %X, %x and %r expand to.
struct StrftimeSource {
    std::string_view timeFormat;
    std::string_view dateFormat;
    std::string_view timeFormatAmPm;
};

void AddText(std::vector<Piece>& pieces, std::string_view text)
{
    if (text.empty())
        return;
    // Adjacent text merges into one piece, so parts are separated by at most one Text piece.
    // SeparatorBetween and WithoutSeconds look at exactly one neighbouring piece and rely on this.
    if (!pieces.empty() && pieces.back().part == Part::Text)
        pieces.back().text += text;
    else
        pieces.push_back({Part::Text, true, std::string(text)});
}

void Parse(std::string_view f, const StrftimeSource& src, int depth, std::vector<Piece>& out)
{
    // Expansions nest at most four levels below the outer picture; anything deeper adds nothing.
    if (depth > 4)
        return; // a locale whose %X names %X again
    std::size_t i = 0;
    while (i < f.size()) {
        if (f[i] != '%') {
            std::size_t next = f.find('%', i);
            if (next == std::string_view::npos)
                next = f.size();
            AddText(out, f.substr(i, next - i));
            i = next;
            continue;
        }
        ++i;
        // GNU flags and width, then the E and O modifiers, then the conversion.
        char flag = 0;
        // Only the last flag counts: "%_0d" reads as '0' and gives a padded day.
        while (i < f.size() && std::strchr("-_0^#", f[i]) != nullptr)
            flag = f[i++];
        // Field widths are skipped; a Delphi picture has no place for them.
        while (i < f.size() && f[i] >= '0' && f[i] <= '9')
            ++i;
        // With the modifier skipped, %Ey is read as %y and %OH as %H.
        while (i < f.size() && (f[i] == 'E' || f[i] == 'O'))
            ++i;
        // A picture ending in '%' or in flags alone stops here, with nothing added for that tail.
        if (i >= f.size())
            break;
        const char c = f[i++];
        // '-' and '_' turn padding off, '0' turns it on, and '^' or '#' keep the conversion's own
        // default: "%-d" gives an unpadded day, "%0e" a padded one.
        auto padded = [&](bool byDefault) {
            if (flag == '-' || flag == '_')
                return false;
            if (flag == '0')
                return true;
            return byDefault;
        };
        switch (c) {
        case 'H': out.push_back({Part::Hour24, padded(true), {}}); break;
        case 'k': out.push_back({Part::Hour24, padded(false), {}}); break;
        case 'I': out.push_back({Part::Hour12, padded(true), {}}); break;
        case 'l': out.push_back({Part::Hour12, padded(false), {}}); break;
        case 'M': out.push_back({Part::Minute, padded(true), {}}); break;
        case 'S': out.push_back({Part::Second, padded(true), {}}); break;
        case 'p':
        // %p and %P give the same part; the AMPM it becomes is written with the locale's AM/PM
        // strings.
        case 'P': out.push_back({Part::AmPm, true, {}}); break;
        case 'd': out.push_back({Part::Day, padded(true), {}}); break;
        case 'e': out.push_back({Part::Day, padded(false), {}}); break;
        case 'm': out.push_back({Part::Month, padded(true), {}}); break;
        case 'b':
        case 'h': out.push_back({Part::MonthShort, true, {}}); break;
        case 'B': out.push_back({Part::MonthLong, true, {}}); break;
        case 'a': out.push_back({Part::WeekdayShort, true, {}}); break;
        case 'A': out.push_back({Part::WeekdayLong, true, {}}); break;
        case 'y':
        // The week-based years %g and %G are written as the year's two- and four-digit parts.
        case 'g': out.push_back({Part::Year2, true, {}}); break;
        case 'Y':
        case 'G': out.push_back({Part::Year4, true, {}}); break;
        case 'r':
            // An empty T_FMT_AMPM stands for the POSIX 12-hour picture.
            Parse(src.timeFormatAmPm.empty() ? "%I:%M:%S %p" : src.timeFormatAmPm, src, depth + 1,
                  out);
            break;
        case 'T': Parse("%H:%M:%S", src, depth + 1, out); break;
        case 'R': Parse("%H:%M", src, depth + 1, out); break;
        // Composite conversions are expanded in place at one more depth, so their parts join the
        // surrounding list.
        case 'X': Parse(src.timeFormat, src, depth + 1, out); break;
        case 'D': Parse("%m/%d/%y", src, depth + 1, out); break;
        case 'F': Parse("%Y-%m-%d", src, depth + 1, out); break;
        case 'x': Parse(src.dateFormat, src, depth + 1, out); break;
        case 'n':
        case 't': AddText(out, " "); break;
        case '%': AddText(out, "%"); break;
        default: break; // time zone, week numbers and the like have no place in these pictures
        }
    }
}

bool IsHour(Part p)
{
    return p == Part::Hour24 || p == Part::Hour12;
}

bool IsDatePart(Part p)
{
    // Weekday names count as date parts too, so they can take part in picking the date separator.
    return p != Part::Text && !IsHour(p) && p != Part::Minute && p != Part::Second
           && p != Part::AmPm;
}

// Literal text in a Delphi picture: a run holding letters or quote characters (or a ":" or "/"
// that is not the separator it would stand for) is put in quotes.
std::string DelphiText(std::string_view text, const std::string& timeSep,
                       const std::string& dateSep)
{
    // The formatter replaces ':' and '/' with the locale's separators, so either one must be
    // quoted when the separator is another character; when the separator is the character itself,
    // it stays bare.
    auto special = [&](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '"' || c == '\''
               || (c == ':' && timeSep != ":") || (c == '/' && dateSep != "/");
    };
    bool any = false;
    for (char c : text)
        any = any || special(c);
    if (!any)
        return std::string(text);
    // Double quotes come first; single quotes are used when the text holds a double quote. E.g.
    // the text Uhr is written inside double quotes.
    for (char quote : {'"', '\''})
        if (text.find(quote) == std::string_view::npos)
            return quote + std::string(text) + quote;
    // Each character sits inside the quote character it is not, so a double quote is wrapped in
    // single quotes and a letter in double quotes.
    std::string out; // both quote characters: one character at a time
    for (char c : text) {
        char quote = c == '"' ? '\'' : '"';
        out += quote;
        out += c;
        out += quote;
    }
    return out;
}

bool HasNonAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

std::string ToDelphi(const std::vector<Piece>& pieces, const std::string& timeSep,
                     const std::string& dateSep)
{
    std::string out;
    // True while the last part written was an hour, so that minutes get "mm". ASCII text between
    // the hour and the minutes keeps the flag, and non-ASCII text clears it. E.g. "%H:%M:%S" gives
    // "hh:mm:ss", while "%H시 %M분" gives "hh시 nn분".
    bool afterHour = false;
    for (const Piece& p : pieces) {
        switch (p.part) {
        case Part::Text: out += DelphiText(p.text, timeSep, dateSep); break;
        case Part::Hour24:
        case Part::Hour12: out += p.padded ? "hh" : "h"; break;
        case Part::Minute:
            // Delphi's own formats write minutes as "mm" after the hour; the panel's rules
            // turn such a picture into a picker format, which knows "mm" but not "nn".
            out += afterHour ? (p.padded ? "mm" : "m") : (p.padded ? "nn" : "n");
            break;
        case Part::Second: out += p.padded ? "ss" : "s"; break;
        case Part::AmPm: out += "AMPM"; break;
        case Part::Day: out += p.padded ? "dd" : "d"; break;
        // A month is "mm" as well; minutes differ from it only by following an hour.
        case Part::Month: out += p.padded ? "mm" : "m"; break;
        case Part::MonthShort: out += "mmm"; break;
        case Part::MonthLong: out += "mmmm"; break;
        case Part::WeekdayShort: out += "ddd"; break;
        case Part::WeekdayLong: out += "dddd"; break;
        case Part::Year2: out += "yy"; break;
        case Part::Year4: out += "yyyy"; break;
        }
        // The formatter reads "m" as minutes only right after an hour; text of other scripts
        // between them breaks that pair, as it does in Delphi.
        if (p.part != Part::Text)
            afterHour = IsHour(p.part);
        else if (HasNonAscii(p.text))
            afterHour = false;
    }
    return out;
}

// The text between the first part of `first` kind and the next part, when that next part is of
// `second` kind.
std::string SeparatorBetween(const std::vector<Piece>& pieces, bool (*first)(Part),
                             bool (*second)(Part))
{
    // Only the first part of the first kind is tried. When it is not followed by text and then a
    // part of the second kind, the result is empty and FromStrftime falls back to a default. E.g.
    // "%d.%m.%Y" gives ".".
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!first(pieces[i].part))
            continue;
        if (i + 2 < pieces.size() && pieces[i + 1].part == Part::Text && second(pieces[i + 2].part))
            return pieces[i + 1].text;
        return {};
    }
    return {};
}

// Short time is long time without its seconds. The seconds go with the separator in front of
// them ("%H:%M:%S" -> "%H:%M"); where that text is no separator but a unit after the minutes
// ("%H시 %M분 %S초"), they go with their own unit instead.
std::vector<Piece> WithoutSeconds(std::vector<Piece> pieces, const std::string& timeSep)
{
    auto isText = [&](std::size_t k) { return k < pieces.size() && pieces[k].part == Part::Text; };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].part != Part::Second)
            continue;
        std::size_t from = i;
        std::size_t to = i + 1;
        // Three cases, in order. Text before the seconds that equals the time separator goes with
        // them ("%I:%M:%S %p" -> "%I:%M %p"). Otherwise the text after them, their unit, goes
        // ("%H시 %M분 %S초" -> "%H시 %M분"). Otherwise whatever text stands before them goes.
        if (i > 0 && isText(i - 1) && pieces[i - 1].text == timeSep)
            from = i - 1;
        else if (isText(i + 1))
            to = i + 2;
        else if (i > 0 && isText(i - 1))
            from = i - 1;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(from),
                     pieces.begin() + static_cast<std::ptrdiff_t>(to));
        // Spaces left at the end of the picture are trimmed, and a text piece left empty is
        // removed; only the last piece is looked at.
        if (!pieces.empty() && pieces.back().part == Part::Text) {
            std::string& tail = pieces.back().text;
            while (!tail.empty() && tail.back() == ' ')
                tail.pop_back();
            if (tail.empty())
                pieces.pop_back();
        }
        // Only the first seconds part is removed.
        break;
    }
    return pieces;
}

std::string LongDateFor(const std::vector<Piece>& date)
{
    // The first day, month or year part decides; weekday names are not looked at. E.g. "%m/%d/%y"
    // starts with the month and gives "dddd, mmmm d, yyyy"; a picture with none of these parts
    // gets the day-first form.
    Part firstOfThree = Part::Text;
    for (const Piece& p : date) {
        if (p.part == Part::Day || p.part == Part::Month || p.part == Part::MonthShort
            || p.part == Part::MonthLong || p.part == Part::Year2 || p.part == Part::Year4) {
            firstOfThree = p.part;
            break;
        }
    }
    switch (firstOfThree) {
    case Part::Year2:
    case Part::Year4: return "dddd, yyyy mmmm d";
    case Part::Month:
    case Part::MonthShort:
    case Part::MonthLong: return "dddd, mmmm d, yyyy";
    default: return "dddd, d mmmm yyyy";
    }
}

// --- Delphi picture -> Windows picture -------------------------------------------------------

bool HasAmPm(std::string_view f)
{
    // An AM/PM part inside quoted text does not count; a quote is closed only by the same
    // character.
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if ((c == 'a' || c == 'A')
                   && (picture::SameTextPrefix(f, i, "AM/PM")
                       || picture::SameTextPrefix(f, i, "A/P")
                       || picture::SameTextPrefix(f, i, "AMPM"))) {
            return true;
        }
    }
    return false;
}

void WindowsText(std::string& out, std::string_view text)
{
    // Letters and apostrophes would be read as tokens or quotes in a Windows pattern; other
    // characters, such as "." or ":", go bare. E.g. o'clock becomes 'o''clock'.
    bool needsQuotes = false;
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'')
            needsQuotes = true;
    if (!needsQuotes) {
        out += text;
        return;
    }
    out += '\'';
    for (char c : text) {
        if (c == '\'')
            out += "''";
        else
            out += c;
    }
    out += '\'';
}

void ToWindows(std::string_view f, const LocaleFormats& lf, int level, std::string& out)
{
    // As in the formatter, pictures are named only one level deep; a token naming a picture inside
    // a named picture adds nothing.
    if (level >= 2)
        return;
    // Decided once for the whole picture: any unquoted AM/PM part anywhere in it makes every hour
    // 'h'.
    const bool twelveHour = HasAmPm(f);
    picture::Scanner scan(f);
    while (scan.Next()) {
        const char starter = scan.Starter();
        auto count = [&scan] { return scan.Count(); };
        switch (scan.Token()) {
        case 'H':
            // Counts are clamped to what the pattern letters allow: three hour letters give two,
            // and five month letters give four.
            out.append(static_cast<std::size_t>(std::min(count(), 2)), twelveHour ? 'h' : 'H');
            break;
        // Windows patterns write minutes with lowercase m and months with uppercase M.
        case 'N': out.append(static_cast<std::size_t>(std::min(count(), 2)), 'm'); break;
        case 'S': out.append(static_cast<std::size_t>(std::min(count(), 2)), 's'); break;
        case 'Z': count(); break; // pickers show no milliseconds
        case 'M': out.append(static_cast<std::size_t>(std::min(count(), 4)), 'M'); break;
        case 'Y': out += count() <= 2 ? "yy" : "yyyy"; break;
        case 'D': {
            int n = count();
            // Up to four d mean the same in both notations; five name the short date, and six or
            // more the long date.
            if (n <= 4)
                out.append(static_cast<std::size_t>(n), 'd');
            else
                ToWindows(n == 5 ? lf.ShortDateFormat : lf.LongDateFormat, lf, level + 1, out);
            break;
        }
        case 'T': {
            int n = count();
            ToWindows(n == 1 ? lf.ShortTimeFormat : lf.LongTimeFormat, lf, level + 1, out);
            break;
        }
        // Unlike FormatDateTime, the time is always included, since a pattern has no time value to
        // test for midnight.
        case 'C':
            count();
            ToWindows(lf.ShortDateFormat, lf, level + 1, out);
            out += ' ';
            ToWindows(lf.LongTimeFormat, lf, level + 1, out);
            break;
        case 'A':
            // AM/PM and AMPM both become "tt"; A/P, a single letter, becomes "t".
            if (scan.Take("AM/PM") || scan.Take("AMPM")) {
                out += "tt";
            } else if (scan.Take("A/P")) {
                out += "t";
            } else if (scan.Take("AAAA")) {
                out += "dddd";
            } else if (scan.Take("AAA")) {
                out += "ddd";
            } else {
                WindowsText(out, std::string_view(&starter, 1));
            }
            break;
        // Separators are written as the locale's characters, quoted when they hold letters.
        case '/': WindowsText(out, lf.DateSeparator); break;
        case ':': WindowsText(out, lf.TimeSeparator); break;
        case '"':
        case '\'': WindowsText(out, scan.Quoted()); break;
        default: WindowsText(out, std::string_view(&starter, 1)); break;
        }
    }
}

std::string WindowsPicture(std::string_view delphi, const LocaleFormats& lf)
{
    std::string out;
    ToWindows(delphi, lf, 0, out);
    return out;
}

// Text of the locale's LC_TIME data in UTF-8.
class ToUtf8 {
public:
    explicit ToUtf8(const char* codeset)
    {
        // ANSI_X3.4-1968 is glibc's name for ASCII. UTF-8 and ASCII text are used as they are,
        // with no converter opened. A failed iconv_open leaves cd_ at (iconv_t)-1, so text then
        // passes through unconverted.
        if (codeset != nullptr && std::strcmp(codeset, "UTF-8") != 0
            && std::strcmp(codeset, "ANSI_X3.4-1968") != 0)
            cd_ = ::iconv_open("UTF-8", codeset);
    }
    ~ToUtf8()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            ::iconv_close(cd_);
    }
    ToUtf8(const ToUtf8&) = delete;
    ToUtf8& operator=(const ToUtf8&) = delete;

    std::string operator()(const char* text) const
    {
        if (text == nullptr)
            return {};
        std::string in(text);
        if (cd_ == reinterpret_cast<iconv_t>(-1) || in.empty())
            return in;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Room for four output bytes per input byte, plus a little spare.
        std::string out(in.size() * 4 + 8, '\0');
        char* src = in.data();
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        // On a failed conversion the text comes back unconverted rather than cut short.
        if (::iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return in;
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    // (iconv_t)-1 is iconv_open's failure value; here it also means no conversion.
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

} // namespace

LocaleFormats LocaleFormats::Default()
{
    LocaleFormats f;
    // Only the names are set here; the pictures, separators and AM/PM strings keep the member
    // defaults.
    f.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    f.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    f.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    f.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return f;
}

LocaleFormats LocaleFormats::FromStrftime(std::string_view timeFormat, std::string_view dateFormat,
                                          std::string_view timeFormatAmPm, std::string_view am,
                                          std::string_view pm)
{
    // An empty T_FMT or D_FMT takes the POSIX picture; an empty T_FMT_AMPM is handled by Parse
    // when it meets %r.
    StrftimeSource src{timeFormat.empty() ? std::string_view("%H:%M:%S") : timeFormat,
                       dateFormat.empty() ? std::string_view("%m/%d/%y") : dateFormat,
                       timeFormatAmPm};
    std::vector<Piece> time;
    Parse(src.timeFormat, src, 0, time);
    std::vector<Piece> date;
    Parse(src.dateFormat, src, 0, date);
    // Pictures that name nothing usable (or only themselves) give the POSIX ones.
    if (time.empty())
        Parse("%H:%M:%S", src, 0, time);
    if (date.empty())
        Parse("%m/%d/%y", src, 0, date);

    LocaleFormats f = Default();
    // The AM/PM strings are used as given, even when empty.
    f.TimeAMString = std::string(am);
    f.TimePMString = std::string(pm);
    // Separators come first because ToDelphi needs them to decide which ':' and '/' to quote. E.g.
    // "%H:%M:%S" and "%m/%d/%y" give ":" and "/". The pictures then become "hh:mm:ss", "hh:mm" and
    // "mm/dd/yy", and, since the month comes first, "dddd, mmmm d, yyyy".
    f.TimeSeparator = SeparatorBetween(time, IsHour, [](Part p) { return p == Part::Minute; });
    if (f.TimeSeparator.empty())
        f.TimeSeparator = ":";
    f.DateSeparator = SeparatorBetween(date, IsDatePart, IsDatePart);
    if (f.DateSeparator.empty())
        f.DateSeparator = "/";
    f.LongTimeFormat = ToDelphi(time, f.TimeSeparator, f.DateSeparator);
    // WithoutSeconds works on its own copy of the pieces.
    f.ShortTimeFormat =
        ToDelphi(WithoutSeconds(time, f.TimeSeparator), f.TimeSeparator, f.DateSeparator);
    f.ShortDateFormat = ToDelphi(date, f.TimeSeparator, f.DateSeparator);
    f.LongDateFormat = LongDateFor(date);
    return f;
}

LocaleFormats LocaleFormats::FromSystem()
{
    // newlocale with "" takes LC_TIME and LC_CTYPE from the environment; LC_CTYPE supplies the
    // CODESET the text is converted from.
    locale_t loc = ::newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    // uselocale(nullptr) returns the thread's current locale without changing it; the copy is made
    // so that the freelocale below does not free that locale.
    if (loc == static_cast<locale_t>(nullptr))
        loc = ::duplocale(::uselocale(static_cast<locale_t>(nullptr)));
    // With no locale at all, the POSIX pictures and AM/PM strings are used with English names.
    if (loc == static_cast<locale_t>(nullptr))
        return FromStrftime("%H:%M:%S", "%m/%d/%y", "%I:%M:%S %p", "AM", "PM");

    ToUtf8 utf8(::nl_langinfo_l(CODESET, loc));
    // Each result is copied into a std::string at once, before a later nl_langinfo_l call or
    // freelocale can replace it.
    auto info = [&](nl_item item) { return utf8(::nl_langinfo_l(item, loc)); };

    std::string tFmt = info(T_FMT);
    std::string dFmt = info(D_FMT);
    std::string tFmtAmPm = info(T_FMT_AMPM);
    LocaleFormats f = FromStrftime(tFmt, dFmt, tFmtAmPm, info(AM_STR), info(PM_STR));

    // MON_1 and ABMON_1 are January; DAY_1 and ABDAY_1 are Sunday, which matches the Sunday-first
    // day arrays.
    static constexpr nl_item Months[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                         MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static constexpr nl_item ShortMonths[] = {ABMON_1, ABMON_2,  ABMON_3,  ABMON_4,
                                              ABMON_5, ABMON_6,  ABMON_7,  ABMON_8,
                                              ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    static constexpr nl_item Days[] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    static constexpr nl_item ShortDays[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4,
                                            ABDAY_5, ABDAY_6, ABDAY_7};
    for (std::size_t i = 0; i < 12; ++i) {
        f.LongMonthNames[i] = info(Months[i]);
        f.ShortMonthNames[i] = info(ShortMonths[i]);
    }
    for (std::size_t i = 0; i < 7; ++i) {
        f.LongDayNames[i] = info(Days[i]);
        f.ShortDayNames[i] = info(ShortDays[i]);
    }
    ::freelocale(loc);
    return f;
}

std::string LocaleFormats::WindowsShortTimePattern() const
{
    // Nested tokens such as "ddddd" expand through this object's own pictures.
    return WindowsPicture(ShortTimeFormat, *this);
}

std::string LocaleFormats::WindowsLongTimePattern() const
{
    return WindowsPicture(LongTimeFormat, *this);
}

std::string LocaleFormats::WindowsShortDatePattern() const
{
    return WindowsPicture(ShortDateFormat, *this);
}

} // namespace zentrik::platform
