/*
 * Stands in for an edit section and turns the calls it receives into lines of text, all passing
 * through record into the shared log. The overrides from recordSectionForCrashReports to show call
 * KPEditSection before they log, while the later section hooks log without calling it. renderFrame
 * is the exception that only counts. Sections usually come from factory, whose result the screen
 * can call to build them, with one log handed to several factories.
 */
#pragma once

// An edit section of the Kova main screen that writes each hook it gets, as
// "<name> <hook>", into a log that several sections share, so that a test
// reads the order of the calls across sections. Every hook runs the base
// first, as the sections do.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kova/main/KPContextButtonDelegate.h"
#include "kova/main/KPEditSection.h"
#include "kova/main/KPKovaViewController.h"

namespace testsupport {

// Also takes the context button callbacks, so taps appear in the same log as the section hooks, in
// the order they came. The log is shared by pointer and can be read after the sections are gone.
// Appending takes no lock, so sections that share a log must not be called from several threads at
// once.
class RecordingSection : public KPEditSection, public KPContextButtonDelegate {
 public:
  using Log = std::vector<std::string>;

  // The log must not be null, because record dereferences it without a check.
  RecordingSection(ConstructionKey key, const std::shared_ptr<KPKovaViewController>& mainVC,
                   KPSectionType type, std::string name, std::shared_ptr<Log> log)
      : KPEditSection(key, mainVC), type_(type), name_(std::move(name)), log_(std::move(log)) {}

  // A factory for the screen's table that names its sections by type.
  static KPKovaViewController::SectionFactory factory(KPSectionType type, std::string name,
                                                      std::shared_ptr<Log> log) {
    // The captures are moved in once but copied into each section made, so the factory can be
    // called repeatedly and every section it makes writes to the same log under the same name.
    return [type, name = std::move(name),
            log = std::move(log)](const std::shared_ptr<KPKovaViewController>& screen) {
      return std::static_pointer_cast<KPEditSection>(make<RecordingSection>(screen, type, name, log));
    };
  }

  KPSectionType sectionType() const override { return type_; }
  void recordSectionForCrashReports() override {
    KPEditSection::recordSectionForCrashReports();
    record("recordSectionForCrashReports");
  }
  // The line is added after the base returns, so if the base sets off other recorded hooks, their
  // lines come before this one.
  void activate() override {
    KPEditSection::activate();
    record("activate");
  }
  void deactivate() override {
    KPEditSection::deactivate();
    record("deactivate");
  }
  void close() override {
    KPEditSection::close();
    record("close");
  }
  void didClose() override {
    KPEditSection::didClose();
    record("didClose");
  }
  void hide() override {
    KPEditSection::hide();
    record("hide");
  }
  void show() override {
    KPEditSection::show();
    record("show");
  }
  void sessionBrowserWillOpen() override { record("sessionBrowserWillOpen"); }
  void projectWillUnload() override { record("projectWillUnload"); }
  // Only the orientation is written, as in "text orientationWillChangeTo 3" for a section named
  // text; the second argument is dropped.
  void orientationWillChangeTo(int64_t orientation, double) override {
    record("orientationWillChangeTo " + std::to_string(orientation));
  }
  void orientationChangedTo(int64_t orientation) override {
    record("orientationChangedTo " + std::to_string(orientation));
  }
  // The size isn't logged here or in viewDidTransitionTo, so a test can see that the transition
  // was announced but not to what size.
  void viewWillTransitionTo(plat::Size) override { record("viewWillTransitionTo"); }
  void viewDidTransitionTo(plat::Size) override { record("viewDidTransitionTo"); }
  void viewOnlyLayerToggled() override { record("viewOnlyLayerToggled"); }
  void layerStackViewerWillShow() override { record("layerStackViewerWillShow"); }
  void layerStackWillModify() override { record("layerStackWillModify"); }
  void layerStackModified() override { record("layerStackModified"); }
  void layerStackWillShowMenu() override { record("layerStackWillShowMenu"); }
  void layerWillBeAdded() override { record("layerWillBeAdded"); }
  void layerWillBeEdited() override { record("layerWillBeEdited"); }
  void exportWillStart() override { record("exportWillStart"); }
  void layerStackViewerWillHide() override { record("layerStackViewerWillHide"); }
  void zoomChanging() override { record("zoomChanging"); }
  void zoomChanged() override { record("zoomChanged"); }
  void undo() override { record("undo"); }
  void redo() override { record("redo"); }
  // Counted rather than logged, so the number of frames drawn doesn't alter the lines a test
  // compares.
  void renderFrame() override { ++frames; }

  // The index comes before the set: index 2 of set 5 in a section named text logs "text tapped 2
  // 5".
  void contextButtonTapped(int64_t index, int64_t setID) override { recordButton("tapped", index, setID); }
  void contextButtonTouchedDown(int64_t index, int64_t setID) override {
    recordButton("touchedDown", index, setID);
  }
  void contextButtonReleasedOutside(int64_t index, int64_t setID) override {
    recordButton("releasedOutside", index, setID);
  }
  // No index is passed for this button, so the line ends with the set alone, as in "text accept
  // 5".
  void acceptButtonTapped(int64_t setID) override { record("accept " + std::to_string(setID)); }

  int frames = 0;

 private:
  void record(const std::string& hook) { log_->push_back(name_ + " " + hook); }
  void recordButton(const std::string& event, int64_t index, int64_t setID) {
    record(event + " " + std::to_string(index) + " " + std::to_string(setID));
  }

  KPSectionType type_;
  std::string name_;
  std::shared_ptr<Log> log_;
};

}  // namespace testsupport
