#include "platform/process/process.h"

namespace zentrik::platform {

// CommandLineToArgvW, rule for rule: the program name ends at the next quote when it starts
// with one and at the first blank or tab otherwise, with no escapes; in the arguments 2n
// backslashes before a quote give n backslashes and open or close quoting, 2n+1 give n and a
// literal quote, backslashes elsewhere are literal, and inside quotes a doubled quote is a
// literal quote (a third quote in a row also closes the quoted run).
std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    if (line.empty())
        return args;

    std::size_t i = 0;
    std::string program;
    if (line[0] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"')
            program += line[i++];
        if (i < line.size())
            ++i; // the closing quote
    } else {
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            program += line[i++];
    }
    args.push_back(std::move(program));

    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i >= line.size())
        return args;

    std::string current;
    int quotes = 0; // 1 while inside a quoted run
    std::size_t backslashes = 0;
    while (i < line.size()) {
        char c = line[i];
        if ((c == ' ' || c == '\t') && quotes == 0) {
            args.push_back(std::move(current));
            current.clear();
            backslashes = 0;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (i >= line.size())
                return args;
            continue;
        }
        if (c == '\\') {
            current += c;
            ++backslashes;
            ++i;
            continue;
        }
        if (c == '"') {
            if (backslashes % 2 == 0) {
                current.resize(current.size() - backslashes / 2);
                ++quotes;
            } else {
                current.resize(current.size() - backslashes / 2 - 1);
                current += '"';
            }
            ++i;
            backslashes = 0;
            while (i < line.size() && line[i] == '"') {
                if (++quotes == 3) {
                    current += '"';
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2)
                quotes = 0;
            continue;
        }
        current += c;
        backslashes = 0;
        ++i;
    }
    args.push_back(std::move(current));
    return args;
}

} // namespace zentrik::platform
