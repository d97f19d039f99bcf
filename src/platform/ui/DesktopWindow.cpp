#include "platform/ui/DesktopWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/foundation/DisplayLink.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/WindowSurface.h"
#include "platform/photos/Pasteboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/DropInteraction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NativeWindowHandle.h"
#include "platform/ui/SdlClipboardBackend.h"
#include "platform/ui/WindowSystemErrors.h"
#include "platform/ui/WindowSystemEventClock.h"

namespace plat::ui {

namespace {

struct SdlDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

// Keeps SDL's video subsystem up while a window needs it.
class VideoSubsystem {
 public:
  VideoSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
  ~VideoSubsystem() {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// The keys with a name of their own; letters, digits and function keys go
// by range.
Key namedKey(SDL_Keycode code) {
  static const std::pair<SDL_Keycode, Key> table[] = {
      {SDLK_BACKSPACE, Key::Backspace}, {SDLK_DELETE, Key::Delete}, {SDLK_LEFT, Key::Left},
      {SDLK_RIGHT, Key::Right},         {SDLK_UP, Key::Up},         {SDLK_DOWN, Key::Down},
      {SDLK_HOME, Key::Home},           {SDLK_END, Key::End},       {SDLK_PAGEUP, Key::PageUp},
      {SDLK_PAGEDOWN, Key::PageDown},   {SDLK_INSERT, Key::Insert}, {SDLK_RETURN, Key::Return},
      {SDLK_KP_ENTER, Key::Return},     {SDLK_TAB, Key::Tab},       {SDLK_ESCAPE, Key::Escape},
      {SDLK_SPACE, Key::Space}};
  for (const auto& [sdl, key] : table) {
    if (sdl == code) return key;
  }
  return Key::Other;
}

Key keyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
  return namedKey(code);
}

uint32_t modifiersFromSdl(uint16_t mod) {
  uint32_t modifiers = KeyModifierNone;
  if (mod & KMOD_SHIFT) modifiers |= KeyModifierShift;
  if (mod & KMOD_CTRL) modifiers |= KeyModifierControl;
  if (mod & KMOD_ALT) modifiers |= KeyModifierAlt;
  return modifiers;
}

KeyPress keyPressFromSdl(const SDL_KeyboardEvent& event) {
  return {keyFromSdl(event.keysym.sym), modifiersFromSdl(event.keysym.mod), event.keysym.sym};
}

// Ctrl+Q ends the program as closing its window does.
bool isQuitShortcut(const SDL_KeyboardEvent& event) {
  return event.keysym.sym == SDLK_q && (event.keysym.mod & KMOD_CTRL) != 0;
}

std::optional<MouseButton> mouseButtonFromSdl(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    default:
      return std::nullopt;
  }
}

// The wheel in steps, away from the user and to the right positive; a
// touchpad's fractions kept.
WheelDelta wheelDeltaFromSdl(const SDL_MouseWheelEvent& wheel) {
  const double flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
  return {flip * double(wheel.preciseX), flip * double(wheel.preciseY)};
}

bool isMouseEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      return event.motion.which != SDL_TOUCH_MOUSEID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return event.button.which != SDL_TOUCH_MOUSEID;
    case SDL_MOUSEWHEEL:
      return event.wheel.which != SDL_TOUCH_MOUSEID;
    default:
      return false;
  }
}

// The largest window of at most the largest size, scaled down evenly to
// fit the display's usable area.
constexpr Size kLargestFirstWindow{1366, 1024};

}  // namespace

struct DesktopWindow::Impl {
  std::unique_ptr<VideoSubsystem> video;
  // A window destroyed from outside, or its connection closed, is taken as a
  // close. Declared before the window so that it goes after it: destroying a
  // window that is gone brings errors of its own.
  std::unique_ptr<WindowSystemErrors> windowSystemErrors;
  std::shared_ptr<Window> window;
  std::unique_ptr<SDL_Window, SdlDeleter> sdlWindow;
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer;
  std::unique_ptr<SDL_Texture, SdlDeleter> texture;
  // The GPU path: the tree composited and shown on the window's own surface.
  std::unique_ptr<Compositor> compositor;
  std::unique_ptr<gpu::WindowSurface> surface;
  unsigned long x11Window = 0;
  int textureWidth = 0;
  int textureHeight = 0;
  uint64_t presentedChange = 0;
  bool presentedOnce = false;
  std::function<void()> framePresented;
  bool closeRequested = false;
  uint32_t wakeEvent = 0;
  std::unique_ptr<TouchSynthesizer> touches;
  std::unique_ptr<DesktopInput> input;
  std::shared_ptr<DisplayLink> link;
  std::vector<std::filesystem::path> droppedFiles;
  // SDL stamps events in milliseconds of its own, taken when it reads them;
  // events are placed on the run loop's clock from the last moment the queue
  // was seen empty.
  uint32_t drainedTicks = 0;
  double drainedTime = 0;
  // Pointer events carry the window system's time instead: SDL hands over
  // the window-system message just before the events it makes of it.
  WindowSystemEventClock windowSystemClock;
  std::optional<double> pointerEventTime;
  // When the event being handled happened; touches carry it.
  double eventTime = 0;

