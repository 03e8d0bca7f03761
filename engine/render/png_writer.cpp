#include "engine/render/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "engine/log.h"

namespace engine {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Length, type, data and CRC of one chunk whose data already sits at the end of `out`.
void CloseChunk(std::vector<uint8_t>& out, size_t lengthAt) {
    const size_t dataAt = lengthAt + 8;
    const uint32_t length = static_cast<uint32_t>(out.size() - dataAt);
    for (int i = 0; i < 4; ++i)
        out[lengthAt + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    const uLong crc = crc32(0L, out.data() + lengthAt + 4, static_cast<uInt>(length + 4));
    Put32(out, static_cast<uint32_t>(crc));
}

size_t OpenChunk(std::vector<uint8_t>& out, const char type[4]) {
    const size_t at = out.size();
    Put32(out, 0);
    out.insert(out.end(), type, type + 4);
    return at;
}

}  // namespace

bool WriteScreenPng(const std::string& file, int width, int height, const uint8_t* pixels, size_t stride,
                    bool bottomUp, bool opaque) {
    if (width <= 0 || height <= 0 || !pixels) return false;
    const size_t channels = opaque ? 3 : 4;
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> out;
    out.reserve(rowBytes * static_cast<size_t>(height) / 2 + 1024);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), kSignature, kSignature + 8);

    size_t chunk = OpenChunk(out, "IHDR");
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    // 8 bits, RGB when opaque (a quarter fewer bytes to deflate) or RGBA, deflate, adaptive
    // filters, no interlace.
    const uint8_t format[5] = {8, static_cast<uint8_t>(opaque ? 2 : 6), 0, 0, 0};
    out.insert(out.end(), format, format + 5);
    CloseChunk(out, chunk);

    chunk = OpenChunk(out, "IDAT");
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK) {
        Debug::LogError("Can't write PNG " + file + ": zlib does not start");
        return false;
    }
    std::vector<uint8_t> row(rowBytes + 1);
    uint8_t buffer[32768];
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const uint8_t* src = pixels + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
        row[0] = 1;  // Sub: each byte less the same channel of the pixel on its left
        uint8_t* filtered = &row[1];
        uint8_t left[4] = {0, 0, 0, 0};
        for (int x = 0; x < width; ++x, src += 4, filtered += channels)
            for (size_t c = 0; c < channels; ++c) {
                filtered[c] = static_cast<uint8_t>(src[c] - left[c]);
                left[c] = src[c];
            }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    deflateEnd(&z);
    if (!ok) {
        Debug::LogError("Can't write PNG " + file + ": zlib failed");
        return false;
    }
    CloseChunk(out, chunk);
    chunk = OpenChunk(out, "IEND");
    CloseChunk(out, chunk);

    FILE* f = std::fopen(file.c_str(), "wb");
    ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) Debug::LogError("Can't write PNG " + file);
    return ok;
}

}  // namespace engine
