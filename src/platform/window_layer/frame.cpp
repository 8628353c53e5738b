/*
 * Turns a Frame into bytes and reads one back from the front of a buffer that may still be
 * growing. Encode writes each header field low byte first through Put, then appends the text.
 * Decode reads the same offsets through Get and refuses a bad magic or version as soon as those
 * bytes are present. It returns NeedMore until the whole header and text have arrived, and fills
 * the frame only when the reader takes that kind.
 */
#include "platform/window_layer/frame_p.h"

#include <cstring>

namespace zentrik::platform::wire {
namespace {

template <typename T>
void Put(std::string& out, T value)
{
    // Low byte first: a u16 of 0x0102 appends 0x02 then 0x01, and a negative int64 goes out as its
    // two's-complement bits.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF));
}

template <typename T>
T Get(const char* p)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return static_cast<T>(value);
}

} // namespace

std::string Encode(const Frame& frame)
{
    std::string out;
    out.reserve(kHeaderSize + frame.Text.size());
    Put<std::uint32_t>(out, kMagic);
    Put<std::uint16_t>(out, kVersion);
    Put<std::uint16_t>(out, static_cast<std::uint16_t>(frame.Type));
    Put<std::uint32_t>(out, frame.Message);
    Put<std::uint32_t>(out, frame.Window);
    Put<std::uint64_t>(out, frame.WParam);
    Put<std::int64_t>(out, frame.LParam);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(frame.Text.size()));
    out += frame.Text;
    return out;
}

Parse Decode(std::string_view data, Reader reader, Frame& frame, std::size_t& used)
{
    used = 0;
    // Judge the header as soon as its fields arrive, so garbage is refused without waiting
    // for bytes that may never come.
    if (data.size() >= 4 && Get<std::uint32_t>(data.data()) != kMagic)
        return Parse::Malformed;
    if (data.size() >= 6 && Get<std::uint16_t>(data.data() + 4) != kVersion)
        return Parse::Malformed;
    if (data.size() < kHeaderSize)
        return Parse::NeedMore;
    const char* p = data.data();
    // Offset 32 is the sum 4+2+2+4+4+8+8 of the fields before it.
    const auto textLength = Get<std::uint32_t>(p + 32);
    if (textLength > kMaxText)
        return Parse::Malformed;
    if (data.size() < kHeaderSize + textLength)
        return Parse::NeedMore;
    // Set before the kind check, so the caller can skip an Unknown frame's bytes.
    used = kHeaderSize + textLength;
    const auto kind = Get<std::uint16_t>(p + 6);
    const bool taken = reader == Reader::Owner
                           ? kind == static_cast<std::uint16_t>(Kind::Post)
                                 || kind == static_cast<std::uint16_t>(Kind::Send)
                           : kind == static_cast<std::uint16_t>(Kind::Reply);
    if (!taken)
        return Parse::Unknown;
    // The frame is written only on Ok and stays untouched on every other result.
    frame.Type = static_cast<Kind>(kind);
    frame.Message = Get<std::uint32_t>(p + 8);
    frame.Window = Get<std::uint32_t>(p + 12);
    frame.WParam = Get<std::uint64_t>(p + 16);
    frame.LParam = Get<std::int64_t>(p + 24);
    frame.Text.assign(p + kHeaderSize, textLength);
    return Parse::Ok;
}

} // namespace zentrik::platform::wire
