// SHA-256 (FIPS 180-4) of a byte string, as 32 bytes or 64 lower-case hex digits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace redtrace {

std::array<std::uint8_t, 32> sha256(std::span<const unsigned char> bytes);

std::string sha256_hex(std::span<const unsigned char> bytes);
std::string sha256_hex(std::string_view text);

}  // namespace redtrace
