#pragma once

// The benchmark's reference for the layered PSD writer: the same file bytes
// written the straightforward fast way. Every layer's four channel planes are
// packed with PackBits on all cores, and the whole file goes out in one
// buffered sequential write; the few length fields that come before the data
// they measure are patched at the end. The file is written beside the target
// and renamed over it after a flush, as the editor's writer does.
//
// Layers are full-canvas, Normal, fully opaque and visible, named "Layer0",
// "Layer1", ...; `iccProfile` is the profile the document is tagged with.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

class oZImage;

class PsdReferenceWriter {
 public:
  explicit PsdReferenceWriter(std::span<const std::uint8_t> iccProfile);

  bool write(const std::vector<std::shared_ptr<oZImage>>& layers, const oZImage& merged,
             const std::filesystem::path& target);

 private:
  // Four packed channel planes: per plane the row lengths and the rows, row
  // y at y * slot.
  struct Planes {
    std::size_t slot = 0;
    std::array<std::vector<std::uint16_t>, 4> lengths;
    std::array<std::vector<std::uint8_t>, 4> rows;
    std::array<std::uint64_t, 4> totals{};
  };

  void appendHeader(int width, int height);
  void appendLayerRecord(std::size_t index, int width, int height, std::array<std::uint64_t, 4>& lengthAt);
  void pack(const oZImage& image, const std::array<int, 4>& byteOfPlane, bool matte);
  void int16(std::uint32_t value);
  void int32(std::uint32_t value);
  void bytes(const void* data, std::size_t length);
  void flushIfFull();
  bool flushAll();

  std::vector<std::uint8_t> icc_;
  Planes planes_;
  int fd_ = -1;
  bool ok_ = true;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t flushed_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> patches_;
};
