#pragma once
// The panes that set up the derived maps: attributes map (219), normals
// (220), the light map's sun (212), options (2121) and water effects (2122),
// and the texture (213). Their rules live here; the windows show the values
// and forward the user's edits (true answers: the window must show the
// values again). Each pane's values are the rows of its field table (its
// defaults, presets, project settings and the settings its commit writes);
// a pane's code keeps what is no row: the reads that come before its own
// settings, the values that follow others, the calls it appends.
#include <string>
#include <vector>

#include "core/TypeIds.h"
#include "wizard/WizardPane.h"
#include "wizard/WizardResTile.h"

namespace vorn {

// A derived-map pane: its resolution and tiling are a base of it, so that
// its field table names them as the pane's own members.
class CResTilePane : public CWizardPaneStd, public SResTile {
 public:
  using CWizardPaneStd::CWizardPaneStd;
  SResTile& ResTile() { return *this; }
  const SResTile& ResTile() const { return *this; }
};

class CWizardPane_AM : public CWizardPaneFields<CWizardPane_AM, CResTilePane> {
 public:
  static constexpr const char* kClassName = "CWizardPane_AM";
  CWizardPane_AM();
  static FieldTable<CWizardPane_AM> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;
  void Commit() override;
  // The application's climates, in list order.
  static std::vector<std::string> GetClimateNames();
  // The default climate's name (the window's list picks it by hand).
  const std::string& DefaultClimate() const { return m_defaultClimate; }
  void SetDefaultClimate(const std::string& name) { m_defaultClimate = name; }
  // The commit registers the climate (set when the pane is shown).
  bool RegClimate() const { return m_regClimate; }

 private:
  // The rows of Fields() beside the base's; the window reaches them
  // through the table.
  std::string m_defaultClimate;
  bool m_regClimate = false;
};

// No attributes map will be there for bump mapping: in a new-map wizard
// none is generated, otherwise the wizard makes none and the project's is
// missing, not ready or invalid.
bool IsAttributesMapMissing(const CWizardPane& pane);

class CWizardPane_Normals : public CWizardPaneFields<CWizardPane_Normals, CResTilePane> {
 public:
  static constexpr const char* kClassName = "CWizardPane_Normals";
  CWizardPane_Normals();
  static FieldTable<CWizardPane_Normals> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;
  void Commit() override;
  void OnBumpClicked(bool on);
  bool IsAMMissing() const;

 private:
  // The rows of Fields() beside the base's; the window reaches them
  // through the table.
  bool m_bump = false;
  bool m_tangent = false;
};

// The sun picker's geometry, in single precision with pi as 3.14159.
struct SSunPoint {
  int x = 0, y = 0;
};
float SunAngle(float x, float y);
SSunPoint SunRotate(int x, int y, float degrees);
// A colour less 100 per channel (0 at least): the pens and the disc outline.
ColourRGB SunDarken(ColourRGB c);

// What a sun picture consists of, for whoever paints it.
struct SSunDrawing {
  struct SLine {
    SSunPoint a, b;
  };
  SRect32 box{};
  ColourRGB fill{}, pen{}, discFill{}, discPen{};
  std::vector<SLine> lines;
  SSunPoint disc;  // centre, radius 5
  bool arc = false;  // radius 10 around arcCentre, from 0 sweeping arcDegrees counter-clockwise
  SSunPoint arcCentre;
  float arcDegrees = 0;
};

class CWizardPane_LightMap : public CWizardPaneFields<CWizardPane_LightMap> {
 public:
  static constexpr const char* kClassName = "CWizardPane_LightMap";
  CWizardPane_LightMap();
  static FieldTable<CWizardPane_LightMap> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  void Commit() override;

  // The two boxes from the window settings at the wizard's DPI.
  void ComputeBoxes();
  SSunDrawing DirectionPicture() const;
  // Also stores the origin for the mouse.
  SSunDrawing ElevationPicture();
  // A click or drag at a dialog point: 1 direction changed, 2 elevation
  // changed, 0 nothing.
  int OnMousePoint(int x, int y);
  // A typed elevation: clamped to 0..90; true when it was changed.
  bool ClampElevation();

