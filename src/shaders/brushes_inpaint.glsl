// Inpainting: the kernels of the patch-match nearest-neighbour field. A field
// entry maps a destination pixel to a source pixel (x + y x source width) and
// holds the distance of their patches: the mean squared difference of the
// stored Lab colours over the patch, or kNNFInvalidDistance when the source
// patch leaves the source or covers a hole of the marker (red below 0.5).
// A distance of 0 cannot be bettered, so the search kernels keep such
// entries at once; away from the hole that is every identity match.
// The search kernels read the field as the last pass left it (buffer 1) and
// write the next one (buffer 0): no invocation sees another's write, so a
// pass gives the same field at any number of threads and in any order.
// Random numbers come from the seed and the pixel's position only.
// Every kernel runs one 8 x 8 threadgroup per tile of a list (the tiles of
// its destination that can change), so a pixel's threadgroup is the one a
// dispatch over the whole destination would give it.

struct NNFEntry {
  int sourceIndex;
  float distance;
};

#define NNF_UNIFORMS(b) layout(std430, binding = b) readonly buffer NNFUniformBlock { uint dstWidth; uint dstHeight; uint srcWidth; uint srcHeight; int patchSize; int halfPatchSize; float seed; uint forwardBits; float rangeWidth; float rangeHeight; }

// The field at buffer 0, as every kernel but the copying and rescaling ones
// binds it (those name their two fields themselves); what the search kernels
// write.
layout(std430, binding = 0) buffer NNFField { NNFEntry field[]; };
// The field the search kernels read: the last pass's.
layout(std430, binding = 1) readonly buffer NNFLastPass { NNFEntry lastPass[]; };

// The images of the search and rendering kernels; the rescaling kernels
// name their own.
layout(binding = 0) uniform sampler2D sourceTexture;
layout(binding = 1) uniform sampler2D destinationTexture;
layout(binding = 2) uniform sampler2D markerTexture;
// What the rendering kernels write.
layout(binding = 1, rgba8) uniform writeonly image2D targetImage;

const float kNNFInvalidDistance = 1000.0;

// The tiles of a dispatch, in tile units, row-major; the dispatch has
// kNNFTileGroupsAcross threadgroups across and as many rows as the list needs.
layout(std430, binding = 6) readonly buffer NNFTiles { ivec2 nnfTiles[]; };
const uint kNNFTileGroupsAcross = 256u;

// This invocation's pixel; (-1, -1) past the end of the list.
ivec2 nnfTilePixel() {
  uint tile = gl_WorkGroupID.y * kNNFTileGroupsAcross + gl_WorkGroupID.x;
  if (tile >= uint(nnfTiles.length())) return ivec2(-1);
  return nnfTiles[tile] * 8 + ivec2(gl_LocalInvocationID.xy);
}

// Integer division runs lane by lane on a CPU device: the row comes from a
// float quotient instead, within one of the true one for the indices of any
// field (below 2^24), and corrected to it.
ivec2 nnfPosition(int index, int width) {
  int i = max(index, 0);
  int y = int(float(i) / float(width));
  y += (y + 1) * width <= i ? 1 : 0;
  y -= y * width > i ? 1 : 0;
  return ivec2(i - y * width, y);
}

int nnfIndex(ivec2 position, int width) { return position.x + position.y * width; }

bool nnfInside(ivec2 p, ivec2 size) { return all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, size)); }

// Where a source patch may lie: wholly inside the source.
ivec2 nnfClampToSource(ivec2 q, ivec2 sourceSize, int halfPatch) {
  return clamp(q, ivec2(halfPatch), max(sourceSize - 1 - halfPatch, ivec2(halfPatch)));
}

