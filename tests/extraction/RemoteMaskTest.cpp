// The remote background removal against a loopback server: what each of the
// five services is sent and how its answer becomes the layer's mask, the
// failures that leave the layer alone, the Kova reveal, and the two kept
// variants (the online mask and a mask fetched from an address).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/KPAppInfo.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "extraction/AutoMaskFixture.h"
#include "extraction/KPBGRemovalServices.h"
#include "extraction/KPMask3rdPartyAPI.h"
#include "extraction/KPMaskOnline.h"
#include "extraction/RemoteMaskTransfer.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/RasterCodec.h"
#include "support/FakeHttpServer.h"

namespace {

using namespace automasktest;
using testsupport::CannedResponse;
using testsupport::RecordedRequest;

// The two leading dashes belong to the boundary itself. Multipart framing puts another two in
// front, so a delimiter in the body starts with four, while the Content-Type header shows just
// these two.
constexpr const char* kBoundary = "--6ee875e2289c9";

// Draws into a packed row-major buffer of four bytes per pixel: in a picture 32 wide, pixel (3, 2)
// starts at byte (2 * 32 + 3) * 4 = 268. A failed encoding gives an empty string, which a test
// then sees as an answer without a picture.
std::string pngOf(int width, int height, const std::function<masktest::Rgba(int, int)>& pixel) {
  plat::graphics::Image image(width, height);
  auto bytes = image.mutablePixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto value = pixel(x, y);
      std::copy(value.begin(), value.end(), bytes.begin() + (size_t(y) * width + x) * 4);
    }
  }
  const auto png = plat::imageio::RasterCodec::encode(image, plat::imageio::ImageFormat::Png, 1.0);
  return png ? std::string(png->begin(), png->end()) : std::string();
}

// The service's cut-out: opaque on the left half, transparent on the right.
std::string halfMaskPng(int width = 32, int height = 24) {
  return pngOf(width, height, [width](int x, int) {
    return x < width / 2 ? masktest::Rgba{9, 9, 9, 255} : masktest::Rgba{9, 9, 9, 0};
  });
}

