// The material manager's and editors' rules: names and clashes, layer texts,
// stored paths, the filter, the OK checks, the preview and the busy guard.
#include "dialogs/resources/MaterialRules.h"

#include <gtest/gtest.h>

#include "core/settings/SettingsTree.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "core/hostui/HostUi.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/calcthread/CalcJobs.h"
#include "support/app/ResourceEditorFixture.h"
#include "support/maps/TestFormatProvider.h"

namespace vorn {
namespace {

// The material editor as a script: each answer may change the material.
struct SScriptedEditor : IMaterialEditor {
  // Used up from the front, one for each time the editor opens. With none left the editor answers
  // as cancelled, so an unplanned opening ends and does not loop.
  std::deque<std::function<bool(CMaterial*)>> answers;
  std::vector<std::string> opened;
  bool EditMaterial(CMaterial* m) override {
    // Recorded before the answer runs, so it is the name the editor was opened with, not the one
    // it set.
    opened.push_back(m ? m->m_Name : "");
    if (answers.empty()) return false;
    // Moved out of the queue before it is called: pop_front destroys the front element, so a
    // reference to it would dangle.
    auto a = answers.front();
    answers.pop_front();
    return a(m);
  }
  // The script is the installed editor for as long as it lives. The destructor takes it out again,
  // so no pointer to a dead object stays behind.
  SScriptedEditor() { SetMaterialEditor(this); }
  ~SScriptedEditor() override { SetMaterialEditor(nullptr); }
};
bool Ok(CMaterial*) { return true; }
bool Cancel(CMaterial*) { return false; }
// With ok set to false, the name is changed and the edit then cancelled, which tests that the
// change is taken back.
std::function<bool(CMaterial*)> Rename(std::string name, bool ok = true) {
  // Captures by value because the answer runs later, after the parameters of Rename are gone.
  return [name, ok](CMaterial* m) {
    m->m_Name = name;
    return ok;
  };
}

using MaterialManager = ResourceEditorTest;

// Rows count from 1, with row 0 as the "new" line, while At counts from 0, so row 2 is At(1).
// CreateOrCopy adds at the end and returns the new row. The edits stay in the model's own list.
TEST_F(MaterialManager, CreateOnAnEmptyListAndCopyAmongThree) {
  SScriptedEditor ed;
  CMaterialManagerModel model;
  ASSERT_TRUE(model.LoadFromApp());
  EXPECT_EQ(model.Rows(), std::vector<std::string>{"<< new material >>"});
  EXPECT_EQ(model.Buttons(0).addText, "Create");
  ed.answers = {Ok};
  EXPECT_EQ(model.CreateOrCopy(0), 1);
  EXPECT_EQ(model.Rows(), (std::vector<std::string>{"<< new material >>", "Material 1"}));
  // Three materials, the second copied.
  ed.answers = {Rename("Grass"), Rename("Rock")};
  model.CreateOrCopy(0);
  model.CreateOrCopy(0);
  model.At(1)->m_FileName = "grass.mat.xml";
  model.At(1)->m_SpecStrength = 0.6f;
  EXPECT_EQ(model.Buttons(2).addText, "Copy");
  ed.answers = {Ok};
  EXPECT_EQ(model.CreateOrCopy(2), 4);
  CMaterial* copy = model.At(3);
  // The number follows the position in the list, not the lowest free one: "Material 2" is unused,
  // yet the fourth material is called "Material 4".
  EXPECT_EQ(copy->m_Name, "Material 4");
  // Cleared as for copied land-type materials, so that two materials do not share one file.
  EXPECT_EQ(copy->m_FileName, "");
  EXPECT_FLOAT_EQ(copy->m_SpecStrength, 0.6f);
  // Cancelled: nothing is added.
  ed.answers = {Cancel};
  // Cancelling returns the row that was given, which leaves the selection where it was.
  EXPECT_EQ(model.CreateOrCopy(0), 0);
  EXPECT_EQ(model.Working().GetCount(), 4);
  EXPECT_EQ(App().GetMaterialCount(), 0);  // nothing reaches the application before OK
}

// A clash, judged without regard to case, opens the editor again on the same material until the
// name is free or the user cancels. Row 2 is Sand, so "ROCK" collides with the first material.
TEST_F(MaterialManager, ClashingNameIsRefusedUntilRenamedAndCancelRestores) {
  AddAppMaterial("Rock");
  AddAppMaterial("Sand");
  SScriptedEditor ed;
  CMaterialManagerModel model;
  ASSERT_TRUE(model.LoadFromApp());
  ed.answers = {Rename("ROCK"), Rename("Gravel")};
  EXPECT_EQ(model.Edit(2), 2);
  EXPECT_EQ(rec->Notes(),
            Msgs{"The name 'ROCK' is already taken by another material.\r\nPlease enter a new name."});
  EXPECT_EQ(model.At(1)->m_Name, "Gravel");
  // The first answer has already written "rock" into the material when the second one cancels. The
  // name to restore is therefore that from before the first opening, "Gravel".
  ed.answers = {Rename("rock"), Cancel};
  model.Edit(2);
  EXPECT_EQ(model.At(1)->m_Name, "Gravel");
  // Two edits with two openings each: every refused name costs one more.
  EXPECT_EQ(ed.opened.size(), 4u);
}

// Moving returns the new row, so the selection follows the material. A B C becomes B A C after the
// first move and B C A after the second.
TEST_F(MaterialManager, RemoveMoveAndCommit) {
  AddAppMaterial("A");
  AddAppMaterial("B");
  AddAppMaterial("C");
  SScriptedEditor ed;
  CMaterialManagerModel model;
  ASSERT_TRUE(model.LoadFromApp());
  EXPECT_EQ(model.Move(1, +1), 2);
  EXPECT_EQ(model.Move(3, -1), 2);
  EXPECT_EQ(model.Rows(), (std::vector<std::string>{"<< new material >>", "B", "C", "A"}));
  EXPECT_FALSE(model.Buttons(1).up);
  EXPECT_FALSE(model.Buttons(3).down);
  // Answers only the next question; after that the recorder falls back to Yes.
  rec->QueueAnswer(IDNO);
  // A refused deletion keeps both the material and the selected row.
  EXPECT_EQ(model.Remove(3), 3);
  EXPECT_EQ(model.Remove(3), 2);  // default Yes; the row above
  EXPECT_EQ(rec->Queries(), (Msgs{"Are you sure you want to delete material 'A'?",
                                  "Are you sure you want to delete material 'A'?"}));
  // The application is unchanged until the commit.
  EXPECT_EQ(App().GetMaterialCount(), 3);
  ASSERT_TRUE(model.Commit());
  // The commit carries over the order as well as the deletion.
  EXPECT_EQ(MaterialManagerRows(AppMaterials()), (std::vector<std::string>{"<< new material >>", "B", "C"}));
  EXPECT_TRUE(rec->HasLog("OnBnClickedOk (CMaterialManager_dlg)"));
}

TEST_F(MaterialManager, BusyProjectRefusesTheCommit) {
  CMaterial* rock = AddAppMaterial("Rock");
  CMaterialManagerModel model;
  ASSERT_TRUE(model.LoadFromApp());
  // Makes the model differ from the application, so a commit that went through would show in the
  // material count.
  model.Working().DeleteItemI(0);
  CBusyProject busy(group);
  EXPECT_FALSE(model.Commit());
  // The material editor's OK on the application material is refused too.
  CMaterial working;
  rock->CopyTo(&working);
  working.m_Name = "Renamed";
  // With valid fields, the busy project is the only reason left for the refusal below.
  working.m_FileName = "rock.mat.xml";
  EXPECT_FALSE(MaterialEditorOK(working, rock));
  EXPECT_EQ(rec->Notes(), (Msgs{"Sorry, Vorn is busy calculating something.", "Sorry, Vorn is busy calculating something."}));
  EXPECT_EQ(App().GetMaterialCount(), 1);
  EXPECT_EQ(rock->m_Name, "Rock");
  // A private material may still be edited.
  CMaterial own;
  // This target does not belong to the application, so the running job cannot be using it and the
  // guard does not apply.
  EXPECT_TRUE(MaterialEditorOK(working, &own));
  EXPECT_EQ(own.m_Name, "Renamed");
}

// LoadFile returns the row of the loaded material, or -1 when the file cannot be read, in which
// case the list does not grow.
TEST_F(MaterialManager, LoadAndScanSkipKnownFiles) {
  SScriptedEditor ed;
  CMaterial grass;
  grass.m_Name = "Grass";
  grass.m_FileName = res + "/Climates/sub/grass.mat.xml";
  // Saving a file does not create its folder, so the folder has to exist first.
  std::filesystem::create_directories(res + "/Climates/sub");
  ASSERT_TRUE(grass.SaveMaterialFile());
  CMaterialManagerModel model;
  ASSERT_TRUE(model.LoadFromApp());
  // Files are known by name: this load is what makes the later scan skip the same file.
  EXPECT_EQ(model.LoadFile(res + "/Climates/sub/grass.mat.xml"), 1);
  EXPECT_EQ(model.LoadFile(fx->Root() + "/missing.mat.xml"), -1);
  EXPECT_EQ(model.Working().GetCount(), 1);
  // Every file known: no question, no notice.
  rec->Clear();
  model.Scan(res + "/Climates", 1);
  EXPECT_TRUE(rec->Queries().empty());
  EXPECT_TRUE(rec->Notes().empty());
  model.Scan(fx->Root() + "/empty-folder", 1);
  // Finding nothing at all brings up a notice, while finding only known files stays silent.
  EXPECT_EQ(rec->Notes(), Msgs{"No new materials found"});
}

using MaterialEditorRules = ResourceEditorTest;

// Each row shows the bare file name without its folder, the texture before the bump map. A part
// without a file is left out, and a layer with neither reads "[empty]".
TEST_F(MaterialEditorRules, LayerTexts) {
  CMaterial m;
  m.AddLayer()->m_TexFileName = "sub/a.png";
  m.AddLayer();
  CTexLayer* both = m.AddLayer();
  both->m_TexFileName = "t.png";
  both->m_BumpFileName = "/x/b.png";
  m.AddLayer()->m_BumpFileName = "b2.png";
  EXPECT_EQ(TexLayerRows(m), (std::vector<std::string>{"<< new texture layer >>", "1: TX=\"a.png\"", "2: [empty]",
                                                       "3: TX=\"t.png\", BM=\"b.png\"", "4: BM=\"b2.png\""}));
}

// Files inside the Climates folder are stored relative to it, so they still resolve when the
// resources folder moves. Files elsewhere keep their full path, and ResourceFullPath turns the
// relative form back.
TEST_F(MaterialEditorRules, StoredPathsAreRelativeInsideTheClimatesFolder) {
  const std::string climates = res + "/Climates";
  EXPECT_EQ(StoredResourcePath(climates + "/sub/grass.mat.xml"), "sub/grass.mat.xml");
  EXPECT_EQ(StoredResourcePath("/elsewhere/grass.mat.xml"), "/elsewhere/grass.mat.xml");
  // Paths are case-sensitive: another case is another folder.
  EXPECT_EQ(StoredResourcePath(res + "/CLIMATES/grass.mat.xml"), res + "/CLIMATES/grass.mat.xml");
  // "Climates2" begins with the same letters, so the comparison must reach as far as the
  // separator. A bare prefix test would cut this path in the wrong place.
  EXPECT_EQ(StoredResourcePath(res + "/Climates2/g.mat.xml"), res + "/Climates2/g.mat.xml");
  EXPECT_EQ(ResourceFullPath("sub/grass.mat.xml"), climates + "/sub/grass.mat.xml");
}

TEST_F(MaterialEditorRules, ImageFilterFromTheRgbFormats) {
  // Taken before the test formats are added, to show that the fixed first and last entries do not
  // depend on them.
  const std::string filter = MaterialImageFilter();
  // A search from the back limited to position 0 tests just the start of the string.
  EXPECT_EQ(filter.rfind("Image formats|", 0), 0u);
  EXPECT_NE(filter.find("|All files (*.*)|*.*|"), std::string::npos);
  CTestFormatProvider provider;
  ASSERT_TRUE(provider.Install());
  ASSERT_NE(provider.AddFormat(nullptr, MAPTYPE_RGB, "tfx"), nullptr);
  ASSERT_NE(provider.AddFormat(nullptr, MAPTYPE_RGB, "tfs", FFF_MAPSAVE), nullptr);
  const std::string with = MaterialImageFilter();
  EXPECT_NE(with.find("*.tfx"), std::string::npos);
  EXPECT_EQ(with.find("*.tfs"), std::string::npos);  // cannot be read
  // The patterns are joined by semicolons, and none may be left over in front of the bar that ends
  // the list.
  EXPECT_EQ(with.find(";|"), std::string::npos);
}

TEST_F(MaterialEditorRules, OkChecksInOrder) {
  // An existing file, so that the strata cases after "not found" get past the file test.
  std::ofstream(res + "/Climates/strata.png") << "x";
  struct SCase {
    std::function<void(CMaterial&)> change;
    const char* note;  // null: accepted
  } cases[] = {
      {[](CMaterial& f) { f.m_Name.clear(); }, "Please enter a name for the material."},
      {[](CMaterial& f) { f.m_FileName.clear(); }, "Please enter a filename for the material."},
      {[](CMaterial& f) { f.m_BumpEnabled = true, f.m_BumpStrength = 0; },
       "Invalid bump map strength. Must be greater than zero."},
      {[](CMaterial& f) { f.m_StrataEnabled = true; }, "Please enter a filename for the strata layer."},
      {[](CMaterial& f) { f.m_StrataEnabled = true, f.m_StrataFileName = "none.png"; }, "Strata file not found."},
      {[](CMaterial& f) { f.m_StrataEnabled = true, f.m_StrataFileName = "strata.png", f.m_StrataStrength = 0; },
       "Invalid strata strength. Must be greater than zero."},
      {[](CMaterial& f) { f.m_StrataEnabled = true, f.m_StrataFileName = "strata.png", f.m_StrataVertScale = -1; },
       "Invalid strata scaling. Must be greater than zero."},
      {[](CMaterial& f) { f.m_StrataEnabled = true, f.m_StrataFileName = "strata.png"; }, nullptr},
      // Strata off: an empty or missing file passes.
      {[](CMaterial& f) { f.m_StrataFileName = "none.png"; }, nullptr},
      {[](CMaterial&) {}, nullptr},
  };
  // Each round begins with a valid material and applies one change, so the notice can be traced to
  // that change.
  for (const auto& c : cases) {
    CMaterial f;
    f.m_Name = "Grass";
    f.m_FileName = res + "/Climates/grass.mat.xml";
    c.change(f);
    // Removes the notes of the previous round; otherwise the exact comparison below would fail
    // from the second notice on.
    rec->Clear();
    EXPECT_EQ(CheckMaterialFields(f), c.note == nullptr) << (c.note ? c.note : "ok");
    EXPECT_EQ(rec->Notes(), c.note ? Msgs{c.note} : Msgs{});
    if (!c.note) {
      // An accepted check also rewrites the file name into its stored, relative form, so the call
      // is more than a test. The full path set above comes back as the bare name.
      EXPECT_EQ(f.m_FileName, "grass.mat.xml");
    }
  }
}

TEST_F(MaterialEditorRules, LayerChecksAndCommit) {
  std::ofstream(res + "/Climates/t.png") << "x";
  CTexLayer f;
  // The bump weight is covered by the same notice as the texture weight. Zero would pass, unlike
  // the bump strength of a material, which must be above zero.
  f.m_BumpWeight = -1;
  EXPECT_FALSE(CheckTexLayerFields(f));
  f.m_BumpWeight = 1;
  f.m_TexFileName = "missing.png";
  EXPECT_FALSE(CheckTexLayerFields(f));
  f.m_TexFileName = "t.png";
  // The relative name is looked up below the Climates folder, where the file was created above.
  EXPECT_TRUE(CheckTexLayerFields(f));
  EXPECT_EQ(rec->Notes(), (Msgs{"Texture weighting must be greater than or equal to zero.",
                                "Texture file not found at '" + res + "/Climates/missing.png'."}));
  f.m_BlendMode = 1;
  f.m_LayerRes = 4;
  CTexLayer layer;
  EXPECT_TRUE(TexLayerEditorOK(f, &layer));
  // The switches agree with the file names: this layer has a texture file and no bump file, so it
  // ends with texture on and bump off.
  EXPECT_TRUE(layer.m_TexEnabled.load());
  EXPECT_FALSE(layer.m_BumpEnabled.load());
  EXPECT_EQ(layer.m_BlendMode, 1);
  EXPECT_EQ(layer.m_LayerRes, 4);
}

// Nothing reaches the edited material or layer until every check passes.
TEST_F(MaterialEditorRules, RefusedOkLeavesTheTargetsUntouched) {
  CMaterial target;
  target.m_Name = "Rock";
  target.m_FileName = "rock.mat.xml";
  target.AddLayer()->m_TexFileName = "rock.png";
  CMaterial working;
  ASSERT_TRUE(target.CopyTo(&working));
  working.m_SpecStrength = 0.9f;
  working.m_BumpEnabled = true;
  working.m_BumpStrength = 0;
  // Leaves the working copy without layers, so a layer list copied too early would show as a count
  // of 0 in the target.
  working.FreeLayers();
  // The bump strength of 0 is refused while the bump map is on.
  EXPECT_FALSE(MaterialEditorOK(working, &target));
  EXPECT_FLOAT_EQ(target.m_SpecStrength, 0.2f);
  EXPECT_EQ(target.GetLayerCount(), 1);
  working.m_BumpStrength = 2;
  EXPECT_TRUE(MaterialEditorOK(working, &target));
  EXPECT_FLOAT_EQ(target.m_SpecStrength, 0.9f);
  // An accepted OK replaces the layers too, so the target loses the one it had.
  EXPECT_EQ(target.GetLayerCount(), 0);

  CTexLayer layer;
  layer.m_TexWeight = 0.5f;
  CTexLayer edited;
  ASSERT_TRUE(layer.CopyTo(&edited));
  edited.m_BumpFileName = "missing.png";
  edited.m_TexWeight = 3;
  EXPECT_FALSE(TexLayerEditorOK(edited, &layer));
  EXPECT_FLOAT_EQ(layer.m_TexWeight, 0.5f);
  EXPECT_EQ(layer.m_BumpFileName, "");
  // Without a target layer the OK is refused and adds no note of its own: the list below holds one
  // entry for the material and one for the call before. The climate editor, by contrast, accepts a
  // null target.
  EXPECT_FALSE(TexLayerEditorOK(edited, nullptr));
  EXPECT_EQ(rec->Notes(), (Msgs{"Invalid bump map strength. Must be greater than zero.",
                                "Bump-map file not found at '" + res + "/Climates/missing.png'."}));
}

// Images served from memory: a one-colour texture and a flat bump image.
bool FakeImages(const std::string& path, CMapWrap* map, int mapType, float, bool, bool) {
  if (!map->InitMap(2, 2, mapType, 1.0f, true)) return false;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const uint8_t texel[3] = {40, 80, 120};
      const int8_t flat[3] = {0, 0, 127};
      // Both branches are cast to one pointer type because the conditional operator cannot combine
      // pointers to signed and unsigned bytes.
      map->SetPixel(x, y, mapType == MAPTYPE_RGB ? static_cast<const void*>(texel) : static_cast<const void*>(flat));
    }
  // Reports success only for PNG names, after the map has been filled.
  return path.find(".png") != std::string::npos;
}

TEST_F(MaterialEditorRules, PreviewHasTextureLeftAndShiftedBumpRight) {
  std::ofstream(res + "/Climates/bump.png") << "x";
  // The loader is shared by the whole program, so it is reset at the end for the tests that
  // follow.
  SetMaterialImageLoader(&FakeImages);
  CMaterial m;
  m.m_BumpEnabled = true;
  CTexLayer* layer = m.AddLayer();
  layer->m_TexFileName = "tex.png";
  layer->m_TexEnabled = true;
  layer->m_BumpFileName = "bump.png";
  layer->m_BumpEnabled = true;
  CMapWrap map;
  ASSERT_TRUE(BuildMaterialPreview(m, map));
  // Two squares of 512 side by side; the 2 by 2 source images are spread over the full area.
  ASSERT_EQ(map.GetWidth(), 1024);
  ASSERT_EQ(map.GetHeight(), 512);
  // Expected: (40, 80, 120) on the left, (0 - 128, 0 - 128, 127 - 128) mod 256 on the right.
  int wrong = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 1024; ++x) {
      ColourRGB c{};
      ASSERT_TRUE(map.GetPixel(x, y, &c));
      // The bump map holds signed components and the preview unsigned ones. The flat direction (0,
      // 0, 127) therefore shows as (128, 128, 255).
      const ColourRGB want = x < 512 ? ColourRGB{40, 80, 120} : ColourRGB{128, 128, 255};
      // Mismatches are counted so that a broken preview fails once and not with a message for each
      // of the half million pixels.
      wrong += c.r != want.r || c.g != want.g || c.b != want.b;
    }
  EXPECT_EQ(wrong, 0);
  SetMaterialImageLoader(nullptr);
}