  static double clockNow() { return RunLoop::main().clock()->now(); }

  double readTimeOf(const SDL_Event& event) const {
    const uint32_t since = event.common.timestamp - drainedTicks;  // wraps with the ticks
    return since > 0x7fffffffu ? drainedTime : drainedTime + since / 1000.0;
  }

  double timeOf(const SDL_Event& event) {
    double time = readTimeOf(event);
    if (pointerEventTime && isMouseEvent(event)) {
      time = *pointerEventTime;
      pointerEventTime.reset();
    }
    return std::clamp(time, eventTime, std::max(eventTime, clockNow()));
  }

  // The message is stamped when SDL read it off the window system's queue.
  void noteWindowSystemMessage(const SDL_Event& event) {
    const SDL_SysWMmsg* message = event.syswm.msg;
    const auto serverTime = message ? WindowSystemEventClock::pointerEventTime(*message) : std::nullopt;
    pointerEventTime.reset();
    if (serverTime) pointerEventTime = windowSystemClock.place(*serverTime, readTimeOf(event));
  }

  void noteDrained() {
    drainedTicks = SDL_GetTicks();
    drainedTime = clockNow();
  }

  void handleAll() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleStamped(event);
    noteDrained();
    if (windowGone() && !closeRequested) {
      logWarning("DesktopWindow : the window system {}; closing",
                 WindowSystemErrors::connectionLost() ? "closed the connection" : "destroyed the window");
      quit();
    }
  }

  bool windowGone() const { return windowSystemErrors && windowSystemErrors->windowGone(); }

  // Over a lost connection SDL would wait without end for the window
  // system's answer to their destruction (the window's unmapping); the
  // process ends without them.
  void leaveTheWindowSystemsObjects() {
    (void)texture.release();
    (void)renderer.release();
    (void)sdlWindow.release();
    (void)video.release();
  }

  void handleStamped(const SDL_Event& event) {
    if (event.type == SDL_SYSWMEVENT) {
      noteWindowSystemMessage(event);
      return;
    }
    // The wake-up is stamped when another thread sends it, later than the
    // pointer events SDL reads after it may have happened.
    if (event.type == wakeEvent) return;
    eventTime = timeOf(event);
    handle(event);
  }

  Size windowSize() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(sdlWindow.get(), &width, &height);
    return {static_cast<double>(width), static_cast<double>(height)};
  }

  // Only X11 windows can take an EGL surface here; the device must learn the
  // display before anything else made it, so a second window or an earlier
  // GPU user falls back to the CPU path.
  bool startGpuPresentation() {
    const auto native = NativeWindowHandle::x11Of(sdlWindow.get());
    if (!native) return false;
    gpu::Device::configureDisplay({.platform = 1, .nativeDisplay = native->x11Display});
    auto device = gpu::Device::systemDefault();
    if (!device) return false;
    x11Window = native->x11Window;
    surface = gpu::WindowSurface::create(device, &x11Window);
    if (surface) compositor = Compositor::create();
    if (!surface || !compositor) {
      surface.reset();
      compositor.reset();
      return false;
    }
    return true;
  }

  void pixelSize(int& width, int& height) const {
    if (renderer) {
      SDL_GetRendererOutputSize(renderer.get(), &width, &height);
    } else {
      SDL_GetWindowSizeInPixels(sdlWindow.get(), &width, &height);
    }
  }

  void updateScreen() {
    const Size size = windowSize();
    int pixelWidth = 0, pixelHeight = 0;
    pixelSize(pixelWidth, pixelHeight);
    Screen& screen = window->screen();
    if (!screen.setSize(size)) return;
    if (size.width > 0 && pixelWidth > 0) screen.setScale(pixelWidth / size.width);
    window->screenDidChangeSize();
  }

  void handleWindowEvent(const SDL_WindowEvent& event) {
    Application& application = Application::shared();
    switch (event.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        updateScreen();
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
        // The window's pixels are not kept while it is unmapped or covered
        // (nor before the first map): show the tree again.
        presentedOnce = false;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        input->cancelAll();
        application.willResignActive();
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        application.didBecomeActive();
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        application.didEnterBackground();
        break;
      case SDL_WINDOWEVENT_RESTORED:
        if (application.applicationState() == ApplicationState::Background) application.willEnterForeground();
        break;
      default:
        break;
    }
  }

  void quit() {
    closeRequested = true;
    Application::shared().willTerminate();
    RunLoop::main().stop();
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        quit();
        break;
      case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        handleButton(event.button);
        break;
      case SDL_MOUSEMOTION:
        // Touch screens also send emulated mouse events; their fingers count once.
        if (event.motion.which != SDL_TOUCH_MOUSEID)
          input->mouseMove({double(event.motion.x), double(event.motion.y)});
        break;
      case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        input->wheel({double(x), double(y)}, wheelDeltaFromSdl(event.wheel),
                     modifiersFromSdl(SDL_GetModState()));
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        handleFinger(event.tfinger, event.type);
        break;
      case SDL_KEYDOWN:
        if (isQuitShortcut(event.key)) {
          quit();
          break;
        }
        input->keyDown(keyPressFromSdl(event.key));
        break;
      case SDL_TEXTINPUT:
        input->textInput(event.text.text);
        break;
      case SDL_DROPBEGIN:
        droppedFiles.clear();
        break;
      case SDL_DROPFILE:
        if (event.drop.file) {
          droppedFiles.emplace_back(event.drop.file);
          SDL_free(event.drop.file);
        }
        break;
      case SDL_DROPCOMPLETE: {
        // SDL gives no drop position; the pointer is over the window then.
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        DropInteraction::deliverDroppedFiles(*window, std::move(droppedFiles), {double(x), double(y)});
        droppedFiles.clear();
        break;
      }
      default:
        break;
    }
  }

  void handleButton(const SDL_MouseButtonEvent& event) {
    const auto button = mouseButtonFromSdl(event.button);
    if (event.which == SDL_TOUCH_MOUSEID || !button) return;
    const Point point{double(event.x), double(event.y)};
    if (event.type == SDL_MOUSEBUTTONDOWN) {
      input->mouseDown(point, *button, modifiersFromSdl(SDL_GetModState()), event.clicks);
    } else {
      input->mouseUp(point, *button);
    }
  }

  void handleFinger(const SDL_TouchFingerEvent& finger, uint32_t type) {
    const Size size = windowSize();
    const Point point{finger.x * size.width, finger.y * size.height};
    if (type == SDL_FINGERDOWN) {
      input->fingerDown(finger.fingerId, point);
    } else if (type == SDL_FINGERMOTION) {
      input->fingerMove(finger.fingerId, point);
    } else {
      input->fingerUp(finger.fingerId, point);
    }
  }

  bool ensureTexture(int width, int height) {
    if (texture && textureWidth == width && textureHeight == height) return true;
    texture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                    width, height));
    textureWidth = texture ? width : 0;
    textureHeight = texture ? height : 0;
    if (!texture)
      logError("DesktopWindow : cannot make a {} x {} texture: {}", width, height, SDL_GetError());
    return texture != nullptr;
  }
};