std::string base64(const std::string& bytes) {
  return plat::Base64::encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

struct Event {
  std::string name;
  plat::Value parameters;
};

// Reads the log back as one JSON object per line and skips lines that do not parse to a
// dictionary. A log that does not exist yields no events, so a test can delete the file before a
// run and then count what that run alone wrote. An event without parameters carries a null value.
std::vector<Event> analyticsEvents() {
  std::vector<Event> events;
  std::ifstream in(plat::Analytics::logFilePath());
  for (std::string line; std::getline(in, line);) {
    const auto value = plat::Json::parse(line);
    if (!value || !value->isDictionary()) continue;
    const auto* parameters = value->find("parameters");
    events.push_back({value->find("event")->asString(), parameters ? *parameters : plat::Value()});
  }
  return events;
}

// Joins the layer and history of the base fixture with a loopback server. The chosen service and
// the Kova switch live in shared application state, not in this object, so they are set at the
// start or put back at the end of each test.
class RemoteMaskTest : public AutoMaskFixture {
 protected:
  void SetUp() override {
    AutoMaskFixture::SetUp();
    // Turns the reveal off, so that the mask is applied in the classic way unless a test asks for
    // Kova.
    oZSettings::getSettings().setUseKovaUI(false);
  }
  void TearDown() override {
    // The choice would otherwise outlive the test and reach the next one through the shared
    // KPAppInfo.
    KPAppInfo::info().setBgRemoveType(KPBGRemovalType::None);
    AutoMaskFixture::TearDown();
  }

  // Services 1..5 at the loopback server, each with its own key.
  void configureServices(std::string base = {}) const {
    // An empty base stands for the loopback server; a default argument cannot name the member
    // server_. Tests pass another address to show when the file's entry is refused or overridden.
    if (base.empty()) base = server_.url("");
    auto root = plat::Value::dictionary();
    for (int type = 1; type <= 5; ++type)
      root.getDictionary()->set(std::to_string(type),
                                plat::Value::dictionary({{"url", base}, {"key", keyFor(type)}}));
    // The online mask has an entry of its own, with an address and no key.
    root.getDictionary()->set("online", plat::Value::dictionary({{"url", base}}));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any mask object reads it.
    std::ofstream(oZCommon::getLibraryPathForFileForSession(KPBGRemovalServices::kConfigFileName, false))
        << *plat::Json::serialize(root);
  }
  static std::string keyFor(int type) { return "key-of-service-" + std::to_string(type); }

  // Takes 0 as well as the five service numbers; 0 means that no service is chosen.
  void choose(int type) const { KPAppInfo::info().setBgRemoveType(KPBGRemovalType(type)); }

  // The layer's alpha is the half mask stretched over it: opaque on the left,
  // clear on the right, a few pixels of scaling blur at the seam.
  void expectHalfMask(const std::shared_ptr<KPLayer>& layer, const std::string& when) const {
    const auto alpha = masktest::alphaOf(layer->image());
    const int width = int(layer->image()->size().width);
    const int height = int(layer->image()->size().height);
    // Counts the wrong pixels and checks once, so a bad mask gives one failure rather than
    // thousands. A sixteenth of the width on both sides of the middle is left out: in a layer 320
    // wide, columns 0 to 139 must be at least 250 and columns 180 to 319 at most 5.
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t value = alpha[size_t(y) * width + x];
        if (x < width / 2 - width / 16 && value < 250) ++wrong;
        if (x >= width / 2 + width / 16 && value > 5) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << when;
  }
  // Both halves matter: the alpha must still be the fixture's start value in every pixel, and the
  // undo head must not have moved, so a failed run leaves no empty step behind.
  void expectLayerUnchanged(int headBefore, const std::string& when) const {
    EXPECT_EQ(layerAlpha(), std::vector<uint8_t>(size_t(kLayerWidth) * kLayerHeight, kStartAlpha)) << when;
    EXPECT_EQ(history_->undoHead(), headBefore) << when;
  }

  testsupport::FakeHttpServer server_;
};

// ---- The five services ----

struct ServiceCase {
  // One service as the server sees it: the header that carries the key, the path, the name of the
  // form field, and whether JSON is asked for in the Accept header.
  int type;
  const char* keyHeader;
  const char* path;
  const char* field;
  bool accept;
  // The shapes an answer can take: the picture's bytes as the body, base64 in a top-level
  // "result_b64", or the same field nested inside "data".
  enum { Image, ResultB64, DataResultB64 } answer;
};

// Ordered by type, so service n is kServices[n - 1]; the tests below rely on that when they pick a
// path by index.
constexpr ServiceCase kServices[] = {
    {1, "API-KEY", "/v2.0/remove_image_background", "source_image_file", true, ServiceCase::Image},
    {2, "appkey", "/openapi/api/v1/matting/removebg", "content", true, ServiceCase::Image},
    {3, "x-api-key", "/v1/segment", "image_file", true, ServiceCase::ResultB64},
    {4, "x-api-key", "/remove-background/v1", "image_file", false, ServiceCase::Image},
    {5, "X-API-Key", "/v1.0/removebg", "image_file", true, ServiceCase::DataResultB64},
};

// Wraps the same half mask in the shape the service uses, so one expectation about the layer fits
// all five. The default branch serves DataResultB64.
CannedResponse cutOutAnswer(const ServiceCase& service) {
  const std::string png = halfMaskPng();
  switch (service.answer) {
    case ServiceCase::Image:
      return {200, png, "image/png"};
    case ServiceCase::ResultB64:
      return {200, R"({"result_b64":")" + base64(png) + "\"}", "application/json"};
    default:
      return {200, R"({"code":0,"data":{"result_b64":")" + base64(png) + "\"}}", "application/json"};
  }
}