// A preview that cannot be saved opens nothing.
struct SOpenRecorder : CHeadlessUi {
  std::vector<std::string> opened;
  // Stands in for the desktop: the path is noted, success is reported and nothing is really
  // opened.
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
};

TEST_F(MaterialEditorRules, PreviewOpensOnlyASavedFile) {
  SOpenRecorder shell;
  SetHostUi(&shell);
  struct SRestore {
    // Runs on any way out of the test, a failed ASSERT included. It is declared after the recorder
    // and so destroyed before it, which keeps the host from pointing at a dead object.
    ~SRestore() { SetHostUi(nullptr); }
  } restore;
  // Only the test's formats: the shipped format plug-in, when built, has
  // registered its own at start-up.
  {
    // The settings are locked for the deletion alone. The block ends the lock before the preview
    // code runs.
    CSettingsTree::CLock lock(App().Settings());
    App().AppVarList.DeleteItemA("Formats");
  }
  CMaterial m;
  std::string saved;
  // No PNG format registered: the save fails, nothing opens.
  EXPECT_FALSE(ShowMaterialPreview(m, m, &saved));
  EXPECT_TRUE(shell.opened.empty());
  CTestFormatProvider provider;
  ASSERT_TRUE(provider.Install());
  ASSERT_NE(provider.AddFormat(nullptr, MAPTYPE_RGB, "png"), nullptr);
  EXPECT_TRUE(ShowMaterialPreview(m, m, &saved));
  EXPECT_NE(saved.find("/MaterialPreview/"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(saved));
  // Opened once, with exactly the path that was reported as saved.
  EXPECT_EQ(shell.opened, std::vector<std::string>{saved});
}

}  // namespace
}  // namespace vorn
