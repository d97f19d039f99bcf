/*
 * Creates a GL context without a display, clears a 4 by 4 texture through a framebuffer and checks
 * every pixel read back, using plain GL calls throughout.
 */
#include <gtest/gtest.h>

// Has to precede the include, because glcorearb.h declares the functions themselves only when this
// is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cstdint>

#include "support/HeadlessGL.h"

// CI has no display: this proves GPU tests can run there at all.
TEST(HeadlessContext, ClearsATextureAndReadsItBack) {
  std::string error;
  auto gl = testsupport::HeadlessGL::create(error);
  ASSERT_TRUE(gl) << error;

  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, 4, 4);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  ASSERT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

  const std::array<float, 4> colour{1.0f, 0.5f, 0.0f, 1.0f};
  glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, colour.data());

  std::array<uint8_t, 4 * 4 * 4> pixels{};
  glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(pixels.size()), pixels.data());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  for (size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i + 0], 255);
    // Half of 255 is 127.5, which may be stored as 127 or 128, hence the tolerance; 0 and 1
    // convert exactly.
    EXPECT_NEAR(pixels[i + 1], 128, 1);
    EXPECT_EQ(pixels[i + 2], 0);
    EXPECT_EQ(pixels[i + 3], 255);
  }
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}