TEST_F(RemoteMaskTest, EachServiceGetsItsFormAndItsCutOutBecomesTheMask) {
  configureServices();
  for (const auto& service : kServices) {
    SCOPED_TRACE("service " + std::to_string(service.type));
    server_.on("POST", service.path, cutOutAnswer(service));
    choose(service.type);
    // The server keeps its requests over the whole loop, so each round looks for exactly one more
    // than before.
    const size_t before = server_.requests().size();
    const int head = history_->undoHead();
    // Removes the events of the previous round; the count of one below holds for this service
    // alone.
    std::filesystem::remove(plat::Analytics::logFilePath());

    ASSERT_TRUE(KPMask3rdPartyAPI().maskCurrentLayer());

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const RecordedRequest& request = requests.back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, service.path);
    EXPECT_EQ(request.header(service.keyHeader), keyFor(service.type));
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=--6ee875e2289c9");
    // Service 4 is the one that must not ask for JSON: it answers with the picture itself.
    if (service.accept)
      EXPECT_EQ(request.header("Accept"), "application/json");
    else
      EXPECT_NE(request.header("Accept"), "application/json");

    ASSERT_EQ(request.parts.size(), 1u);
    const auto& part = request.parts[0];
    EXPECT_EQ(part.name, service.field);
    EXPECT_EQ(part.filename, "image.jpg");
    EXPECT_EQ(part.contentType, "image/jpg");
    // Decoding the part as JPEG proves that the upload is a whole picture of that format, whatever
    // its headers say, and that a layer of this size is not scaled down.
    const auto upload = plat::imageio::RasterCodec::decode(
        std::span(reinterpret_cast<const uint8_t*>(part.content.data()), part.content.size()),
        plat::imageio::ImageFormat::Jpeg);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->pixelWidth(), kLayerWidth);
    EXPECT_EQ(upload->pixelHeight(), kLayerHeight);

    // The body around the picture, byte for byte.
    KPMask3rdPartyAPI sender;
    // The server hands over the parsed part, not the raw body. A second object therefore builds
    // the request again from the received picture, without sending it, and that body is compared.
    // setupVars comes first because it loads the chosen service, whose field name goes into the
    // form.
    sender.setupVars();
    const auto sent = sender.uploadRequest(
        std::span(reinterpret_cast<const uint8_t*>(part.content.data()), part.content.size()));
    // The first delimiter has no line break before it, unlike the online mask's form further down.
    // The closing one ends in two more dashes.
    const std::string expected = std::string("--") + kBoundary +
                                 "\r\nContent-Disposition: form-data; name=\"" + service.field +
                                 "\"; filename=\"image.jpg\"\r\nContent-Type: image/jpg\r\n\r\n" +
                                 part.content + "\r\n--" + kBoundary + "--\r\n";
    EXPECT_EQ(std::string(sent.httpBody.begin(), sent.httpBody.end()), expected);
    EXPECT_EQ(sent.timeoutInterval, 60.0);

    expectHalfMask(layer_, "after the answer");
    const auto events = analyticsEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "auto_3rd_mask_success");
    EXPECT_EQ(events[0].parameters.find("status")->asInt(), 200);
    expectOneUndoableStep(head, "classic apply");
  }
}

TEST_F(RemoteMaskTest, StatusFailuresSendTheirEventAndLeaveTheLayer) {
  configureServices();
  choose(1);
  // One status from each failing class. Each answer still carries a usable cut-out, so only the
  // status can be the reason for refusing it.
  const struct {
    int status;
    const char* event;
  } cases[] = {{307, "fatal_3rd_mask_redirect"},
               {403, "fatal_3rd_mask_client_error"},
               {503, "fatal_3rd_mask_server_error"}};
  for (const auto& failure : cases) {
    SCOPED_TRACE(failure.status);
    server_.on("POST", kServices[0].path, CannedResponse{failure.status, halfMaskPng(), "image/png"});
    std::filesystem::remove(plat::Analytics::logFilePath());
    const int head = history_->undoHead();
    EXPECT_FALSE(KPMask3rdPartyAPI().maskCurrentLayer());
    expectLayerUnchanged(head, "status failure");
    const auto events = analyticsEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, failure.event);
    EXPECT_EQ(events[0].parameters.find("status")->asInt(), failure.status);
  }
}