uint nnfHash(uint x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

vec2 nnfRandom2(float seed, ivec2 p, uint draw) {
  uint h = nnfHash(floatBitsToUint(seed) ^ nnfHash(uint(p.x) ^ nnfHash(uint(p.y) ^ nnfHash(draw))));
  uint g = nnfHash(h ^ 0x9e3779b9u);
  return vec2(float(h >> 8), float(g >> 8)) / 16777216.0;
}

// The patch distance of destination pixel p matched to source pixel q. Stops
// early (answering a value of at least `limit`) once the partial sum shows the
// match cannot beat `limit`.
float nnfPatchDistance(sampler2D source, sampler2D destination, sampler2D marker, ivec2 p, ivec2 q,
                       int halfPatch, float limit) {
  ivec2 sourceSize = textureSize(source, 0);
  if (any(lessThan(q, ivec2(halfPatch))) || any(greaterThanEqual(q, sourceSize - halfPatch))) {
    return kNNFInvalidDistance;
  }
  ivec2 destinationSize = textureSize(destination, 0);
  ivec2 markerLast = textureSize(marker, 0) - 1;
  float side = float(2 * halfPatch + 1);
  float bound = limit * side * side;
  float sum = 0.0;
  float count = 0.0;
  for (int dy = -halfPatch; dy <= halfPatch; ++dy) {
    for (int dx = -halfPatch; dx <= halfPatch; ++dx) {
      ivec2 offset = ivec2(dx, dy);
      ivec2 sq = q + offset;
      if (texelFetch(marker, min(sq, markerLast), 0).r < 0.5) return kNNFInvalidDistance;
      ivec2 dp = p + offset;
      if (!nnfInside(dp, destinationSize)) continue;
      vec3 difference = texelFetch(destination, dp, 0).rgb - texelFetch(source, sq, 0).rgb;
      sum += dot(difference, difference);
      count += 1.0;
    }
    if (sum >= bound) return max(limit, sum / side / side);
  }
  return count > 0.0 ? sum / count : kNNFInvalidDistance;
}

// Keeps `candidate` when its distance is lower than the best so far.
void nnfConsider(sampler2D source, sampler2D destination, sampler2D marker, ivec2 p, ivec2 candidate,
                 int halfPatch, inout ivec2 best, inout float bestDistance) {
  candidate = nnfClampToSource(candidate, textureSize(source, 0), halfPatch);
  if (candidate == best) return;
  float distance = nnfPatchDistance(source, destination, marker, p, candidate, halfPatch, bestDistance);
  if (distance < bestDistance) {
    best = candidate;
    bestDistance = distance;
  }
}

// How the weighted rendering weighs a stored distance: as it is, or as its
// absolute standard score (`scores`: mean and deviation), in double precision
// as the field's CPU normalisation computes it.
struct NNFScoring {
  bool normalise;
  double mean;
  double deviation;
};
float nnfWeightDistance(float distance, NNFScoring scores) {
  if (!scores.normalise) return distance;
  return scores.deviation > 0.0lf ? float(abs((double(distance) - scores.mean) / scores.deviation)) : 0.0;
}

// The colour that the patches covering p vote for. Each patch centred at n
// predicts the source pixel at its match plus p - n; a weight comes from the
// (weighed) distance of n's match and, with weights, from the marker's alpha
// at n. Without any vote the source's own pixel.
vec3 nnfVote(sampler2D source, ivec2 p, ivec2 destinationSize, int sourceWidth, int halfPatch, bool weighted,
             sampler2D weights, NNFScoring scores) {
  ivec2 sourceSize = textureSize(source, 0);
  vec3 sum = vec3(0.0);
  float total = 0.0;
  vec3 plainSum = vec3(0.0);
  float plainCount = 0.0;
  for (int dy = -halfPatch; dy <= halfPatch; ++dy) {
    for (int dx = -halfPatch; dx <= halfPatch; ++dx) {
      ivec2 offset = ivec2(dx, dy);
      ivec2 n = p - offset;
      if (!nnfInside(n, destinationSize)) continue;
      NNFEntry entry = field[nnfIndex(n, destinationSize.x)];
      ivec2 sp = nnfPosition(entry.sourceIndex, sourceWidth) + offset;
      if (!nnfInside(sp, sourceSize)) continue;
      vec3 colour = texelFetch(source, sp, 0).rgb;
      plainSum += colour;
      plainCount += 1.0;
      if (weighted) {
        float w = exp(-nnfWeightDistance(entry.distance, scores)) * (0.5 + 0.5 * texelFetch(weights, n, 0).a);
        sum += w * colour;
        total += w;
      }
    }
  }
  if (weighted && total > 1e-6) return sum / total;
  if (plainCount > 0.0) return plainSum / plainCount;
  return texelFetch(source, min(p, sourceSize - 1), 0).rgb;
}

// Tries the match of the neighbour at p + offset, moved back by the offset.
void nnfTryNeighbour(ivec2 p, ivec2 offset, ivec2 size, int sourceWidth, int halfPatch, inout ivec2 best,
                     inout float bestDistance) {
  ivec2 neighbour = p + offset;
  if (!nnfInside(neighbour, size)) return;
  ivec2 candidate = nnfPosition(lastPass[nnfIndex(neighbour, size.x)].sourceIndex, sourceWidth) - offset;
  nnfConsider(sourceTexture, destinationTexture, markerTexture, p, candidate, halfPatch, best, bestDistance);
}

// Whether the stored distances were measured on the images as they are (bit 8
// of forwardBits): every stored distance is a whole measurement, so it is
// then what measuring again would give.
bool nnfStoredDistancesHold(uint bits) { return (bits & 0x100u) != 0u; }

// The start of a search kernel: the pixel, its entry and its match, leaving
// at once outside the field, or with the entry kept where the match is
// perfect. The match's distance is measured again unless the stored ones
// hold, since a rebuild may have changed the destination since it was stored
// (a perfect match lies wholly in the known part, which rebuilds keep).
#define NNF_SEARCH_BEGIN ivec2 p = nnfTilePixel(); ivec2 size = ivec2(dstWidth, dstHeight); if (!nnfInside(p, size)) return; int k = nnfIndex(p, size.x); NNFEntry entry = lastPass[k]; if (entry.distance == 0.0) { field[k] = entry; return; } int width = int(srcWidth); ivec2 best = nnfPosition(entry.sourceIndex, width); float bestDistance = nnfStoredDistancesHold(forwardBits) ? entry.distance : nnfPatchDistance(sourceTexture, destinationTexture, markerTexture, p, best, halfPatchSize, kNNFInvalidDistance)
// The start of a rendering kernel: the pixel, leaving at once outside the target.
#define NNF_RENDER_BEGIN ivec2 p = nnfTilePixel(); ivec2 size = imageSize(targetImage); if (!nnfInside(p, size)) return

//! kernel random_init_nnf
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(1);
void main() {
  ivec2 p = nnfTilePixel();
  if (!nnfInside(p, ivec2(dstWidth, dstHeight))) return;
  ivec2 sourceSize = ivec2(srcWidth, srcHeight);
  vec2 r = nnfRandom2(seed, p, 0u);
  ivec2 q = nnfClampToSource(ivec2(r * vec2(sourceSize)), sourceSize, halfPatchSize);
  float distance = nnfPatchDistance(sourceTexture, destinationTexture, markerTexture, p, q, halfPatchSize,
                                    kNNFInvalidDistance);
  field[nnfIndex(p, int(dstWidth))] = NNFEntry(nnfIndex(q, int(srcWidth)), distance);
}

//! kernel run_iteration_nnf
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(2);
void main() {
  NNF_SEARCH_BEGIN;
  // Propagation from the neighbours already passed in the scan direction.
  int step = (forwardBits & 0xffu) != 0u ? 1 : -1;
  nnfTryNeighbour(p, ivec2(-step, 0), size, width, halfPatchSize, best, bestDistance);
  nnfTryNeighbour(p, ivec2(0, -step), size, width, halfPatchSize, best, bestDistance);
  vec2 radius = vec2(rangeWidth * float(srcWidth), rangeHeight * float(srcHeight));
  uint draw = 1u;
  while (max(radius.x, radius.y) >= 1.0) {
    vec2 r = nnfRandom2(seed, p, draw++) * 2.0 - 1.0;
    nnfConsider(sourceTexture, destinationTexture, markerTexture, p, best + ivec2(round(r * radius)),
                halfPatchSize, best, bestDistance);
    radius *= 0.5;
  }
  field[k] = NNFEntry(nnfIndex(best, width), bestDistance);
}

//! kernel probe_neighbours_nnf
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(2);
// Per entry, 1 where the last probe changed it (read) and where this one does
// (written); outside the tiles 0.
layout(std430, binding = 3) readonly buffer NNFChangedLast { uint changedLast[]; };
layout(std430, binding = 4) writeonly buffer NNFChangedNext { uint changedNext[]; };
// Whether changedLast tells what the last pass changed: it was a probe on the
// images and marker as they are (bit 9 of forwardBits).
bool nnfChangesKnown(uint bits) { return (bits & 0x200u) != 0u; }
// Nothing the last probe read for p changed: it found no candidate better
// than p's match then, and finds the same candidates now.
bool nnfNothingChangedAround(ivec2 p, ivec2 size) {
  const ivec2 offsets[5] = ivec2[5](ivec2(0, 0), ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));
  for (int i = 0; i < 5; ++i) {
    ivec2 n = p + offsets[i];
    if (nnfInside(n, size) && changedLast[nnfIndex(n, size.x)] != 0u) return false;
  }
  return true;
}
void main() {
  ivec2 p = nnfTilePixel();
  ivec2 size = ivec2(dstWidth, dstHeight);
  if (!nnfInside(p, size)) return;
  int k = nnfIndex(p, size.x);
  NNFEntry entry = lastPass[k];
  if (entry.distance == 0.0 || (nnfChangesKnown(forwardBits) && nnfNothingChangedAround(p, size))) {
    field[k] = entry;
    changedNext[k] = 0u;
    return;
  }
  int width = int(srcWidth);
  ivec2 best = nnfPosition(entry.sourceIndex, width);
  float bestDistance = nnfStoredDistancesHold(forwardBits)
                           ? entry.distance
                           : nnfPatchDistance(sourceTexture, destinationTexture, markerTexture, p, best,
                                              halfPatchSize, kNNFInvalidDistance);
  const ivec2 offsets[4] = ivec2[4](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));
  // The order of the four neighbours turns with the seed, so that no side is
  // always seen first.
  uint first = nnfHash(floatBitsToUint(seed)) & 3u;
  for (uint i = 0u; i < 4u; ++i) {
    nnfTryNeighbour(p, offsets[(first + i) & 3u], size, width, halfPatchSize, best, bestDistance);
  }
  NNFEntry result = NNFEntry(nnfIndex(best, width), bestDistance);
  field[k] = result;
  changedNext[k] = result.sourceIndex != entry.sourceIndex || result.distance != entry.distance ? 1u : 0u;
}

