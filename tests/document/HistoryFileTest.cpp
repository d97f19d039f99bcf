/*
 * Pins down the saved form of the undo history: the bytes of single action records, the history
 * file built from them, and what is kept when that file is damaged or cannot be written. Record
 * tests turn an action into bytes with recordOf and back with readRecord. File tests add steps
 * through the fixture's history or place handmade bytes with writeHistoryFile, then read the file
 * again. That file starts with four little-endian int32 values (version, current-step flag, undo
 * count, redo count), followed by the current record, the undo records and the redo records.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "HistoryFixture.h"
#include "document/KPActionBlendInfo.h"
#include "document/KPActionCropImage.h"
#include "document/KPActionDeleteLayer.h"
#include "document/KPActionDuplicateLayer.h"
#include "document/KPActionFilter.h"
#include "document/KPActionImageEdit.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPActionLayerAdjust.h"
#include "document/KPActionLoadVdl.h"
#include "document/KPActionMergeLayer.h"
#include "document/KPActionMoveLayer.h"
#include "document/KPActionRecord.h"
#include "document/KPActionResizeBase.h"
#include "document/KPActionShapeEdit.h"
#include "document/KPActionTextEdit.h"
#include "document/KPAddLayerAction.h"
#include "document/KPIDManager.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsArchive.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/KeyedArchiver.h"
#include "shapes/KPShapeData.h"
#include "text/KPTextData.h"

namespace fs = std::filesystem;
using plat::Value;

namespace documenttest {
namespace {

using HistoryFileTest = HistoryFixture;

// Two lowercase digits per byte, high half first, so 0x4c becomes "4c". The loop variable is
// unsigned because a plain char may be signed, and a byte above 0x7f would then give a negative
// index into digits.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// Inverse of hex for an even number of digits; a lone last digit is dropped. Writing the bound as
// i + 1 < size() also keeps empty text from wrapping the unsigned size below zero.
std::string unhex(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

// Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
// After a failed write the caller still gets the bytes written so far.
std::string recordOf(const KPAction& action) {
  std::ostringstream out;
  EXPECT_TRUE(action.serializeForVersion(out, 1));
  return out.str();
}

std::shared_ptr<KPAction> readRecord(const std::string& bytes) {
  std::istringstream in(bytes);
  return KPAction::deserializeActionForVersion(in, 1);
}

// The two placements differ in each of their seven stored fields, so a swapped or skipped field
// shows up in the bytes. Their numbers are exact binary fractions and survive the narrowing to
// 32-bit floats without rounding.
const oZBlendInfo kWhole = oZBlendInfoMakeDefault();
const oZBlendInfo kPlaced{{0.5, 0.25}, {0.125, 0.375}, 0.75f, 0.5f, oZBlendModeScreen};

// A layer without pixels, carrying only what the action constructors here need: ID, edit sequence
// and placement.
std::shared_ptr<KPLayer> layerRecord(int32_t id, int32_t sequence, const oZBlendInfo& info) {
  auto layer = std::make_shared<KPLayer>();
  layer->setLayerID(id);
  layer->setEditSequence(sequence);
  layer->setBlendInfo(info);
  return layer;
}

// Builds a snapshot without a real layer stack: a small local KPLayerPlacements serves the given
// list, one entry per layer. An empty list gives a snapshot that is written as a bare count of 0.
oZBlendInfoSnapShot snapshotOf(std::vector<oZBlendInfo> infos) {
  struct Placements : KPLayerPlacements {
    std::vector<oZBlendInfo> infos;
    int numberOfLayers() const override { return static_cast<int>(infos.size()); }
    oZBlendInfo blendInfoOfLayerAtIndex(int index) const override { return infos[size_t(index)]; }
    void setBlendInfoOfLayerAtIndex(const oZBlendInfo& info, int index) override {
      infos[size_t(index)] = info;
    }
  } placements;
  // Assigned after construction because a struct with virtual functions is not an aggregate and
  // cannot take the list in braces.
  placements.infos = std::move(infos);
  oZBlendInfoSnapShot snapshot;
  snapshot.takeSnapshot(placements);
  return snapshot;
}

// One record to check. The action is built by a function, so each case gets a fresh object when
// the loop reaches it.
struct GoldenCase {
  const char* label;
  std::function<std::shared_ptr<KPAction>()> make;
  const char* expectedHex;
};

// Expected bytes worked out by hand from the record layout, independently
// of the writers.
std::vector<GoldenCase> goldenCases() {
  // Each record opens with the type as int32, the name's byte length, the name and one zero byte
  // that the length does not count: "Layer add" has length 9 and is followed by 00. A placement
  // takes 28 bytes, six floats and the blend mode, so 0.5 reads 0000003f. The literals are split
  // at arbitrary digits, even inside a byte, and the compiler joins them.
  return {
      {"add", [] { return std::make_shared<KPAddLayerAction>(*layerRecord(5, 0, kPlaced)); },
       "01000000090000004c61796572206164640005000000000000003f0000803e0000003e0000c03e0000403f0000003f0200000"
       "0"},
      {"add with text",
       [] {
         // The int32 after the layer ID is 0 in the plain add record and 1 here, where text data
         // follows the placement. Strings inside the text data count their terminator, unlike the
         // action name: "Hi" is stored with length 3.
         auto action = std::make_shared<KPAddLayerAction>(*layerRecord(5, 0, kPlaced));
         oZTextData text;
         text.text = "Hi";
         text.fontName = "Sans";
         text.isColor2Texture = true;
         text.red1 = 1, text.green1 = 0.5f, text.blue1 = 0.25f, text.alpha1 = 1, text.alpha2 = 0.5f;
         text.texture1 = 2, text.texture2 = 3, text.borderThickness = 4, text.style = 1, text.alignment = 2;
         action->setTextData(text);
         return action;
       },
       "01000000090000004c61796572206164640005000000010000003f0000803e0000003e0000c03e0000403f0000003f0200000"
       "0"
       "01000000030000004869000500000053616e730000010000803f0000003f0000803e0000803f0000000000000000000000000"
       "0"
       "00003f0200000003000000040000000100000002000000"},
      {"delete",
       [] {
         // The order is ID 3, sequence 2, index 1, the layer's own placement, then both snapshots,
         // each led by its count (2 and 1 here).
         return std::make_shared<KPActionDeleteLayer>(*layerRecord(3, 2, kPlaced), 1,
                                                      snapshotOf({kWhole, kPlaced}), snapshotOf({kWhole}));
       },
       "020000000c0000004c617965722064656c657465000300000002000000010000000000003f0000803e0000003e0000c03e000"
       "0"
       "403f0000003f02000000020000000000803f0000803f0000000000000000000000000000803f000000000000003f0000803e0"
       "0"
       "00003e0000c03e0000403f0000003f02000000010000000000803f0000803f0000000000000000000000000000803f0000000"
       "0"},
      {"duplicate", [] { return std::make_shared<KPActionDuplicateLayer>(3, 4); },
       "03000000100000004475706c6963617465206c6179657273000300000004000000"},
      {"merge",
       [] {
         // The bytes hold the second layer first: ID 4, sequence 1 and its placement, then ID 3,
         // sequence 2 and its placement, and finally just the ID 6 of the result. The index
         // argument 1 does not appear in the record.
         return std::make_shared<KPActionMergeLayer>(*layerRecord(3, 2, kWhole), *layerRecord(4, 1, kPlaced),
                                                     1, *layerRecord(6, 0, kWhole));
       },
       "040000000b0000004c61796572204d657267650004000000010000000000003f0000803e0000003e0000c03e0000403f00000"
       "0"
       "3f0200000003000000020000000000803f0000803f0000000000000000000000000000803f0000000006000000"},
      {"move",
       [] { return std::make_shared<KPActionMoveLayer>(0, 1, snapshotOf({kWhole}), snapshotOf({kPlaced})); },
       "050000000b00000053776170206c6179657273000000000001000000010000000000803f0000803f000000000000000000000"
       "000"
       "0000803f00000000010000000000003f0000803e0000003e0000c03e0000403f0000003f02000000"},
      {"image edit",
       [] {
         return std::make_shared<KPActionImageEdit>(*layerRecord(2, 5, kWhole), kWhole, kPlaced, "Brush");
       },
       "060000000500000042727573680002000000050000000000803f0000803f0000000000000000000000000000803f000000000"
       "0"
       "00003f0000803e0000003e0000c03e0000403f0000003f02000000"},
      {"image edit, non-ASCII name",
       [] {
         // The name length counts UTF-8 bytes, not characters: these 12 characters hold three
         // two-byte letters, which gives 15, or 0f.
         return std::make_shared<KPActionImageEdit>(*layerRecord(2, 5, kWhole), kWhole, kWhole,
                                                    "Größe ändern");
       },
       "060000000f0000004772c3b6c39f6520c3a46e6465726e0002000000050000000000803f0000803f000000000000000000000"
       "00000"
       "00803f000000000000803f0000803f0000000000000000000000000000803f00000000"},
      {"placement",
       [] {
         // Only the opacity changes, and the action names itself from that: 0.5 gives
         // "Transparency 50.0%", 18 bytes or hex 12.
         oZBlendInfo faded = kWhole;
         faded.alpha = 0.5f;
         return std::make_shared<KPActionBlendInfo>(kWhole, faded, *layerRecord(2, 0, kWhole));
       },
       "07000000120000005472616e73706172656e63792035302e302500020000000000803f0000803f00000000000000000000000"
       "0"
       "0000803f000000000000803f0000803f0000000000000000000000000000003f00000000"},
      {"crop",
       [] {
         // Sizes are stored as 32-bit floats, old size before new. The value 812.5 has a fraction
         // to show that sizes are not cut to integers. The empty snapshot is the 00000000 ahead of
         // the count 1.
         return std::make_shared<KPActionCropImage>(plat::Size{812.5, 600}, plat::Size{400, 300},
                                                    snapshotOf({}), snapshotOf({kWhole}));
       },
       "0b0000000b00000043726f702043616e7661730000204b44000016440000c8430000964300000000010000000000803f00008"
       "03f"
       "0000000000000000000000000000803f00000000"},
      {"resize",
       [] {
         return std::make_shared<KPActionResizeBase>(plat::Size{100, 50}, plat::Size{200, 100},
                                                     snapshotOf({}), snapshotOf({}));
       },
       "0f0000000b000000526573697a652042617365000000c84200004842000048430000c8420000000000000000"},
      {"load marker", [] { return std::make_shared<KPActionLoadVdl>(); },
       "100000000c0000004c6f61642053657373696f6e00"},
      {"image edit with filter, absent attributes",
       [] {
         auto action = std::make_shared<KPActionImageEditFilter>(*layerRecord(2, 5, kWhole), std::nullopt,
                                                                 kWhole, kPlaced, "Merge Text");
         // The constructor turns absent attributes into an empty dictionary, so they have to be
         // cleared here to get a record that ends in a blob length of 0.
         action->setAttributes(std::nullopt);
         return action;
       },
       "110000000a0000004d6572676520546578740002000000050000000000803f0000803f000000000000000000000000000080"
       "3f000000000000003f0000803e0000003e0000c03e0000403f0000003f0200000000000000"},
      {"filter, absent dictionaries",
       [] {
         // This record holds the layer ID but no edit sequence; the two zeros after ID 2 are the
         // lengths of the absent old and new dictionaries.
         return std::make_shared<KPActionFilter>(*layerRecord(2, 0, kWhole), std::nullopt, std::nullopt);
       },
       "120000000600000046696c74657200020000000000000000000000"},
      {"adjust, absent dictionaries",
       [] {
         return std::make_shared<KPActionLayerAdjust>(*layerRecord(2, 0, kWhole), std::nullopt, std::nullopt);
       },
       "170000000600000041646a75737400020000000000000000000000"},
  };
}

// Checks each case in both directions. Writing the record that was read once more proves that its
// stored fields survived, without comparing the members of each action type.
TEST_F(HistoryFileTest, EveryRecordTypeHasItsExactBytesAndReadsBackUnchanged) {
  for (const auto& golden : goldenCases()) {
    SCOPED_TRACE(golden.label);
    const auto action = golden.make();
    const std::string bytes = recordOf(*action);
    EXPECT_EQ(hex(bytes), golden.expectedHex);
    const auto read = readRecord(bytes);
    // Has to be fatal, since the lines below dereference the result.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->actionType(), action->actionType());
    EXPECT_EQ(read->actionName(), action->actionName());
    EXPECT_EQ(hex(recordOf(*read)), golden.expectedHex);
  }
}

// Covers the records whose payload is a keyed archive. Archive bytes are not spelled out by hand;
// they are compared with what the archiver produces for the same value, and the rest is checked by
// reading back.
TEST_F(HistoryFileTest, BlobsHoldKeyedArchivesAndReadBackAsTheTypesSay) {
  // The dictionary passes through KPTextData first, so the expected value has the shape that
  // getData returns and can be compared directly with what comes back from a record.
  const Value items = Value::array({KPTextData::fromData(Value::dictionary({{"text", "Hello"}}))->getData()});
  // The text list sits inside the attributes so that a filter record is also tested with a nested
  // list.
  const Value attributes = Value::dictionary({{"brightness", 0.25}, {"textData", items}});
  // Text lists are stored as text objects.
  const auto archive = KPLayerItemsArchive::archivedTextList(items);
  ASSERT_TRUE(archive);

  // Text edit: head, ID, sequence, then length-prefixed archives.
  const auto emptyArchive = plat::KeyedArchiver::archivedDataWithRootValue(Value::array());
  ASSERT_TRUE(emptyArchive);
  // A blob is an int32 byte count followed by that many bytes. An empty archive is therefore still
  // longer than the four zero bytes that stand for an absent value.
  const auto blob = [](const plat::Value::Data& data) {
    std::ostringstream out;
    kprecord::writeInt32(out, static_cast<int32_t>(data.size()));
    return out.str() + std::string(data.begin(), data.end());
  };
  KPActionTextEdit text(*layerRecord(9, 4, kWhole), std::nullopt, items);
  const std::string bytes = recordOf(text);
  // Type 12, the nine-byte name "Text edit" with its zero byte, ID 9 and sequence 4. The old list
  // was passed as absent, yet it is written as the archive of an empty array and not as length 0.
  EXPECT_EQ(bytes, unhex("0c000000090000005465787420656469740009000000"
                         "04000000") +
                       blob(*emptyArchive) + blob(*archive));
  auto readText = std::dynamic_pointer_cast<KPActionTextEdit>(readRecord(bytes));
  ASSERT_TRUE(readText);
  EXPECT_EQ(readText->textDataOld(), Value::array());  // an absent list is kept as an empty one
  EXPECT_EQ(readText->textDataNew(), items);
  // The last two numbers match the sizes of the old and new lists, 0 and 1.
  EXPECT_EQ(readText->getShortDescription(), "TED : ID - 9, ES - 4, O - 0, N - 1");

  // Length 0 reads as an empty list for items, as absent for attributes.
  readText->setTextDataOld(std::nullopt);
  readText = std::dynamic_pointer_cast<KPActionTextEdit>(readRecord(recordOf(*readText)));
  ASSERT_TRUE(readText);
  EXPECT_EQ(readText->textDataOld(), Value::array());

  const Value shapes =
      Value::array({KPShapeData::fromData(
                        Value::dictionary({{"shapeID", 1}, {"shadowColor", Value::array({0, 0, 0, 255})}}))
                        ->getData()});
  KPActionShapeEdit shape(*layerRecord(9, 4, kWhole), shapes, shapes);
  const auto readShape = std::dynamic_pointer_cast<KPActionShapeEdit>(readRecord(recordOf(shape)));
  ASSERT_TRUE(readShape);
  EXPECT_EQ(readShape->shapeDataNew(), shapes);

  // One dictionary present and one absent in the same record: the absent one has to come back
  // absent, not as an empty dictionary, and must not disturb the other.
  KPActionFilter filter(*layerRecord(9, 0, kWhole), attributes, std::nullopt);
  const auto readFilter = std::dynamic_pointer_cast<KPActionFilter>(readRecord(recordOf(filter)));
  ASSERT_TRUE(readFilter);
  EXPECT_EQ(readFilter->attributesOld(), attributes);
  EXPECT_FALSE(readFilter->attributesNew());

  // No name is passed, so the default "Image edit" applies.
  KPActionImageEditFilter merged(*layerRecord(9, 2, kWhole), std::nullopt, kWhole, kWhole);
  EXPECT_EQ(merged.attributes(), Value::dictionary());
  EXPECT_EQ(merged.actionName(), "Image edit");
}

// Which files go depends on the action type. An added layer owns its image, mask and attributes,
// an image edit owns the image and mask of its own sequence, and a deletion owns nothing. File
// names end in the layer ID and, for images and masks, the edit sequence.
TEST_F(HistoryFileTest, DisposeAllLeavesSixteenBytesAndDeletesOwnedFilesOnly) {
  // The content does not matter, only that the files exist. Each temporary stream closes at the
  // end of its statement, so the file is on disk before the history acts.
  for (const char* name : {"layerImage_5_0", "layerMask_5_0", "layerAttributes_5", "layerImage_3_2",
                           "layerMask_3_2", "layerImage_7_1", "layerMask_7_1", "layerMask_7_0"})
    std::ofstream(sessionFile(name)) << "x";
  history->addAction(std::make_shared<KPAddLayerAction>(*layerRecord(5, 0, kWhole)));
  history->addAction(
      std::make_shared<KPActionDeleteLayer>(*layerRecord(3, 2, kWhole), 0, snapshotOf({}), snapshotOf({})));
  history->addAction(std::make_shared<KPActionImageEdit>(*layerRecord(7, 1, kWhole), kWhole, kWhole));
  EXPECT_GT(historyBytes().size(), 16u);

  EXPECT_TRUE(history->disposeAll());
  // Only the header is left: version 1, then zero for the current-step flag and both counts.
  EXPECT_EQ(historyBytes(), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(history->currentAction());
  // The deleted layer's files stay; an image edit leaves older versions alone.
  EXPECT_EQ(sessionFiles(),
            (std::vector<std::string>{"historyFile", "layerImage_3_2", "layerMask_3_2", "layerMask_7_0"}));
}

TEST_F(HistoryFileTest, DisposeAllThatCannotRewriteTheFileKeepsTheHistoryAndItsFiles) {
  for (const char* name : {"layerImage_5_0", "layerMask_5_0", "layerImage_7_1", "layerMask_7_1"})
    std::ofstream(sessionFile(name)) << "x";
  history->addAction(std::make_shared<KPAddLayerAction>(*layerRecord(5, 0, kWhole)));
  history->addAction(std::make_shared<KPActionImageEdit>(*layerRecord(7, 1, kWhole), kWhole, kWhole));
  const auto filesBefore = sessionFiles();
  const auto bytesBefore = historyBytes();

  // Makes the file write stop just before the new version replaces the old one. The result is kept
  // in a variable and the fault is cleared before any check, so a failing assertion cannot leave
  // it set for later tests.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  const bool disposed = history->disposeAll();
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);

  EXPECT_FALSE(disposed);
  // Equal listings show two things: the steps' files were not deleted ahead of the failed write,
  // and no temporary file was left behind.
  EXPECT_EQ(sessionFiles(), filesBefore);
  EXPECT_EQ(historyBytes(), bytesBefore);
  ASSERT_TRUE(history->currentAction());
  EXPECT_EQ(history->currentAction()->actionType(), KPAction::kImageEdit);
  // Two steps were added: the edit is current and the layer addition is the single undo entry.
  EXPECT_EQ(history->undoList().size(), 1u);
}

// current, two undo records, one redo record
std::string sampleFile() {
  // Written by hand from the header and the record writers, without KPActionHistory, so that the
  // reader is tested against the layout and not against its own output. The four header values
  // mean version 1, a current step, two undo records and one redo record.
  std::ostringstream out;
  for (int32_t header : {1, 1, 2, 1}) kprecord::writeInt32(out, header);
  KPActionDuplicateLayer(3, 4).serializeForVersion(out, 1);
  // A named object is needed because the text data is set after construction. The other records
  // are written straight from temporaries.
  KPAddLayerAction added(*layerRecord(3, 0, kWhole));
  oZTextData text;
  text.text = "Hello";
  text.fontName = "Serif";
  added.setTextData(text);
  added.serializeForVersion(out, 1);
  KPActionFilter(*layerRecord(3, 0, kWhole), Value::dictionary({{"hue", 0.5}}), std::nullopt)
      .serializeForVersion(out, 1);
  KPActionMoveLayer(0, 1, snapshotOf({kWhole, kPlaced}), snapshotOf({kPlaced, kWhole}))
      .serializeForVersion(out, 1);
  return out.str();
}

// Binary mode keeps bytes such as 0a from being translated, and truncation removes what an earlier
// round left. The temporary stream is closed at the end of the statement, so the file can be read
// right after the call.
void writeHistoryFile(const std::string& bytes) {
  std::ofstream(HistoryFixture::sessionFile(KPActionHistory::kFileName), std::ios::binary | std::ios::trunc)
      << bytes;
}

TEST_F(HistoryFileTest, ReadsItsOwnFileAndRewritesItUnchanged) {
  const std::string bytes = sampleFile();
  writeHistoryFile(bytes);
  ASSERT_TRUE(history->deserialize());
  ASSERT_TRUE(history->currentAction());
  EXPECT_EQ(history->currentAction()->actionType(), KPAction::kDuplicateLayer);
  ASSERT_EQ(history->undoList().size(), 2u);
  // Undo records keep their file order, so the filter, written second, has index 1.
  EXPECT_EQ(history->undoList()[1]->actionType(), KPAction::kFilter);
  ASSERT_EQ(history->redoList().size(), 1u);
  ASSERT_TRUE(history->serialize());
  EXPECT_EQ(historyBytes(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Cuts the sample file at each length short of the full one. Nothing is read until the header and
// current record are complete, the undo list is taken whole or not at all, and the redo list stays
// empty because its only record is cut at each length.
TEST_F(HistoryFileTest, EveryTruncationKeepsAConsistentPrefixAndNeverTheDamage) {
  const std::string bytes = sampleFile();
  // The current record takes 33 bytes: 4 for the type, 4 for the length, 16 for the name, 1 zero
  // byte and two int32 IDs. With the 16-byte header, reading succeeds from length 49 on.
  const size_t headerAndCurrent = 16 + recordOf(KPActionDuplicateLayer(3, 4)).size();
  // The redo record comes last, so subtracting its size gives the length at which both undo
  // records are complete.
  const size_t beforeRedo =
      bytes.size() -
      recordOf(KPActionMoveLayer(0, 1, snapshotOf({kWhole, kPlaced}), snapshotOf({kPlaced, kWhole}))).size();
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    writeHistoryFile(bytes.substr(0, length));
    // A new reader each round, so nothing from the previous length can pass for something read
    // now.
    KPActionHistory reader(context);
    const bool read = reader.deserialize();
    EXPECT_EQ(read, length >= headerAndCurrent);
    if (!read) {
      EXPECT_FALSE(reader.currentAction());
      continue;
    }
    // An undo list with a gap would undo into a document that never existed.
    EXPECT_EQ(reader.undoList().size(), length >= beforeRedo ? 2u : 0u);
    EXPECT_TRUE(reader.redoList().empty());
    // The damaged file is replaced by what was kept.
    KPActionHistory again(context);
    ASSERT_TRUE(again.deserialize());
    EXPECT_EQ(again.undoList().size(), reader.undoList().size());
  }
}

// Damage in the current record makes the whole read fail. Damage in an undo record costs the undo
// list but keeps the current step.
TEST_F(HistoryFileTest, GarbageCountsLengthsAndTypesAreRefusedWithoutHugeReads) {
  const auto header = [](int32_t version, int32_t hasCurrent, int32_t undo, int32_t redo) {
    std::ostringstream out;
    for (int32_t value : {version, hasCurrent, undo, redo}) kprecord::writeInt32(out, value);
    return out.str();
  };
  const std::string current = recordOf(KPActionLoadVdl());
  // The length bytes ffffff7f are 2147483647, the largest int32, while only four bytes follow. The
  // reader has to notice that the data runs out.
  const std::string hugeName = unhex("10000000ffffff7f") + "Load";
  // The zero byte is added as std::string(1, '\0') because a literal "\0" would end at once and
  // add nothing. ID 2 is followed by a huge length for the first dictionary.
  const std::string hugeBlob =
      unhex("1200000006000000") + "Filter" + std::string(1, '\0') + unhex("02000000ffffff7f") + "tiny";
  // A move record with indices 0 and 1 whose first snapshot claims 2147483647 placements and ends
  // there.
  const std::string hugeSnapshot =
      unhex("050000000b000000") + "Swap layers" + std::string(1, '\0') + unhex("0000000001000000ffffff7f");
  const std::string unknownType = unhex("09000000030000004e4f5000");

  // The last two columns are the expected result of deserialize and the size of the undo list. In
  // the huge undo count case one valid undo record precedes the end of the data, and it is dropped
  // too. Negative counts are taken as empty lists.
  struct Case {
    const char* label;
    std::string bytes;
    bool read;
    size_t undoCount;
  } cases[] = {
      {"empty file", "", false, 0},
      {"version 0", header(0, 1, 0, 0) + current, false, 0},
      {"huge name length in current", header(1, 1, 0, 0) + hugeName, false, 0},
      {"huge undo count, records run out", header(1, 1, 0x7fffffff, 0) + current + current, true, 0},
      {"huge blob length in undo", header(1, 1, 1, 0) + current + hugeBlob, true, 0},
      {"huge snapshot count in undo", header(1, 1, 1, 0) + current + hugeSnapshot, true, 0},
      {"unknown type in undo", header(1, 1, 1, 0) + current + unknownType, true, 0},
      {"negative counts", header(1, 1, -5, -7) + current, true, 0},
      {"sound file", header(1, 1, 1, 0) + current + current, true, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    writeHistoryFile(test.bytes);
    KPActionHistory reader(context);
    EXPECT_EQ(reader.deserialize(), test.read);
    EXPECT_EQ(reader.undoList().size(), test.undoCount);
    // The version is 1 in each case, even where the header says 0 or the read fails.
    EXPECT_EQ(reader.historyVersion(), 1);
  }
}

// On a full disk or in a read-only folder the step's files are not written:
// a recorded step would offer an undo of a change a reopening never shows.
TEST_F(HistoryFileTest, AStepWhoseFileCannotBeWrittenIsTakenBackAndTheUserToldWhy) {
  // Counts its undo calls instead of changing layers, which shows whether the history reversed the
  // step. Returning -1 does not stop history->undo() from reporting success below.
  struct WatchedDuplicate : KPActionDuplicateLayer {
    using KPActionDuplicateLayer::KPActionDuplicateLayer;
    int32_t undo(KPActionContext& /*context*/) override {
      ++undos;
      return -1;
    }
    int undos = 0;
  };
  history->addAction(std::make_shared<KPActionLoadVdl>());
  history->addAction(std::make_shared<WatchedDuplicate>(1, 2));
  // Leaves the load marker as current and one undone step on the redo list, so the failed write
  // below has a redo list that it must not lose.
  ASSERT_TRUE(history->undo());
  const auto bytesBefore = historyBytes();
  const auto unsaved = std::make_shared<WatchedDuplicate>(1, 3);

  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  // The step has to be recorded in memory and on disk or not at all. As the write fails, the
  // history undoes the step, refreshes the screen and restores its previous state.
  history->addAction(unsaved);
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);

  EXPECT_EQ(unsaved->undos, 1) << "the screen goes back to what the files hold";
  EXPECT_EQ(context->refreshes, 1);
  EXPECT_EQ(history->currentAction()->actionType(), KPAction::kLoadVdl);
  EXPECT_TRUE(history->undoList().empty());
  ASSERT_EQ(history->redoList().size(), 1u) << "the undone step is still offered";
  EXPECT_EQ(historyBytes(), bytesBefore);
  ASSERT_EQ(context->failures.size(), 1u);
  // The message shown to the user is the fixed text followed by the reason reported by the file
  // write.
  EXPECT_TRUE(context->failures.back().starts_with(std::string(KPActionHistory::kUnsavedStepMessage) +
                                                   ": interrupted before rename (test)"))
      << context->failures.back();
}

