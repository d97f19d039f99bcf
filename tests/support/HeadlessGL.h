#pragma once

#include <memory>
#include <string>

namespace testsupport {

// An OpenGL 4.5 core context with no surface (EGL on Mesa), current on the
// calling thread for the object's lifetime. Proves GPU work runs without a
// display.
class HeadlessGL {
 public:
  // Empty when the machine cannot make such a context; `error` says why.
  static std::unique_ptr<HeadlessGL> create(std::string& error);
  HeadlessGL() = default;
  ~HeadlessGL();
  HeadlessGL(const HeadlessGL&) = delete;
  HeadlessGL& operator=(const HeadlessGL&) = delete;

  std::string renderer() const;

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace testsupport