//! kernel downsample_nnf
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(2);
layout(std430, binding = 3) readonly buffer NNFSampleSize { int sampleSize; };
// Propagation at a stride: each pixel tries the matches of the pixels
// `sampleSize` away in the eight directions, shifted by their offset.
void main() {
  NNF_SEARCH_BEGIN;
  int stride = max(sampleSize, 1);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) {
        nnfTryNeighbour(p, ivec2(dx, dy) * stride, size, width, halfPatchSize, best, bestDistance);
      }
    }
  }
  field[k] = NNFEntry(nnfIndex(best, width), bestDistance);
}

//! kernel update_distance_nnf
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(1);
void main() {
  ivec2 p = nnfTilePixel();
  if (!nnfInside(p, ivec2(dstWidth, dstHeight))) return;
  int k = nnfIndex(p, int(dstWidth));
  ivec2 q = nnfPosition(field[k].sourceIndex, int(srcWidth));
  field[k].distance = nnfPatchDistance(sourceTexture, destinationTexture, markerTexture, p, q, halfPatchSize,
                                       kNNFInvalidDistance);
}

//! kernel render_image_nnf
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(1);
void main() {
  NNF_RENDER_BEGIN;
  vec3 colour =
      nnfVote(sourceTexture, p, size, int(srcWidth), halfPatchSize, false, sourceTexture, NNFScoring(false, 0.0lf, 0.0lf));
  imageStore(targetImage, p, vec4(colour, 1.0));
}

