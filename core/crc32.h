#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of zlib and PNG, which the data and net files carry.
uint32_t Crc32(const uint8_t* data, size_t size);