// A 2xx answer without a usable picture: the server's message names the
// event, tamed into a short name of letters, digits and "_".
TEST_F(RemoteMaskTest, AnAnswerWithoutPictureIsStatus1000AndNamesItsEvent) {
  configureServices();
  choose(3);
  // A valid picture that compresses to very little, so it is refused for its width of 4097 and not
  // for the length of the answer.
  const std::string tooWide = pngOf(4097, 1, [](int, int) { return masktest::Rgba{1, 1, 1, 255}; });
  const struct {
    CannedResponse answer;
    // How a message becomes a name: a space turns into "_", other characters outside the set are
    // dropped, and 40 characters are kept. "quota/../x y\n<b>!" loses its slashes, dots, newline,
    // brackets and "!" and gives "quotax_yb"; two spaces give "__". When nothing remains, as with
    // "!!", or there is no message, the name is "image".
    std::string event;
  } cases[] = {
      {{200, R"({"Msg":"a b"})", "application/json"}, "fatal_3m_a_b"},
      {{200, R"({"Msg":"quota/../x y\n<b>!"})", "application/json"}, "fatal_3m_quotax_yb"},
      {{200, R"({"Msg":")" + std::string(100, 'z') + "\"}", "application/json"},
       "fatal_3m_" + std::string(40, 'z')},
      {{200, R"({"Msg":"  "})", "application/json"}, "fatal_3m___"},
      {{200, R"({"Msg":"!!"})", "application/json"}, "fatal_3m_image"},
      {{200, "<html>busy</html>", "text/html"}, "fatal_3m_image"},
      {{204, "", "text/plain"}, "fatal_3m_image"},
      {{200, R"({"result_b64":"not base64"})", "application/json"}, "fatal_3m_image"},
      {{200, R"({"result_b64":")" + base64(tooWide) + "\"}", "application/json"}, "fatal_3m_image"},
      // A usable answer, but longer than any answer may be.
      {{200,
        R"({"result_b64":")" + base64(halfMaskPng()) + "\"}" + std::string(kRemoteMaskMaxAnswerBytes, ' '),
        "application/json"},
       "fatal_3m_image"},
  };
  for (const auto& failure : cases) {
    // Cuts the body short because the last case is longer than kRemoteMaskMaxAnswerBytes.
    SCOPED_TRACE(failure.event + " from " + failure.answer.body.substr(0, 40));
    server_.on("POST", kServices[2].path, failure.answer);
    std::filesystem::remove(plat::Analytics::logFilePath());
    const int head = history_->undoHead();
    KPMask3rdPartyAPI mask;
    // postImage is called directly here to see its status, so the service has to be loaded by hand
    // first.
    mask.setupVars();
    const auto image = plat::graphics::Image(8, 8);
    EXPECT_EQ(mask.postImage(image), KPMask3rdPartyAPI::kNoUsableImage);
    expectLayerUnchanged(head, "no usable picture");
    const auto events = analyticsEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, failure.event);
    EXPECT_TRUE(events[0].parameters.isNull() || events[0].parameters.find("status") == nullptr);
  }
  // The last answer of the table is still registered, so the whole run now meets the same failure
  // and must add no second event for the status.
  std::filesystem::remove(plat::Analytics::logFilePath());
  EXPECT_FALSE(KPMask3rdPartyAPI().maskCurrentLayer());
  ASSERT_EQ(analyticsEvents().size(), 1u) << "only the message event; 1000 sends no status event";
}

