// Walking a Delphi date-time picture, shared by the formatter and by the conversion of pictures
// into Windows-style ones: both must cut a picture into the same tokens.
#pragma once

#include <cstddef>
#include <string_view>

namespace zentrik::platform::picture {

// Whether `text` has `word` at `at`, letters compared without regard to case.
bool SameTextPrefix(std::string_view text, std::size_t at, std::string_view word);

// Cuts a picture into tokens the way Delphi's DateTimeToString does: letters are taken without
// regard to case, a run of the same character is one token (its length is asked for with
// count()), and an "m" right after an hour token means minutes (token 'N').
class Scanner {
public:
    // Bytes of a multi-byte character are text; they come as this token and break an
    // "h ... m" pair.
    static constexpr char kTextByte = '\x01';

    explicit Scanner(std::string_view picture) : f_(picture) {}

    // Moves to the next token; false at the end of the picture.
    bool Next()
    {
        if (i_ >= f_.size())
            return false;
        at_ = i_;
        starter_ = f_[i_++];
        if (static_cast<unsigned char>(starter_) >= 0x80) {
            token_ = kTextByte;
            lastToken_ = ' ';
            return true;
        }
        token_ = starter_;
        if (token_ >= 'a' && token_ <= 'z')
            token_ = static_cast<char>(token_ - 32);
        if (token_ >= 'A' && token_ <= 'Z') {
            if (token_ == 'M' && lastToken_ == 'H')
                token_ = 'N';
            lastToken_ = token_;
        }
        return true;
    }

    char Starter() const { return starter_; } // as written
    char Token() const { return token_; }     // upper case; 'N' for minutes

    // Takes the rest of the run of the token's character; the run's whole length.
    int Count()
    {
        while (i_ < f_.size() && f_[i_] == starter_)
            ++i_;
        return static_cast<int>(i_ - at_);
    }

    // Whether the picture has `word` where the token starts (case ignored); takes it if so.
    bool Take(std::string_view word)
    {
        if (!SameTextPrefix(f_, at_, word))
            return false;
        i_ = at_ + word.size();
        return true;
    }

    // For a quote token: the text up to the closing quote (or the end), which is taken.
    std::string_view Quoted()
    {
        std::size_t close = f_.find(starter_, i_);
        if (close == std::string_view::npos)
            close = f_.size();
        std::string_view text = f_.substr(i_, close - i_);
        i_ = close < f_.size() ? close + 1 : close;
        return text;
    }

    std::string_view Picture() const { return f_; }
    std::size_t Start() const { return at_; }   // where the token starts
    std::size_t Position() const { return i_; } // just after what was taken so far

private:
    std::string_view f_;
    std::size_t i_ = 0;
    std::size_t at_ = 0;
    char starter_ = 0;
    char token_ = 0;
    char lastToken_ = ' ';
};

} // namespace zentrik::platform::picture