DesktopWindow::DesktopWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DesktopWindow::~DesktopWindow() {
  Keyboard::shared().setTextInputHook({});
  if (impl_->link) impl_->link->invalidate();
  RunLoop::main().setEventSource({});
  if (WindowSystemErrors::connectionLost()) impl_->leaveTheWindowSystemsObjects();
}

bool DesktopWindow::prepareGpuPresentation() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL tells its display only through a window; a hidden one is enough.
  std::unique_ptr<SDL_Window, SdlDeleter> probe(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN));
  if (!probe) return false;
  const auto native = NativeWindowHandle::x11Of(probe.get());
  if (!native) return false;
  return gpu::Device::configureDisplay({.platform = 1, .nativeDisplay = native->x11Display});
}

Size DesktopWindow::fittedWindowSize(Size usableArea) {
  const double fit = std::min(
      {1.0, usableArea.width / kLargestFirstWindow.width, usableArea.height / kLargestFirstWindow.height});
  if (!(fit > 0)) return kLargestFirstWindow;
  return {std::round(kLargestFirstWindow.width * fit), std::round(kLargestFirstWindow.height * fit)};
}

Size DesktopWindow::firstWindowSize() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    logWarning("DesktopWindow : the display's usable area is unknown ({}); opening at {} x {}",
               SDL_GetError(), kLargestFirstWindow.width, kLargestFirstWindow.height);
    return kLargestFirstWindow;
  }
  return fittedWindowSize({double(usable.w), double(usable.h)});
}