//! kernel render_image_weighted_nnf
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(1);
layout(std430, binding = 2) readonly buffer NNFScores { double scoreMean; double scoreDeviation; uint normalise; };
void main() {
  NNF_RENDER_BEGIN;
  vec3 colour;
  if (texelFetch(markerTexture, p, 0).r >= 0.5) {
    colour = texelFetch(sourceTexture, min(p, textureSize(sourceTexture, 0) - 1), 0).rgb;
  } else {
    colour = nnfVote(sourceTexture, p, size, int(srcWidth), halfPatchSize, true, markerTexture,
                     NNFScoring(normalise != 0u, scoreMean, scoreDeviation));
  }
  imageStore(targetImage, p, vec4(colour, 1.0));
}

//! kernel render_image_no_patch_nnf
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(1);
void main() {
  NNF_RENDER_BEGIN;
  ivec2 q = nnfPosition(field[nnfIndex(p, size.x)].sourceIndex, int(srcWidth));
  q = min(q, textureSize(sourceTexture, 0) - 1);
  imageStore(targetImage, p, vec4(texelFetch(sourceTexture, q, 0).rgb, 1.0));
}

//! kernel nnf_as_image
layout(local_size_x = 8, local_size_y = 8) in;
NNF_UNIFORMS(1);
void main() {
  NNF_RENDER_BEGIN;
  NNFEntry entry = field[nnfIndex(p, size.x)];
  vec2 q = vec2(nnfPosition(entry.sourceIndex, int(srcWidth)));
  vec2 sourceSize = vec2(textureSize(sourceTexture, 0));
  imageStore(targetImage, p, vec4(q / max(sourceSize - 1.0, vec2(1.0)), clamp(entry.distance, 0.0, 1.0), 1.0));
}

