// One-key edits on many generated files: the written key reads back as written, every other key
// reads as before, and the file grows by at most the new lines.
#include "platform/profile/profile_format_p.h"

#include <gtest/gtest.h>

#include <random>

using zentrik::platform::profile_detail::Profile;

namespace {

// The fragments mix sections, keys, names differing only in case, comments, quoted values, and
// blank and malformed lines, so generated files reach the parser's odd cases.
const char* const kFragments[] = {
    "[A]",     "[ a ]",        "[B]",     "[C]",  "[b]",     "k=1",
    " K = 2 ", "j=\"q\"",      "x='y'",   ";k=c", "  ; j=3", "garbage",
    "",        "  ",           "[broken", "=x",   "k",       "j = spaced value ",
    "K=",      "[A] trailing",
};
// One line end is picked per file, so LF, CRLF and lone-CR files are all generated.
const char* const kLineEnds[] = {"\n", "\r\n", "\r"};
const char* const kSections[] = {"A", "a", "B", "C", "D"};
// No fragment holds the key "new" or the section "D", so writing them must add a key line, and for
// "D" a header as well.
const char* const kKeys[] = {"k", "K", "j", "x", "new"};
const char* const kValues[] = {"v1", "", "a b", "0x1F", "\"kept\"x"};

// Builds zero to eleven random fragment lines; a draw of zero gives an empty file or a lone
// byte-order mark.
std::string RandomFile(std::mt19937& random)
{
    std::string file;
    if (random() % 5 == 0)
        file += "\xEF\xBB\xBF";
    const char* lineEnd = kLineEnds[random() % 3];
    const int lines = static_cast<int>(random() % 12);
    for (int i = 0; i < lines; ++i) {
        file += kFragments[random() % std::size(kFragments)];
        // Every line but the last gets the line end; the last goes without one a quarter of the
        // time, so edits after an unterminated line get tested.
        if (i + 1 < lines || random() % 4 != 0)
            file += lineEnd;
    }
    return file;
}

// Counts line ends the way lines split: each LF, and each CR not followed by LF. For example,
// "a\r\nb\rc" gives 2, because CRLF counts once and the unterminated c adds none.
int LineCount(const std::string& bytes)
{
    int n = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n'
            || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++n;
    return n;
}

// Compares byte by byte, ignoring ASCII case; the unsigned char cast keeps bytes above 0x7F from
// reaching tolower as negative values.
bool Same(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i]))
            != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

TEST(ProfileEditProperty, WrittenKeyReadsBackAndNoOtherKeyChanges)
{
    // A fixed seed replays the same 5000 files on every run, so the round in the trace is enough
    // to reproduce a failure.
    std::mt19937 random(20240619);
    for (int round = 0; round < 5000; ++round) {
        const std::string before = RandomFile(random);
        const char* section = kSections[random() % std::size(kSections)];
        const char* key = kKeys[random() % std::size(kKeys)];
        const char* value = kValues[random() % std::size(kValues)];

        // old stays unchanged as the reference for every other key, and now holds the result of
        // the one-key edit.
        const Profile old(before);
        const Profile now(old.WithValue(section, key, value));
        SCOPED_TRACE(::testing::Message() << "round " << round << " [" << section << "] " << key
                                          << "=" << value << " into:\n"
                                          << before);

        // A read drops one matching pair of double quotes, so the expected text loses them;
        // "\"kept\"x" ends in x and stays whole.
        std::string expected = value;
        if (expected.size() >= 2 && expected.front() == '"' && expected.back() == '"')
            expected = expected.substr(1, expected.size() - 2);
        ASSERT_EQ(now.Find(section, key), expected);

        for (const char* s : kSections) {
            for (const char* k : kKeys) {
                // The edited pair is skipped under every spelling Same matches: writing [A] K also
                // skips [a] k.
                if (!(Same(s, section) && Same(k, key))) {
                    ASSERT_EQ(now.Find(s, k), old.Find(s, k)) << "[" << s << "] " << k;
                }
            }
        }

        // At most a header and a key line are added, plus a line end for an unterminated last line.
        ASSERT_LE(LineCount(now.Bytes()), LineCount(before) + 3);
        ASSERT_GE(LineCount(now.Bytes()), LineCount(before));
        // The byte-order mark is kept exactly when the file had one.
        ASSERT_EQ(now.Bytes().starts_with("\xEF\xBB\xBF"), before.starts_with("\xEF\xBB\xBF"));
    }
}

} // namespace
