#pragma once

// A PNG that lies about its size: the 72-byte file whose compressed text
// chunk claims far more bytes than follow it. Decoders that trust the claim
// allocate it (1.7 GB for the usual claim) before they find the bytes
// missing; the image reader refuses it from its structure.

#include <cstdint>
#include <vector>

namespace testsupport {

// The text chunk's own bytes; a claim of one more is already a lie.
inline constexpr uint32_t kHostilePngTextBytes = 27;
inline constexpr uint32_t kHostilePngUsualClaim = 1'700'000'000;

// An 8 x 8 RGB header, then a compressed text chunk of kHostilePngTextBytes
// whose length field says `claimed`, and nothing after it.
std::vector<uint8_t> pngWithTextClaiming(uint32_t claimed = kHostilePngUsualClaim);

}  // namespace testsupport