//! kernel clone_nnf
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, binding = 0) writeonly buffer NNFCopy { NNFEntry copy[]; };
layout(std430, binding = 1) readonly buffer NNFOriginal { NNFEntry original[]; };
NNF_UNIFORMS(2);
void main() {
  ivec2 p = nnfTilePixel();
  if (!nnfInside(p, ivec2(dstWidth, dstHeight))) return;
  int k = nnfIndex(p, int(dstWidth));
  copy[k] = original[k];
}

//! kernel scale_up_nnf
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D newDestinationTexture;
layout(binding = 1) uniform sampler2D newSourceTexture;
layout(std430, binding = 0) writeonly buffer NNFFine { NNFEntry fine[]; };
layout(std430, binding = 1) readonly buffer NNFCoarse { NNFEntry coarse[]; };
NNF_UNIFORMS(2);
ivec2 coarseMatch(ivec2 c) { return nnfPosition(coarse[nnfIndex(c, int(dstWidth))].sourceIndex, int(srcWidth)); }
void main() {
  ivec2 p = nnfTilePixel();
  ivec2 fineSize = textureSize(newDestinationTexture, 0);
  if (!nnfInside(p, fineSize)) return;
  ivec2 coarseLast = ivec2(dstWidth, dstHeight) - 1;
  ivec2 c = min(p / 2, coarseLast);
  ivec2 best = nnfClampToSource(coarseMatch(c) * 2 + (p - c * 2), textureSize(newSourceTexture, 0),
                                halfPatchSize);
  float bestDistance = nnfPatchDistance(newSourceTexture, newDestinationTexture, markerTexture, p, best,
                                        halfPatchSize, kNNFInvalidDistance);
  // Where the doubled match does not fit, the coarse neighbours' matches may.
  if (bestDistance > 0.0 && coarse[nnfIndex(c, int(dstWidth))].distance != 0.0) {
    const ivec2 offsets[4] = ivec2[4](ivec2(-1, 0), ivec2(1, 0), ivec2(0, -1), ivec2(0, 1));
    for (int i = 0; i < 4; ++i) {
      ivec2 n = clamp(c + offsets[i], ivec2(0), coarseLast);
      nnfConsider(newSourceTexture, newDestinationTexture, markerTexture, p, coarseMatch(n) * 2 + (p - n * 2),
                  halfPatchSize, best, bestDistance);
    }
  }
  fine[nnfIndex(p, fineSize.x)] = NNFEntry(nnfIndex(best, textureSize(newSourceTexture, 0).x), bestDistance);
}

//! kernel scale_down_nnf
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D newDestinationTexture;
layout(binding = 1) uniform sampler2D newSourceTexture;
layout(std430, binding = 0) writeonly buffer NNFCoarse { NNFEntry coarse[]; };
layout(std430, binding = 1) readonly buffer NNFFine { NNFEntry fine[]; };
NNF_UNIFORMS(2);
void main() {
  ivec2 p = nnfTilePixel();
  ivec2 coarseSize = textureSize(newDestinationTexture, 0);
  if (!nnfInside(p, coarseSize)) return;
  ivec2 f = min(p * 2, ivec2(dstWidth, dstHeight) - 1);
  ivec2 match = nnfPosition(fine[nnfIndex(f, int(dstWidth))].sourceIndex, int(srcWidth)) / 2;
  ivec2 q = nnfClampToSource(match, textureSize(newSourceTexture, 0), halfPatchSize);
  float distance = nnfPatchDistance(newSourceTexture, newDestinationTexture, markerTexture, p, q, halfPatchSize,
                                    kNNFInvalidDistance);
  coarse[nnfIndex(p, coarseSize.x)] = NNFEntry(nnfIndex(q, textureSize(newSourceTexture, 0).x), distance);
}