TEST_F(RemoteMaskTest, NoAnswerIsStatus0WithoutEvent) {
  configureServices();
  choose(2);
  // Both answers hold a good picture with status 200; only the delivery fails. One connection is
  // dropped, the other answer takes 5 seconds against a time-out of 0.5.
  const CannedResponse dropped{200, halfMaskPng(), "image/png", {}, 0.0, true};
  const CannedResponse late{200, halfMaskPng(), "image/png", {}, 5.0, false};
  for (const auto& answer : {dropped, late}) {
    SCOPED_TRACE(answer.dropConnection ? "dropped" : "time-out");
    server_.on("POST", kServices[1].path, answer);
    std::filesystem::remove(plat::Analytics::logFilePath());
    const int head = history_->undoHead();
    KPMask3rdPartyAPI mask;
    // Set before setupVars, which has to leave it alone: with the usual 60 seconds the late answer
    // would arrive and count as a success.
    mask.setTimeoutInterval(0.5);
    mask.setupVars();
    EXPECT_EQ(mask.postImage(plat::graphics::Image(8, 8)), 0);
    EXPECT_FALSE(mask.maskCurrentLayer());
    expectLayerUnchanged(head, "no answer");
    EXPECT_TRUE(analyticsEvents().empty());
  }
}

TEST_F(RemoteMaskTest, AServiceWithoutAddressOrKeySendsNothing) {
  // No configuration file has been written yet. Each step below adds one piece and must still send
  // nothing.
  choose(4);
  EXPECT_FALSE(KPMask3rdPartyAPI().maskCurrentLayer()) << "nothing configured";
  setenv("VORANDEL_BG_REMOVAL_4_URL", server_.url("").c_str(), 1);
  EXPECT_FALSE(KPMask3rdPartyAPI().maskCurrentLayer()) << "an address without a key";
  // The environment belongs to the process, so a variable left set would reach the later checks
  // and tests.
  unsetenv("VORANDEL_BG_REMOVAL_4_URL");
  // The file now gives service 4 both an address and a key, so the plain http address is the only
  // reason left to refuse.
  configureServices("http://example.invalid");
  EXPECT_FALSE(KPMask3rdPartyAPI().maskCurrentLayer()) << "a key may not travel in the clear";
  choose(0);
  EXPECT_FALSE(KPMask3rdPartyAPI().maskCurrentLayer()) << "no service chosen";
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(analyticsEvents().empty());
}

TEST_F(RemoteMaskTest, TheEnvironmentNamesAServiceBeforeTheFile) {
  // The file names a host that cannot be resolved, so the run can succeed only with the address
  // from the environment.
  configureServices("https://example.invalid");
  setenv("VORANDEL_BG_REMOVAL_1_URL", server_.url("").c_str(), 1);
  setenv("VORANDEL_BG_REMOVAL_1_KEY", "from-the-environment", 1);
  server_.on("POST", kServices[0].path, cutOutAnswer(kServices[0]));
  choose(1);
  // The result is kept and checked later, so the variables are cleared before any assertion can
  // leave the test.
  const bool masked = KPMask3rdPartyAPI().maskCurrentLayer();
  unsetenv("VORANDEL_BG_REMOVAL_1_URL");
  unsetenv("VORANDEL_BG_REMOVAL_1_KEY");
  EXPECT_TRUE(masked);
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].header("API-KEY"), "from-the-environment");
}

