// Object removal's scan for the marked pixels (alpha below 255) of a
// picture: their first and last column and row and their count, gathered per
// threadgroup first, so that only those five numbers are read back.

//! kernel inpaint_mark_bounds
layout(local_size_x = 16, local_size_y = 16) in;
layout(binding = 0) uniform sampler2D markedPicture;
layout(std430, binding = 0) buffer MarkBounds { uint markFirstX; uint markFirstY; uint markLastX; uint markLastY; uint markCount; };
shared uint groupFirstX;
shared uint groupFirstY;
shared uint groupLastX;
shared uint groupLastY;
shared uint groupCount;
void main() {
  if (gl_LocalInvocationIndex == 0u) {
    groupFirstX = 0xffffffffu;
    groupFirstY = 0xffffffffu;
    groupLastX = 0u;
    groupLastY = 0u;
    groupCount = 0u;
  }
  barrier();
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (all(lessThan(p, textureSize(markedPicture, 0))) && texelFetch(markedPicture, p, 0).a < 1.0) {
    atomicMin(groupFirstX, uint(p.x));
    atomicMin(groupFirstY, uint(p.y));
    atomicMax(groupLastX, uint(p.x));
    atomicMax(groupLastY, uint(p.y));
    atomicAdd(groupCount, 1u);
  }
  barrier();
  if (gl_LocalInvocationIndex == 0u && groupCount > 0u) {
    atomicMin(markFirstX, groupFirstX);
    atomicMin(markFirstY, groupFirstY);
    atomicMax(markLastX, groupLastX);
    atomicMax(markLastY, groupLastY);
    atomicAdd(markCount, groupCount);
  }
}
