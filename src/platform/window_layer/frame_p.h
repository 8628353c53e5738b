// The wire format of window messages: a fixed little-endian header and an optional text.
//
//   u32 magic "ZWM1" | u16 version | u16 kind | u32 message | u32 window | u64 wParam |
//   i64 lParam | u32 text length | text (UTF-8, at most kMaxText bytes)
//
// A reply carries the status in `Message` and the result in `LParam`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrik::platform::wire {

inline constexpr std::uint32_t kMagic = 0x314D575A; // "ZWM1" read as little-endian bytes
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 36;
// An edit holds at most this much; a longer text is refused rather than cut.
inline constexpr std::uint32_t kMaxText = 64 * 1024;
inline constexpr std::size_t kMaxFrame = kHeaderSize + kMaxText;

enum class Kind : std::uint16_t { Post = 1, Send = 2, Reply = 3 };

enum class Status : std::uint32_t { Handled = 0, NoWindow = 1 };

// A request to raise and activate a top-level window; outside the range Windows uses for
// its own messages, so it cannot collide with one a caller passes on.
inline constexpr std::uint32_t kForegroundMessage = 0x7FFF0001;

struct Frame {
    Kind Type = Kind::Post;
    std::uint32_t Message = 0;
    std::uint32_t Window = 0;
    std::uint64_t WParam = 0;
    std::int64_t LParam = 0;
    std::string Text;
};

std::string Encode(const Frame& frame);

enum class Parse {
    NeedMore,  // not a whole frame yet
    Ok,        // `frame` filled, `used` bytes consumed
    Malformed, // bad magic or version, or a text longer than kMaxText: the stream cannot go on
    Unknown,   // well formed but of a kind this side does not take; `used` bytes to skip
};

// Who reads: an owner takes posts and sends, a caller takes replies.
enum class Reader { Owner, Caller };

// Reads one frame from the front of `data`.
Parse Decode(std::string_view data, Reader reader, Frame& frame, std::size_t& used);

} // namespace zentrik::platform::wire