TEST_F(RemoteMaskTest, ALargeLayerIsSentAt720AndGetsTheSmallAnswerStretchedOverIt) {
  const auto big = masktest::makeImage(2000, 500, [](int, int) { return masktest::Rgba{200, 30, 30, 77}; });
  auto layer = layerWith(big, testsupport::placed(1, 1, 0, 0));
  makeStack({layer});
  // The new layer replaces the fixture's, so the history needs its start mask and its ID before a
  // mask can be made for it.
  history_->setStartMask(layer->image()->createDuplicate());
  history_->setEditingMaskLayerID(layer->layerID());
  configureServices();
  choose(5);
  server_.on("POST", kServices[4].path, cutOutAnswer(kServices[4]));
  ASSERT_TRUE(KPMask3rdPartyAPI().maskCurrentLayer());
  const auto requests = server_.requests();
  ASSERT_EQ(requests.at(0).parts.size(), 1u);
  const std::string jpeg = requests[0].parts[0].content;
  const auto upload = plat::imageio::RasterCodec::decode(
      std::span(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()),
      plat::imageio::ImageFormat::Jpeg);
  ASSERT_TRUE(upload);
  // The longer side shrinks to 720 and the other follows: 500 * 720 / 2000 = 180. The answer is
  // only 32 x 24, with other proportions, and must still cover the full width and height of the
  // layer.
  EXPECT_EQ(upload->pixelWidth(), 720);
  EXPECT_EQ(upload->pixelHeight(), 180);
  expectHalfMask(layer, "stretched");
}

// ---- The Kova reveal ----

class RecordingReveal : public KPMask3rdPartyAPI {
 public:
  struct Step {
    int step;
    float ymax;
    int undoHead;
    std::vector<uint8_t> alpha;
  };
  // Both pointers must be set before the run, because the hook reads them at every step.
  std::shared_ptr<KPLayer> layer;
  std::shared_ptr<oZMaskHistory> history;
  std::vector<Step> steps;

 protected:
  // Copies the state right after a step, since the next step changes the same layer. Looking only
  // at the end could not show the order of the rows or when the history was written.
  void revealStepDidRun(int step, float ymax) override {
    steps.push_back({step, ymax, history->undoHead(), masktest::alphaOf(layer->image())});
  }
};

TEST_F(RemoteMaskTest, KovaRevealsTopDownInElevenStepsAndCommitsBeforeAnsweringYes) {
  oZSettings::getSettings().setUseKovaUI(true);
  configureServices();
  choose(1);
  server_.on("POST", kServices[0].path, cutOutAnswer(kServices[0]));
  const int head = history_->undoHead();
  RecordingReveal mask;
  mask.layer = layer_;
  mask.history = history_;

  ASSERT_TRUE(mask.maskCurrentLayer());
  EXPECT_EQ(history_->undoHead(), head + 1) << "the step is in the history when YES arrives";
  EXPECT_FALSE(layer_->disableHalfImage());

  ASSERT_EQ(mask.steps.size(), 11u);
  for (size_t k = 0; k < mask.steps.size(); ++k) {
    const auto& step = mask.steps[k];
    SCOPED_TRACE("step " + std::to_string(k));
    EXPECT_EQ(step.step, int(k));
    EXPECT_FLOAT_EQ(step.ymax, float(k) / 10.0f);
    EXPECT_EQ(step.undoHead, head) << "nothing committed during the reveal";
    // Rows above the band must have the new mask and rows below it the old alpha, with two rows of
    // tolerance at the edge. With a height of 200, step 3 has ymax 0.3 and a band of 60: row 56 is
    // already masked, row 64 is not. Step 0 has no band yet, step 10 covers everything.
    const int band = int(step.ymax * kLayerHeight);
    for (int y = 0; y < kLayerHeight; y += 4) {
      // Ten pixels in from either side, well away from the blurred seam.
      const uint8_t left = step.alpha[size_t(y) * kLayerWidth + 10];
      const uint8_t right = step.alpha[size_t(y) * kLayerWidth + kLayerWidth - 10];
      if (y < band - 2) {
        EXPECT_EQ(left, 255) << "row " << y;
        EXPECT_EQ(right, 0) << "row " << y;
      } else if (y > band + 2) {
        EXPECT_EQ(left, kStartAlpha) << "row " << y;
        EXPECT_EQ(right, kStartAlpha) << "row " << y;
      }
    }
  }
  expectHalfMask(layer_, "after the reveal");
  expectOneUndoableStep(head, "Kova apply");
}