std::unique_ptr<DesktopWindow> DesktopWindow::create(std::shared_ptr<Window> window,
                                                     DesktopWindowOptions options) {
  if (!window) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->video = std::make_unique<VideoSubsystem>();
  if (!impl->video->ok()) {
    logError("DesktopWindow : no video device: {}", SDL_GetError());
    return nullptr;
  }
  const Size size = options.size ? *options.size : firstWindowSize();
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  impl->sdlWindow.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                         SDL_WINDOWPOS_CENTERED, static_cast<int>(std::lround(size.width)),
                                         static_cast<int>(std::lround(size.height)), flags));
  if (!impl->sdlWindow) {
    logError("DesktopWindow : cannot open a window: {}", SDL_GetError());
    return nullptr;
  }
  if (!impl->startGpuPresentation()) {
    impl->renderer.reset(SDL_CreateRenderer(impl->sdlWindow.get(), -1, 0));
    if (!impl->renderer)
      impl->renderer.reset(SDL_CreateRenderer(impl->sdlWindow.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!impl->renderer && !impl->compositor) {
    logError("DesktopWindow : cannot draw into the window: {}", SDL_GetError());
    return nullptr;
  }
  if (const auto native = NativeWindowHandle::x11Of(impl->sdlWindow.get()))
    impl->windowSystemErrors = WindowSystemErrors::watch(native->x11Window, native->x11Display);
  impl->window = std::move(window);
  impl->framePresented = std::move(options.framePresented);
  Impl* raw = impl.get();
  impl->eventTime = Impl::clockNow();
  impl->noteDrained();
  impl->touches = std::make_unique<TouchSynthesizer>([raw] { return raw->eventTime; });
  impl->input = std::make_unique<DesktopInput>(*impl->touches, [raw] { return raw->window.get(); });
  impl->wakeEvent = SDL_RegisterEvents(1);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // Text input (and an input method's window) only while a field has focus.
  SDL_StopTextInput();
  Keyboard::shared().setTextInputHook([](bool on) { on ? SDL_StartTextInput() : SDL_StopTextInput(); });
  photos::Pasteboard::general().setBackend(std::make_shared<SdlClipboardBackend>());
  impl->updateScreen();
  impl->window->makeKeyAndVisible();
  return std::unique_ptr<DesktopWindow>(new DesktopWindow(std::move(impl)));
}

bool DesktopWindow::pumpEvents() {
  impl_->handleAll();
  return !impl_->closeRequested;
}

bool DesktopWindow::isCloseRequested() const {
  return impl_->closeRequested;
}

bool DesktopWindow::presentIfChanged() {
  const bool shown = showFrameIfChanged();
  if (shown && impl_->framePresented) impl_->framePresented();
  return shown;
}

bool DesktopWindow::showFrameIfChanged() {
  if (impl_->windowGone()) return false;
  if (impl_->presentedOnce && impl_->presentedChange == View::changeCount()) return false;
  // A GPU slower than the display link would otherwise queue frames without
  // end, and everything queued behind them would wait longer and longer.
  if (impl_->compositor && impl_->compositor->frameInFlight()) return false;
  if (impl_->compositor) {
    const auto frame = impl_->compositor->render(*impl_->window, impl_->window->screen().scale());
    impl_->presentedChange = View::changeCount();
    impl_->presentedOnce = true;
    if (!frame) return false;
    int width = 0, height = 0;
    impl_->pixelSize(width, height);
    impl_->surface->present(frame, static_cast<uint32_t>(std::max(width, 1)),
                            static_cast<uint32_t>(std::max(height, 1)));
    return true;
  }
  const graphics::Image frame = impl_->window->snapshot(impl_->window->screen().scale());
  impl_->presentedChange = View::changeCount();
  impl_->presentedOnce = true;
  if (frame.isEmpty() || !impl_->ensureTexture(frame.pixelWidth(), frame.pixelHeight())) return false;
  SDL_UpdateTexture(impl_->texture.get(), nullptr, frame.pixels().data(), frame.bytesPerRow());
  SDL_SetRenderDrawColor(impl_->renderer.get(), 0, 0, 0, 255);
  SDL_RenderClear(impl_->renderer.get());
  SDL_RenderCopy(impl_->renderer.get(), impl_->texture.get(), nullptr, nullptr);
  SDL_RenderPresent(impl_->renderer.get());
  return true;
}

void DesktopWindow::attachToMainRunLoop() {
  Impl* impl = impl_.get();
  const uint32_t wakeEvent = impl->wakeEvent;
  RunLoop::main().setEventSource({
      .poll = [this] { pumpEvents(); },
      .wait =
          [](double seconds) { SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(seconds * 1000))); },
      .wake =
          [wakeEvent] {
            SDL_Event event{};
            event.type = wakeEvent;
            SDL_PushEvent(&event);
          },
  });
  if (!impl->link) {
    impl->link = DisplayLink::create([this](DisplayLink&) { presentIfChanged(); });
    impl->link->addToMainRunLoop();
  }
}

}  // namespace plat::ui