// Recording a step after an undo deletes the undone steps' files. A stop
// while they go must not leave a file that still offers them for redo: redo
// would read deleted files, or the new step's files under their names.
TEST_F(HistoryFileTest, TheFileGivesUpTheRedoStepsBeforeTheirFilesGo) {
  // Captures the history file at the moment the step is told to delete its files, then lets the
  // base class carry on.
  struct WatchedDuplicate : KPActionDuplicateLayer {
    using KPActionDuplicateLayer::KPActionDuplicateLayer;
    int32_t undo(KPActionContext& /*context*/) override { return -1; }
    void dispose() override {
      fileWhileDisposed = historyBytes();
      KPActionDuplicateLayer::dispose();
    }
    std::vector<uint8_t> fileWhileDisposed;
  };
  const auto undone = std::make_shared<WatchedDuplicate>(1, 2);
  history->addAction(std::make_shared<KPActionLoadVdl>());
  history->addAction(undone);
  ASSERT_TRUE(history->undo());

  // Adding a step with a non-empty redo list is what makes the history dispose of the undone step.
  history->addAction(std::make_shared<KPActionDuplicateLayer>(1, 3));

  // Version 1, a current step, one undo record (the load marker) and no redo records.
  const std::vector<uint8_t> header{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  // Guards the iterator arithmetic below. It also fails if dispose was never called, since the
  // captured bytes would then be empty.
  ASSERT_GE(undone->fileWhileDisposed.size(), header.size());
  EXPECT_EQ(std::vector<uint8_t>(undone->fileWhileDisposed.begin(), undone->fileWhileDisposed.begin() + 16),
            header);
  // The file is already in its final state when disposal starts, not merely rid of the redo step.
  EXPECT_EQ(undone->fileWhileDisposed, historyBytes());
}

// A step may name a layer that neither the stack nor a file names any more;
// a new layer must not take that ID either.
TEST_F(HistoryFileTest, ReadingTheFileRaisesTheLayerIDCounterAboveEveryLayerItsStepsName) {
  history->addAction(std::make_shared<KPActionLoadVdl>());
  history->addAction(std::make_shared<KPActionDuplicateLayer>(1, 9));
  history->addAction(std::make_shared<KPActionDuplicateLayer>(1, 4));
  auto& ids = KPIDManager::getIDManager();
  // The counter is reset after the steps are recorded, so only reading the file can raise it
  // again.
  ids.reset();

  KPActionHistory reopened(context);
  ASSERT_TRUE(reopened.deserialize());
  // The highest ID, 9, is in an undo step while the current step names 4. The next ID is therefore
  // 9 + 1 = 10 only if the undo list is searched as well.
  EXPECT_EQ(ids.getNextIDForKey(KPIDManager::kLayerIDKey), 10);
}

TEST_F(HistoryFileTest, NewerVersionsAreReadAndKept) {
  std::string bytes = sampleFile();
  // The version is little-endian, so changing its lowest byte turns 1 into 2.
  bytes[0] = 2;
  writeHistoryFile(bytes);
  ASSERT_TRUE(history->deserialize());
  EXPECT_EQ(history->historyVersion(), 2);
  history->serialize();
  EXPECT_EQ(historyBytes()[0], 2);
}

}  // namespace
}  // namespace documenttest