  // The sun picker's values and colours (the pictures and the colour
  // buttons); the edits reach the rows through the table.
  float Azim() const { return m_azim; }
  float Elev() const { return m_elev; }
  enum class ELight { Sun, Amb, Spec };
  ColourRGB Colour(ELight which) const {
    return which == ELight::Sun ? m_sun : which == ELight::Amb ? m_amb : m_spec;
  }
  void SetColour(ELight which, ColourRGB c) {
    (which == ELight::Sun ? m_sun : which == ELight::Amb ? m_amb : m_spec) = c;
  }
  // The pictures' boxes (dialog points) and the elevation picture's origin.
  const SRect32& DirBox() const { return m_dirBox; }
  const SRect32& ElevBox() const { return m_elevBox; }
  void SetBoxes(const SRect32& dir, const SRect32& elev) {
    m_dirBox = dir;
    m_elevBox = elev;
  }
  SSunPoint Origin() const { return m_origin; }

 private:
  // The rows of Fields().
  ColourRGB m_sun{};
  ColourRGB m_amb{};
  ColourRGB m_spec{};
  float m_azim = 0.f;
  float m_elev = 0.f;
  float m_brightness = 0.f;
  float m_sunAmbRatio = 0.f;
  SRect32 m_dirBox{22, 53, 95, 121};
  SRect32 m_elevBox{120, 53, 193, 121};
  SSunPoint m_origin;
};

class CWizardPane_LightMap2 : public CWizardPaneFields<CWizardPane_LightMap2, CResTilePane> {
 public:
  static constexpr const char* kClassName = "CWizardPane_LightMap2";
  CWizardPane_LightMap2();
  static FieldTable<CWizardPane_LightMap2> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  void UpdateData(bool save) override;
  bool OnNext() override;
  void Commit() override;
  // Adds the water-effects pane after this one while UseWM is set (an
  // existing one is kept), removes it otherwise.
  void PlaceWaterPane();
  // "(re-calculate shadows)" is offered.
  bool IsRecalcVisible() const;
  void OnHiResClicked(bool on);

 private:
  // The rows of Fields() beside the base's; the window reaches them
  // through the table.
  bool m_shadow = false;
  bool m_specular = false;
  bool m_recalcShadow = false;
  bool m_useWM = false;
  bool m_bump = false;

  // The high-resolution check follows the preset's ratio.
  void OnPresetLoaded() override;
};

class CWizardPane_LM_Water : public CWizardPaneFields<CWizardPane_LM_Water> {
 public:
  static constexpr const char* kClassName = "CWizardPane_LM_Water";
  static constexpr bool kWideFields = true;
  CWizardPane_LM_Water();
  static FieldTable<CWizardPane_LM_Water> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  void HidePane() override;
  void Commit() override;

  // Track-bar position (0..100) of a half-depth and back.
  static int DepthToPos(float depth);
  static float PosToDepth(int pos);
  static std::string DepthText(float depth);
  // A typed half-depth of channel 0..2; text that is no number is ignored.
  bool OnDepthEdited(int channel, const std::string& text);
  void OnTrackReleased(int channel, int pos) { (&m_abs.x)[channel] = PosToDepth(pos); }
  // The half-depth of channel 0..2.
  float Depth(int channel) const { return (&m_abs.x)[channel]; }

 private:
  // The rows of Fields(). The vector's record is packed: aligned here, so
  // that its floats can be handed out by reference.
  alignas(float) Vector3f m_abs{};
  bool m_fresnel = false;
  float m_defaultTx = 0.f;
};

class CWizardPane_Texture : public CWizardPaneFields<CWizardPane_Texture, CResTilePane> {
 public:
  static constexpr const char* kClassName = "CWizardPane_Texture";
  CWizardPane_Texture();
  static FieldTable<CWizardPane_Texture> Fields();
  void ShowPane(CWizardDlg* wizard) override;
  bool OnNext() override;
  void Commit() override;

  // Anti-aliasing: track-bar position of a radius and back; the text.
  static int RadiusToPos(int radius);
  static int PosToRadius(int pos);
  std::string AAText() const;
  void OnAACheck(bool on);
  void OnAAReleased(int pos);
  int AAPos() const { return m_aaCheck ? RadiusToPos(m_maxRadAA) : 0; }
  void OnInterpClicked(bool on);
  void OnHiResClicked(bool on);
  bool AACheck() const { return m_aaCheck; }

 private:
  // The rows of Fields() beside the base's, and the anti-aliasing check;
  // the window reaches the rows through the table.
  bool m_useLM = false;
  bool m_useTX = false;
  bool m_useStrata = false;
  int32_t m_maxRadAA = 0;
  bool m_aaCheck = true;

  // The checks follow the preset's ratio and radius.
  void OnPresetLoaded() override;
};

}  // namespace vorn
