#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding), the text form of every encrypted payload.

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

/// Base64 text of the bytes, padded with "=" to a multiple of four characters.
std::string Base64Encode(std::string_view bytes);

/// The bytes of a Base64 text, or none when the text is not valid Base64. Spaces, tabs and line breaks
/// are skipped (senders may wrap lines); padding must be complete and may only end the text.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace vesk
