#include "sdk/crypto/base64.h"

#include <array>
#include <cstdint>

namespace vesk {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kInvalid = -1;
constexpr int8_t kSkip = -2;
constexpr int8_t kPad = -3;

constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = kInvalid;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    table[' '] = table['\t'] = table['\r'] = table['\n'] = kSkip;
    table['='] = kPad;
    return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    // Written through a pointer into a pre-sized string: per-character push_back is several times
    // slower than the cipher itself on a 1 KB payload.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t{p[i]} << 16;
        if (rest == 2) v |= uint32_t{p[i + 1]} << 8;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');  // upper bound; trimmed at the end
    char* o = out.data();
    uint32_t quad = 0;
    int filled = 0;   // sextets in the current group of four
    int padding = 0;  // "=" seen; only more "=" (or skipped space) may follow
    for (const char c : text) {
        const int8_t v = kDecode[static_cast<unsigned char>(c)];
        if (v == kSkip) continue;
        if (v == kInvalid) return std::nullopt;
        if (v == kPad) {
            // "=" may stand only in the last two places of a group that has at least two sextets.
            if (filled + padding < 2) return std::nullopt;
            ++padding;
            if (filled + padding > 4) return std::nullopt;
            continue;
        }
        if (padding > 0) return std::nullopt;
        quad = (quad << 6) | static_cast<uint32_t>(v);
        if (++filled == 4) {
            *o++ = static_cast<char>((quad >> 16) & 0xFF);
            *o++ = static_cast<char>((quad >> 8) & 0xFF);
            *o++ = static_cast<char>(quad & 0xFF);
            quad = 0;
            filled = 0;
        }
    }
    if (padding > 0) {
        if (filled + padding != 4) return std::nullopt;
        if (filled == 2) {
            *o++ = static_cast<char>((quad >> 4) & 0xFF);
        } else {  // filled == 3
            *o++ = static_cast<char>((quad >> 10) & 0xFF);
            *o++ = static_cast<char>((quad >> 2) & 0xFF);
        }
    } else if (filled != 0) {
        return std::nullopt;  // unpadded tail
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

}  // namespace vesk
