/*
 * Builds a PNG in memory and writes it to disk in one go. encodePng assembles header, scanlines
 * and a zlib stream, and hands each part to chunk, which frames it with a length and a CRC from
 * crc32. The CRC table is shared and built on first use.
 */
#include "engine/backend/sdl/Png.h"

#include <array>
#include <cstdio>

namespace eng::sdl {
namespace {

const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> t = [] {
        std::array<uint32_t, 256> a{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            a[n] = c;
        }
        return a;
    }();
    return t;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The CRC covers the type and the data but not the length, so start is taken after the length has
// been written.
void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

// crc is the result of an earlier call, or 0 to begin: the inversion on entry undoes the one on
// exit, so a buffer can be summed in pieces.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc) {
    auto& t = crcTable();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = t[(crc ^ data[i]) & 255] ^ (crc >> 8);
    return ~crc;
}

std::vector<uint8_t> encodePng(int w, int h, const uint8_t* rgba) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, uint32_t(w));
    put32(ihdr, uint32_t(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(out, "IHDR", ihdr);

    // Raw scanlines, each led by filter type 0.
    const size_t row = size_t(w) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * size_t(h));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba + size_t(y) * row, rgba + size_t(y + 1) * row);
    }

    // zlib stream of stored blocks.
    std::vector<uint8_t> z{0x78, 0x01};
    z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
    size_t pos = 0;
    do {
        // A stored block has a 16-bit length, followed by its complement: 70000 bytes become
        // blocks of 65535 and 4465, the second marked as last.
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    // Adler-32 of the uncompressed bytes, which ends the zlib stream; it is big-endian, unlike the
    // block lengths.
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool writePng(const std::string& path, int w, int h, const uint8_t* rgba) {
    std::vector<uint8_t> data = encodePng(w, h, rgba);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands first so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

}  // namespace eng::sdl
