/*
 * Checks how a resource request finds tagged packs of files, first among the shipped ones and then
 * by download from a pack server. The fixture points the bundle, the data folder and the server
 * URL at temporary places before a request is made, since these settings are shared by the whole
 * process. A fake HTTP server in the test plays the pack server, and the archives it sends are
 * zipped on the spot. The request answers through callbacks, which the fixture's helpers turn into
 * plain blocking calls, so each test reads from top to bottom.
 */
#include "platform/media/ResourceRequest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <random>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "support/FakeHttpServer.h"
#include "support/TempDir.h"
#include "support/ZipFixtures.h"

namespace {

using plat::media::ResourceRequest;
namespace fs = std::filesystem;

// Bytes that do not deflate, so the archive is as large as its contents.
std::string noise(std::size_t length) {
  // The fixed seed gives the same bytes on every run.
  std::mt19937 generator(7);
  std::string bytes(length, '\0');
  for (auto& byte : bytes) byte = char(generator() & 0xff);
  return bytes;
}

// A file that cannot be opened reads as an empty string, so comparing with the expected text also
// shows that the file exists.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ResourceRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(resources_ / "packs" / "shipped");
    std::ofstream(resources_ / "packs" / "shipped" / "glow1.jpg") << "shipped glow";
    plat::Bundle::setResourceDirectoryForTesting(resources_.path());
    plat::Paths::setDataDirectory(data_.path());
    ResourceRequest::setPackServerURL(std::string());
  }
  // Undone here because the fixture's temporary folders are destroyed after TearDown, and a later
  // test must not inherit the resource folder or the address of a stopped server.
  void TearDown() override {
    plat::Bundle::setResourceDirectoryForTesting({});
    ResourceRequest::setPackServerURL(std::nullopt);
  }

  // Waits for the callback, which is why it may capture the local promise by reference. The answer
  // has to come at once or from another thread; one that needed this thread's main queue would
  // hang here.
  static bool availableNow(const std::shared_ptr<ResourceRequest>& request) {
    std::promise<bool> answer;
    request->conditionallyBeginAccessingResources([&](bool available) { answer.set_value(available); });
    return answer.get_future().get();
  }

  // No error means success. The fractions are kept in the order they were reported.
  struct Outcome {
    std::optional<std::string> error;
    std::vector<double> progress;
  };
  // The handlers write to locals without a lock. That works because the promise is set last and
  // get() waits for it, so progress reports must all come before the completion callback.
  static Outcome download(const std::shared_ptr<ResourceRequest>& request) {
    Outcome outcome;
    std::promise<void> done;
    request->setProgressHandler([&](double fraction) { outcome.progress.push_back(fraction); });
    request->beginAccessingResources([&](const std::optional<std::string>& error) {
      outcome.error = error;
      done.set_value();
    });
    done.get_future().get();
    return outcome;
  }

  // Returns the archive's bytes and not its path, since every call uses the same scratch file. The
  // check is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
  std::string packBody(const std::vector<testsupport::ZipEntry>& entries) const {
    const auto zip = scratch_ / "pack.zip";
    EXPECT_TRUE(testsupport::makeZip(zip, entries));
    return readAll(zip);
  }

  testsupport::TempDir resources_, data_, scratch_;
};

TEST_F(ResourceRequestTest, ShippedPackIsAvailableWithoutAnyServer) {
  auto request = ResourceRequest::create({"shipped"});
  EXPECT_FALSE(request->pathForResource("glow1", "jpg")) << "nothing before access begins";
  ASSERT_TRUE(availableNow(request));
  const auto path = request->pathForResource("glow1", "jpg");
  ASSERT_TRUE(path);
  EXPECT_EQ(readAll(*path), "shipped glow");
  // Access is open at this point, so it is the path inside the name that gets this one refused.
  EXPECT_FALSE(request->pathForResource("../packs/shipped/glow1", "jpg"));
  request->endAccessingResources();
  EXPECT_FALSE(request->pathForResource("glow1", "jpg"));
}

TEST_F(ResourceRequestTest, MissingPackWithoutServerFailsWithAClearDescription) {
  auto request = ResourceRequest::create({"light_textures"});
  EXPECT_FALSE(availableNow(request));
  const auto outcome = download(request);
  ASSERT_TRUE(outcome.error);
  EXPECT_NE(outcome.error->find("no pack server is configured"), std::string::npos) << *outcome.error;
  // A failed begin must leave the request closed, with no access for the caller to end.
  EXPECT_FALSE(request->isAccessing());
  EXPECT_FALSE(ResourceRequest::installedPackFolder("light_textures"));
}