// ---- The kept variants ----

TEST_F(RemoteMaskTest, AMaskFromAnAddressIsAppliedAndSignalled) {
  server_.on("GET", "/mask.png", CannedResponse{200, halfMaskPng(), "image/png"});
  const int head = history_->undoHead();
  KPMask3rdPartyAPI mask;
  mask.useMaskFromURL(server_.url("/mask.png"));
  // useMaskFromURL gives no result, so the semaphore is the sign that the layer may be read.
  ASSERT_TRUE(mask.sema()->wait(30.0));
  expectHalfMask(layer_, "fetched");
  expectOneUndoableStep(head, "fetched mask");

  server_.on("GET", "/missing", CannedResponse{404, "", "text/plain"});
  const int headAfter = history_->undoHead();
  // A failed fetch has to signal too, or a waiting caller would hang; the unmoved head shows that
  // nothing was applied.
  mask.useMaskFromURL(server_.url("/missing"));
  ASSERT_TRUE(mask.sema()->wait(30.0));
  EXPECT_EQ(history_->undoHead(), headAfter);
}

TEST_F(RemoteMaskTest, TheOnlineMaskUploadsAPngAndKeepsBrightPixels) {
  KPMaskOnline unconfigured;
  EXPECT_FALSE(unconfigured.maskCurrentLayer()) << "no address, nothing sent";
  EXPECT_TRUE(server_.requests().empty());

  configureServices();
  // Bright on the left (sum 60), dark on the right (sum 59).
  server_.on("POST", "/removeBG",
             CannedResponse{
                 200,
                 pngOf(32, 24,
                       [](int x, int) {
                         // Both halves are opaque, so the mask must come from the colours and not
                         // from the answer's alpha. The sums 60 and 59 sit on either side of the
                         // threshold.
                         return x < 16 ? masktest::Rgba{20, 20, 20, 255} : masktest::Rgba{20, 20, 19, 255};
                       }),
                 "image/png"});
  const int head = history_->undoHead();
  KPMaskOnline mask;
  ASSERT_TRUE(mask.maskCurrentLayer());
  // The layer and the requests are read only after this wait; a true result above does not yet
  // mean that the mask is applied.
  mask.waitUntilDone();

  ASSERT_EQ(server_.requests().size(), 1u);
  const auto request = server_.requests().at(0);
  EXPECT_EQ(request.header("Accept"), "application/json");
  ASSERT_EQ(request.parts.size(), 1u);
  const auto& part = request.parts[0];
  EXPECT_EQ(part.name, "image");
  EXPECT_EQ(part.filename, "bla.jpg");
  // The part is called a jpg in its file name and type, but its bytes are PNG.
  const auto upload = plat::imageio::RasterCodec::decode(
      std::span(reinterpret_cast<const uint8_t*>(part.content.data()), part.content.size()),
      plat::imageio::ImageFormat::Png);
  ASSERT_TRUE(upload);
  // Builds the form again from the received picture without sending it; the address plays no part
  // in the body.
  const auto sent = mask.uploadRequest(
      "http://x", std::span(reinterpret_cast<const uint8_t*>(part.content.data()), part.content.size()));
  EXPECT_EQ(std::string(sent.httpBody.begin(), sent.httpBody.end()),
            std::string("\r\n--") + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"bla.jpg\"\r\n"
                "Content-Type: image/jpg\r\n\r\n" +
                part.content + "\r\n--" + kBoundary + "--\r\n");
  EXPECT_EQ(upload->pixelWidth(), kLayerWidth) << "within 513 pixels already";
  expectHalfMask(layer_, "online mask");
  expectOneUndoableStep(head, "online mask");
}

}  // namespace
