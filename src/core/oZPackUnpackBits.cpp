/*
 * Packs bytes into run and literal packets and unpacks them again. The packer moves source bytes
 * one at a time into a pending buffer, where either the run rule or the literal rule decides
 * whether to keep collecting or to write a packet; running out of input forces the last one out.
 * The unpacker keeps no state between packets and clips each one to what is left of the input and
 * output.
 */
#include "core/oZPackUnpackBits.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/foundation/Log.h"

namespace {

constexpr size_t kMaxRun = 128;
// 128 + 127 = 255 is the largest header a byte holds, so a literal stops one byte short of a run's
// limit.
constexpr size_t kMaxLiteral = 127;
constexpr size_t kLiteralBase = 128;

// The packer's state: the pending bytes and whether they are a run.
class Packer {
 public:
  Packer(const uint8_t* src, size_t inLength, uint8_t* dst, size_t outLength)
      : src_(src), inLength_(inLength), dst_(dst), outLength_(outLength) {}

  std::optional<size_t> run() {
    while (true) {
      bool exhausted = false;
      // An empty buffer takes two bytes, since the choice between run and literal needs a pair to
      // compare.
      if (pendingCount_ == 0) {
        if (readPosition_ >= inLength_) break;
        readOne();
        exhausted = !readOne();
      } else {
        exhausted = !readOne();
      }
      const bool ok = inRun_ ? decideInRun(exhausted) : decideInLiteral(exhausted);
      if (!ok) return std::nullopt;
      if (exhausted && pendingCount_ == 0) break;
    }
    return written_;
  }

 private:
  bool readOne() {
    if (readPosition_ >= inLength_) return false;
    pending_[pendingCount_++] = src_[readPosition_++];
    return true;
  }

  bool lastEqualsPrevious() const {
    return pendingCount_ >= 2 && pending_[pendingCount_ - 1] == pending_[pendingCount_ - 2];
  }

  bool decideInRun(bool exhausted) {
    const bool equal = lastEqualsPrevious();
    // With 130 equal bytes, the 129th takes the count past 128, so 128 are written and one stays
    // pending, still in run mode; the 130th joins it and the end of input writes a run of 2.
    if (equal && pendingCount_ <= kMaxRun && !exhausted) return true;
    const uint8_t value = pending_[0];
    if (exhausted) {
      if (!emitRun(pendingCount_, value)) return false;
      pendingCount_ = 0;
      return true;
    }
    // A new byte ended the run (a different one, or the 129th equal one); it
    // starts the next packet.
    if (!emitRun(pendingCount_ - 1, value)) return false;
    pending_[0] = pending_[pendingCount_ - 1];
    pendingCount_ = 1;
    inRun_ = equal;
    return true;
  }

  bool decideInLiteral(bool exhausted) {
    if (lastEqualsPrevious()) {
      // The equal pair belongs to the coming run, so just the bytes before it go out as a literal:
      // a b b writes a and keeps b b.
      if (pendingCount_ > 2) {
        if (!emitLiteral(pendingCount_ - 2)) return false;
        pending_[0] = pending_[pendingCount_ - 2];
        pending_[1] = pending_[pendingCount_ - 1];
        pendingCount_ = 2;
      }
      inRun_ = true;
      // With nothing left the run is written now rather than on a further read.
      return !exhausted || decideInRun(true);
    }
    if (pendingCount_ == kMaxLiteral || exhausted) {
      if (pendingCount_ > 0 && !emitLiteral(pendingCount_)) return false;
      pendingCount_ = 0;
    }
    return true;
  }

  bool emitRun(size_t count, uint8_t value) {
    if (!reserve(2)) return false;
    dst_[written_++] = static_cast<uint8_t>(count);
    dst_[written_++] = value;
    return true;
  }

  bool emitLiteral(size_t count) {
    if (!reserve(count + 1)) return false;
    dst_[written_++] = static_cast<uint8_t>(count + kLiteralBase);
    std::memcpy(dst_ + written_, pending_.data(), count);
    written_ += count;
    return true;
  }

  bool reserve(size_t bytes) {
    // written_ never passes outLength_, because each write reserves first; the unsigned
    // subtraction therefore can't wrap.
    if (outLength_ - written_ >= bytes) return true;
    plat::logError("Unexpected error : packed data does not fit into {} bytes", outLength_);
    return false;
  }

  const uint8_t* src_;
  size_t inLength_;
  uint8_t* dst_;
  size_t outLength_;
  size_t readPosition_ = 0;
  size_t written_ = 0;
  // One slot more than the longest run, for the byte that ends it.
  std::array<uint8_t, kMaxRun + 1> pending_{};
  size_t pendingCount_ = 0;
  bool inRun_ = false;
};

}  // namespace

std::optional<size_t> oZPackUnpackBits::packBitsDstInlengthOutlength(const uint8_t* src, uint8_t* dst,
                                                                     size_t inLength, size_t outLength) {
  if (inLength > 0 && (src == nullptr || dst == nullptr)) return std::nullopt;
  return Packer(src, inLength, dst, outLength).run();
}

size_t oZPackUnpackBits::unpackBitsDstInlengthOutlength(const uint8_t* src, uint8_t* dst, size_t inLength,
                                                        size_t outLength) {
  size_t read = 0;
  size_t written = 0;
  while (read < inLength && written < outLength) {
    const size_t header = src[read++];
    if (header <= kMaxRun) {
      // A run header without its value byte ends the unpacking.
      if (read >= inLength) break;
      const uint8_t value = src[read++];
      const size_t count = std::min(header, outLength - written);
      std::memset(dst + written, value, count);
      written += count;
    } else {
      const size_t count = std::min({header - kLiteralBase, inLength - read, outLength - written});
      std::memcpy(dst + written, src + read, count);
      // Advances by the full length even when the copy was clipped; a position past the input just
      // ends the loop.
      read += header - kLiteralBase;
      written += count;
    }
  }
  if (written < outLength) std::memset(dst + written, 0, outLength - written);
  return written;
}
