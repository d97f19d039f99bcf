#pragma once

// The GPU layer's classes, for headers that only name them (pointers,
// references, declarations). Include the class's own header to use it.

namespace plat::gpu {

class Buffer;
struct ClearColor;
struct ColorAttachmentDescriptor;
class CommandBuffer;
class CommandQueue;
class ComputeCommandEncoder;
class ComputePipelineState;
class Device;
struct DisplayConnection;
class DistanceTransform;
class FragmentPass;
class Function;
class GaussianBlur;
class GpuWorker;
class HistogramMatcher;
class ImageHistogram;
class KernelProgram;
class LanczosScale;
struct Limits;
class Morphology;
struct Origin;
struct PixelFormatInfo;
struct ProgramInfo;
struct Region;
class RenderCommandEncoder;
struct RenderPassColorAttachment;
struct RenderPassDescriptor;
struct RenderPipelineDescriptor;
class RenderPipelineState;
struct SamplerDescriptor;
class SamplerState;
class ScratchTexture;
class ShaderLibrary;
struct Size2D;
struct Size3D;
struct StorageBlock;
class Texture;
struct TextureDescriptor;
struct Viewport;
class WindowSurface;

}  // namespace plat::gpu