TEST_F(ResourceRequestTest, MissingPackIsDownloadedWithProgressAndThenInstalled) {
  testsupport::FakeHttpServer server;
  testsupport::CannedResponse answer;
  answer.body = packBody({{"glow6.jpg", noise(40000)}, {"glow7.jpg", "seven"}});
  answer.contentType = "application/zip";
  // The noise alone is 40000 bytes, nearly ten blocks of 4096, so the body comes in pieces and
  // there is progress to report before the end.
  answer.blockBytes = 4096;
  server.on("GET", "/light_textures.zip", answer);
  ResourceRequest::setPackServerURL(server.url("/"));

  auto request = ResourceRequest::create({"light_textures"});
  // The conditional call only looks and does not start a download; the request count at the end of
  // the test would show it if it did.
  EXPECT_FALSE(availableNow(request));
  const auto outcome = download(request);
  ASSERT_FALSE(outcome.error) << *outcome.error;
  // How many reports arrive depends on how the bytes are read; each is a
  // fraction, they only grow, and the last is the whole.
  ASSERT_FALSE(outcome.progress.empty());
  EXPECT_TRUE(std::is_sorted(outcome.progress.begin(), outcome.progress.end()));
  EXPECT_GE(outcome.progress.front(), 0.0);
  EXPECT_DOUBLE_EQ(outcome.progress.back(), 1.0);
  EXPECT_DOUBLE_EQ(request->fractionCompleted(), 1.0);
  const auto path = request->pathForResource("glow7", "jpg");
  ASSERT_TRUE(path);
  EXPECT_EQ(readAll(*path), "seven");
  EXPECT_EQ(*ResourceRequest::installedPackFolder("light_textures"),
            ResourceRequest::downloadedPackFolder("light_textures"));
  // A second request finds it without asking the server.
  EXPECT_TRUE(availableNow(ResourceRequest::create({"light_textures"})));
  // Two conditional checks and one download were made, and only the download may reach the server.
  EXPECT_EQ(server.requests().size(), 1u);
}

// One answer the server can give, with a fragment that the resulting error text must contain.
struct Refusal {
  const char* name;
  int status;
  bool hostileArchive;
  const char* expected;
};

TEST_F(ResourceRequestTest, ServerErrorsAndHostileArchivesInstallNothing) {
  for (const auto& refusal :
       {Refusal{"server error", 500, false, "status 500"}, Refusal{"missing pack", 404, false, "status 404"},
        Refusal{"escaping entry", 200, true, "damaged"}}) {
    SCOPED_TRACE(refusal.name);
    testsupport::FakeHttpServer server;
    testsupport::CannedResponse answer;
    answer.status = refusal.status;
    // With an error status the body does not matter, as the message names the status. With 200 the
    // archive itself has to be turned down, because its entry climbs out of the pack's folder.
    answer.body = refusal.hostileArchive ? packBody({{"../outside.jpg", "x"}}) : "no pack here";
    server.on("GET", "/light_textures.zip", answer);
    ResourceRequest::setPackServerURL(server.url(""));
    auto request = ResourceRequest::create({"light_textures"});
    const auto outcome = download(request);
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(outcome.error->find(refusal.expected), std::string::npos) << *outcome.error;
    EXPECT_FALSE(ResourceRequest::installedPackFolder("light_textures"));
    EXPECT_FALSE(fs::exists(data_.path() / "Library" / "outside.jpg"));
    EXPECT_FALSE(request->isAccessing());
  }
}

TEST_F(ResourceRequestTest, UnreachableServerReportsTheTransportError) {
  // A port nothing listens on: the server is made and stopped first.
  std::string address;
  {
    testsupport::FakeHttpServer server;
    address = server.url("");
  }
  ResourceRequest::setPackServerURL(address);
  const auto outcome = download(ResourceRequest::create({"light_textures"}));
  ASSERT_TRUE(outcome.error);
  // The wording belongs to the transport, so only the presence of a message is checked.
  EXPECT_FALSE(outcome.error->empty());
  EXPECT_FALSE(ResourceRequest::installedPackFolder("light_textures"));
}

TEST_F(ResourceRequestTest, OnlyPlainTagsNamePacks) {
  // Letters, digits, underscore and hyphen pass; dots, slashes and spaces do not. A tag becomes
  // part of the server path, as in /light_textures.zip, so it must not be able to change folders.
  for (const char* tag : {"light_textures", "pack-2", "A9"})
    EXPECT_TRUE(ResourceRequest::isValidTag(tag)) << tag;
  for (const char* tag : {"", "..", "a/b", "a b", "../x"})
    EXPECT_FALSE(ResourceRequest::isValidTag(tag)) << tag;
  // A bad tag is no error when the request is created; it is reported when access begins.
  const auto outcome = download(ResourceRequest::create({"../shipped"}));
  ASSERT_TRUE(outcome.error);
}

}  // namespace
