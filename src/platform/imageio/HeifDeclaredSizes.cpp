/*
 * Walks the boxes of a HEIF file by hand and holds the picture sizes it collects against the pixel
 * limit. problemWith() splits the meta box into its children and derives item types, item
 * locations and the sizes from ispe properties; grid and overlay items then add a second size,
 * read from their own data through their location. Boxes and type names are views into the
 * caller's bytes, so the input must outlive them. A parse failure travels up as an empty optional
 * and ends as a refusal, just as an oversized picture does.
 */
#include "platform/imageio/HeifDeclaredSizes.h"

#include "platform/foundation/Log.h"
#include "platform/imageio/ImageHeader.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace plat::imageio {

namespace {

using Bytes = std::span<const uint8_t>;

// Big-endian fields read one after another; a read past the end reads 0 and
// leaves the reader failed for good.
class FieldReader {
 public:
  explicit FieldReader(Bytes bytes) : bytes_(bytes) {}

  // A count of 0 succeeds, returns 0 and moves nothing, which is how itemLocations() reads fields
  // the box leaves out. The count is compared with the bytes left instead of being added to the
  // offset, so the check cannot wrap. The bytes 01 2C read with count 2 give 300.
  uint64_t read(size_t count) {
    if (!ok_ || count > 8 || count > bytes_.size() - offset_) {
      ok_ = false;
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes_[offset_ + i];
    offset_ += count;
    return value;
  }
  std::string_view readType() {
    if (!ok_ || bytes_.size() - offset_ < 4) {
      ok_ = false;
      return {};
    }
    offset_ += 4;
    return {reinterpret_cast<const char*>(bytes_.data() + offset_ - 4), 4};
  }
  bool ok() const { return ok_; }
  Bytes rest() const { return bytes_.subspan(offset_); }

 private:
  Bytes bytes_;
  // Never passes the end of bytes_, because both readers check before they advance; the
  // subtractions there and the subspan in rest() depend on it.
  size_t offset_ = 0;
  // Since failure sticks, callers can read several fields and test ok() once. They must test it
  // before trusting a 0.
  bool ok_ = true;
};

struct Box {
  // Four characters inside the input, not a copy.
  std::string_view type;
  // What follows the size and type. In a box with version and flags, those four bytes are still at
  // its front.
  Bytes body;
};

// The box at the start of `bytes`; empty when its header or its size does
// not fit in them.
std::optional<Box> boxAt(Bytes bytes) {
  FieldReader header(bytes);
  uint64_t size = header.read(4);
  const std::string_view type = header.readType();
  // Size 1 announces a 64-bit size after the type, and 0 means the box runs to the end of the
  // enclosing bytes.
  if (size == 1) size = header.read(8);
  if (size == 0) size = bytes.size();
  // Measured from what was read: 8 bytes, or 16 with the 64-bit size. A size of 20 with the short
  // header leaves a body of 12.
  const size_t headerSize = bytes.size() - header.rest().size();
  // The lower bound keeps the body length below from wrapping, and makes every accepted box at
  // least 8 bytes long, so loops that step from box to box always advance.
  if (!header.ok() || size < headerSize || size > bytes.size()) return std::nullopt;
  return Box{type, bytes.subspan(headerSize, size - headerSize)};
}

// Every box in `bytes`, which they fill exactly; empty when one does not fit.
std::optional<std::vector<Box>> boxesIn(Bytes bytes) {
  std::vector<Box> boxes;
  while (!bytes.empty()) {
    const auto box = boxAt(bytes);
    if (!box) return std::nullopt;
    boxes.push_back(*box);
    // Continues right behind this box, found from where its body ends, so the header's length need
    // not be known here.
    bytes = bytes.subspan(size_t(box->body.data() + box->body.size() - bytes.data()));
  }
  return boxes;
}

// Returns the first match in file order. The pointer refers into the vector, which has to stay
// alive and unchanged while it is used.
const Box* find(const std::vector<Box>& boxes, std::string_view type) {
  for (const Box& box : boxes)
    if (box.type == type) return &box;
  return nullptr;
}

// The top-level meta box's children; what follows it is left to libheif.
std::optional<std::vector<Box>> metaChildren(Bytes file) {
  while (!file.empty()) {
    const auto box = boxAt(file);
    if (!box) return std::nullopt;
    // Version and flags take four bytes ahead of the child boxes.
    if (box->type == "meta") return box->body.size() < 4 ? std::nullopt : boxesIn(box->body.subspan(4));
    file = file.subspan(size_t(box->body.data() + box->body.size() - file.data()));
  }
  return std::nullopt;
}

// Item types by item; entries of versions before 2 name no type.
std::optional<std::map<uint32_t, std::string_view>> itemTypes(const Box& itemInfo) {
  FieldReader reader(itemInfo.body);
  const auto version = reader.read(1);
  reader.read(3);
  // The entry count, 16 bits wide in version 0 and 32 later, is skipped: the boxes filling the
  // rest are the entries.
  reader.read(version == 0 ? 2 : 4);
  const auto entries = reader.ok() ? boxesIn(reader.rest()) : std::nullopt;
  if (!entries) return std::nullopt;
  std::map<uint32_t, std::string_view> types;
  for (const Box& entry : *entries) {
    FieldReader fields(entry.body);
    const auto entryVersion = fields.read(1);
    fields.read(3);
    if (entry.type != "infe" || entryVersion < 2) continue;
    const auto id = uint32_t(fields.read(entryVersion == 2 ? 2 : 4));
    // The item's protection index, which sits between the id and the type.
    fields.read(2);
    const auto type = fields.readType();
    if (!fields.ok()) return std::nullopt;
    types[id] = type;
  }
  return types;
}

struct Extent {
  uint64_t offset = 0;
  uint64_t length = 0;  // 0: to the end of the source
};

struct Location {
  uint64_t constructionMethod = 0;  // 0: in the file, 1: in the idat box
  uint64_t baseOffset = 0;
  std::vector<Extent> extents;
};

// The widths iloc may give its variable fields. Width 0 means the field is absent and counts as 0.
bool isFieldSize(uint64_t size) {
  return size == 0 || size == 4 || size == 8;
}

std::optional<std::map<uint32_t, Location>> itemLocations(const Box& itemLocation) {
  FieldReader reader(itemLocation.body);
  const auto version = reader.read(1);
  reader.read(3);
  const auto sizes = reader.read(1);
  const auto moreSizes = reader.read(1);
  // Each byte packs two widths, the high half first: 0x48 means 4-byte offsets and 8-byte lengths.
  const uint64_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseOffsetSize = moreSizes >> 4;
  const bool hasMethod = version == 1 || version == 2;
  // Only versions 1 and 2 give these four bits a meaning; elsewhere they must not be taken for a
  // width.
  const uint64_t indexSize = hasMethod ? moreSizes & 15 : 0;
  if (version > 2 || !isFieldSize(offsetSize) || !isFieldSize(lengthSize) || !isFieldSize(baseOffsetSize) ||
      !isFieldSize(indexSize))
    return std::nullopt;
  const auto count = reader.read(version < 2 ? 2 : 4);
  std::map<uint32_t, Location> locations;
  // The count is the file's own claim, so the loop also ends at the first field that does not fit.
  for (uint64_t i = 0; i < count && reader.ok(); ++i) {
    const auto id = uint32_t(reader.read(version < 2 ? 2 : 4));
    Location location;
    // The method is the low four bits of a 16-bit field.
    if (hasMethod) location.constructionMethod = reader.read(2) & 15;
    // The data reference index.
    reader.read(2);
    location.baseOffset = reader.read(baseOffsetSize);
    const auto extents = reader.read(2);
    for (uint64_t e = 0; e < extents && reader.ok(); ++e) {
      reader.read(indexSize);
      const auto offset = reader.read(offsetSize);
      location.extents.push_back({offset, reader.read(lengthSize)});
    }
    locations[id] = std::move(location);
  }
  if (!reader.ok()) return std::nullopt;
  return locations;
}

struct DeclaredSize {
  uint32_t item = 0;
  std::string_view what;
  uint64_t width = 0;
  uint64_t height = 0;
};

// The size property of every item it is associated with.
std::optional<std::vector<DeclaredSize>> sizeProperties(const Box& itemProperties) {
  // ipco holds the properties, and ipma lists for each item the positions of its properties in
  // ipco. When properties is set, children is too, so dereferencing it in the loop below is valid.
  const auto children = boxesIn(itemProperties.body);
  const Box* container = children ? find(*children, "ipco") : nullptr;
  const auto properties = container ? boxesIn(container->body) : std::nullopt;
  if (!properties) return std::nullopt;
  std::vector<DeclaredSize> sizes;
  for (const Box& associations : *children) {
    if (associations.type != "ipma") continue;
    FieldReader reader(associations.body);
    const auto version = reader.read(1);
    const bool wideIndex = (reader.read(3) & 1) != 0;
    const auto entries = reader.read(4);
    for (uint64_t i = 0; i < entries && reader.ok(); ++i) {
      const auto item = uint32_t(reader.read(version < 1 ? 2 : 4));
      const auto count = reader.read(1);
      for (uint64_t a = 0; a < count && reader.ok(); ++a) {
        // The top bit marks a property as essential and is no part of the index. A narrow 0x83 is
        // index 3, which is element 2 of the vector because indexes count from 1; 0 stands for no
        // property.
        const auto index = reader.read(wideIndex ? 2 : 1) & (wideIndex ? 0x7FFF : 0x7F);
        if (index == 0 || index > properties->size() || (*properties)[index - 1].type != "ispe") continue;
        FieldReader size((*properties)[index - 1].body);
        size.read(4);
        const auto width = size.read(4);
        const auto height = size.read(4);
        if (!size.ok()) return std::nullopt;
        sizes.push_back({item, "size property", width, height});
      }
    }
    if (!reader.ok()) return std::nullopt;
  }
  return sizes;
}

// The first `wanted` bytes of an item's data, gathered from its extents.
std::optional<std::vector<uint8_t>> leadingBytes(const Location& location, Bytes file, Bytes itemData,
                                                 size_t wanted) {
  // Methods 0 and 1 are supported; data built from other items is refused.
  if (location.constructionMethod > 1) return std::nullopt;
  const Bytes source = location.constructionMethod == 0 ? file : itemData;
  std::vector<uint8_t> bytes;
  for (const Extent& extent : location.extents) {
    if (bytes.size() >= wanted) break;
    const uint64_t start = location.baseOffset + extent.offset;
    // The first test catches a sum that wrapped past 64 bits, the second a start beyond the
    // source. Without them the subtraction below could wrap.
    if (start < extent.offset || start > source.size()) return std::nullopt;
    const uint64_t available = source.size() - start;
    const uint64_t length = extent.length == 0 ? available : extent.length;
    // An extent has to fit as a whole, even when only its first bytes are needed.
    if (length > available) return std::nullopt;
    // With 12 bytes wanted and extents of 8 and 100, this takes 8 and then 4. Extents that run out
    // early give a shorter result, not a failure, so the caller checks the length.
    const auto taken = size_t(std::min<uint64_t>(length, wanted - bytes.size()));
    bytes.insert(bytes.end(), source.begin() + ptrdiff_t(start), source.begin() + ptrdiff_t(start + taken));
  }
  return bytes;
}

// A grid's output size follows version, flags, rows and columns; an
// overlay's canvas follows version, flags and four colour components. The
// flags' low bit makes the fields 32 bits wide instead of 16.
std::optional<DeclaredSize> canvasSize(uint32_t item, std::string_view type, const Location& location,
                                       Bytes file, Bytes itemData) {
  // An overlay has 1 + 1 + 4 * 2 = 10 bytes ahead of its size. The 8 added below cover two 32-bit
  // fields; with 16-bit fields the data may rightly be shorter.
  const size_t sizesAt = type == "grid" ? 4 : 10;
  const auto bytes = leadingBytes(location, file, itemData, sizesAt + 8);
  if (!bytes || bytes->size() < 2) return std::nullopt;
  const size_t fieldBytes = ((*bytes)[1] & 1) != 0 ? 4 : 2;
  // The min keeps subspan in range for short data, whose reads then fail. Grid data 00 00 01 01 02
  // 00 01 00 gives 512 by 256.
  FieldReader reader(Bytes(*bytes).subspan(std::min(sizesAt, bytes->size())));
  const auto width = reader.read(fieldBytes);
  const auto height = reader.read(fieldBytes);
  if (!reader.ok()) return std::nullopt;
  return DeclaredSize{item, type == "grid" ? "grid" : "overlay", width, height};
}

}  // namespace

bool HeifDeclaredSizes::areWithinLimits(std::span<const uint8_t> data) {
  const std::string problem = problemWith(data);
  if (problem.empty()) return true;
  logWarning("HEIC refused before decoding: {}", problem);
  return false;
}

std::string HeifDeclaredSizes::problemWith(std::span<const uint8_t> data) {
  const auto meta = metaChildren(data);
  if (!meta) return "its meta box is missing or does not fit in the file";
  const Box* itemInfo = find(*meta, "iinf");
  const Box* itemLocation = find(*meta, "iloc");
  const Box* itemProperties = find(*meta, "iprp");
  // May be absent. An item located in it then has an empty source, and its canvas cannot be read.
  const Box* itemData = find(*meta, "idat");
  const auto types = itemInfo ? itemTypes(*itemInfo) : std::nullopt;
  const auto locations = itemLocation ? itemLocations(*itemLocation) : std::nullopt;
  auto sizes = itemProperties ? sizeProperties(*itemProperties) : std::nullopt;
  // A missing iinf, iloc or iprp box is treated like a damaged one.
  if (!types || !locations || !sizes) return "its item information, locations or properties are damaged";
  for (const auto& [item, type] : *types) {
    if (type != "grid" && type != "iovl") continue;
    const auto location = locations->find(item);
    const auto canvas = location == locations->end() ? std::nullopt
                                                     : canvasSize(item, type, location->second, data,
                                                                  itemData ? itemData->body : Bytes{});
    if (!canvas) return fmt::format("the {} data of item {} cannot be read", type, item);
    // Joins the ispe sizes, so an item can be listed twice and both of its sizes must pass the
    // check below.
    sizes->push_back(*canvas);
  }
  for (const DeclaredSize& size : *sizes) {
    // Both values come from fields of at most 32 bits, so the casts cannot turn them negative.
    if (!ImageHeader::isWithinPixelLimit(int64_t(size.width), int64_t(size.height)))
      return fmt::format("item {} declares a {} of {}x{} pixels, beyond the {} pixels a picture may have",
                         size.item, size.what, size.width, size.height, ImageHeader::kMaximumPixelCount);
  }
  return {};
}

}  // namespace plat::imageio
