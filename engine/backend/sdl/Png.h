#pragma once
// A small PNG writer for screenshots: 8-bit RGBA, no filtering, the image
// data kept in stored (uncompressed) deflate blocks. Screenshots are rare and
// this keeps the app free of an image library.
#include <cstdint>
#include <string>
#include <vector>

namespace eng::sdl {

// `rgba` holds w*h pixels, 4 bytes each in R, G, B, A order, top row first.
std::vector<uint8_t> encodePng(int w, int h, const uint8_t* rgba);
bool writePng(const std::string& path, int w, int h, const uint8_t* rgba);

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0);

}  // namespace eng::sdl
