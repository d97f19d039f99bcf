// Object removal's scan for the marked pixels (alpha below 255) of a
// picture: their first and last column and row and their count. Each
// invocation walks a run of kMarkRun pixels of a row and adds what it found
// to the five numbers only when it found a marked pixel, so that only those
// numbers are read back.

//! kernel inpaint_mark_bounds
layout(local_size_x = 64, local_size_y = 1) in;
layout(binding = 0) uniform sampler2D markedPicture;
layout(std430, binding = 0) buffer MarkBounds { uint markFirstX; uint markFirstY; uint markLastX; uint markLastY; uint markCount; };
const int kMarkRun = 16;
void main() {
  ivec2 size = textureSize(markedPicture, 0);
  int y = int(gl_GlobalInvocationID.y);
  int start = int(gl_GlobalInvocationID.x) * kMarkRun;
  if (y >= size.y || start >= size.x) return;
  int end = min(start + kMarkRun, size.x);
  int first = -1;
  int last = -1;
  uint count = 0u;
  for (int x = start; x < end; ++x) {
    if (texelFetch(markedPicture, ivec2(x, y), 0).a < 1.0) {
      if (first < 0) first = x;
      last = x;
      ++count;
    }
  }
  if (count == 0u) return;
  atomicMin(markFirstX, uint(first));
  atomicMin(markFirstY, uint(y));
  atomicMax(markLastX, uint(last));
  atomicMax(markLastY, uint(y));
  atomicAdd(markCount, count);
}
