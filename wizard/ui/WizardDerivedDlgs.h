/*
 * Puts each pane of the derived-map wizard behind a Qt window that borrows the pane by reference
 * and holds only widgets and display state. Exchange carries values between the two, with its flag
 * choosing the direction, and several windows hand plain fields to a form built from the pane's
 * static field list. Resolution and tiling live in a shared box that four of the windows embed.
 * The alpha layers window also keeps a preview buffer and image, a timer and the state of its
 * in-place combo. Every pane must outlive its window.
 */
#pragma once
// The windows of the derived-map panes: water flooding and water table,
// attributes map, normals, the light map's sun, options and water effects,
// texture, alpha layers and alpha output. They show the pane's values and
// forward the user's edits to the pane's rules.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include "dialogs/ui/FieldForm.h"
#include "wizard/WizardPane_Alpha.h"
#include "wizard/WizardPane_Derived.h"
#include "wizard/WizardPane_Water.h"
#include "wizard/ui/InPlaceCombo.h"
#include "wizard/ui/WizardPaneDlgs.h"

// A declaration is enough here because this header uses the painter only by reference and the
// timer only by pointer.
class QPainter;
class QTimer;

namespace vorn {

// Paints one sun picture as the pane describes it (no antialiasing).
void PaintSunDrawing(QPainter& painter, const SSunDrawing& drawing);
// A preview buffer as an image: the buffer's first row at the bottom.
QImage PreviewImage(const SPreviewBuffer& buffer);

// The resolution and tiling controls with their two texts.
class CResTileBox : public QWidget {
  Q_OBJECT
 public:
  // The box keeps references to pane and rt, so both must outlive it; a temporary SResTile would
  // dangle. When onHiRes is omitted it is an empty std::function, and calling an empty one throws,
  // so it must be tested before each call.
  CResTileBox(QWidget* parent, CWizardPane& pane, SResTile& rt, const QString& hiResText, const QString& ratioText,
              std::function<void(bool)> onHiRes = {});
  void Push();
  void Pull();
  void Refresh();
  QCheckBox* HiResCheck() const { return m_hiRes; }
  CPowerOfTwoSpin* RatioSpin() const { return m_ratio; }
  QCheckBox* MosaicCheck() const { return m_mosaic; }
  CPowerOfTwoSpin* TileSpin() const { return m_tile; }
  QLineEdit* PixelText() const { return m_pixels; }
  QLineEdit* TileText() const { return m_tiles; }

 private:
  CWizardPane& m_pane;
  SResTile& m_rt;
  std::function<void(bool)> m_onHiRes;
  QCheckBox* m_hiRes;
  CPowerOfTwoSpin* m_ratio;
  QCheckBox* m_mosaic;
  CPowerOfTwoSpin* m_tile;
  QLineEdit* m_pixels;
  QLineEdit* m_tiles;
  // Qt check boxes and line edits signal changes made by code as well as by the user, so handlers
  // need a flag to tell the two apart. This one belongs to the box alone: the m_pushing of an
  // enclosing window is a separate flag.
  bool m_pushing = false;
};

class CWizardPaneDlg_WaterFlood : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_WaterFlood(CWizardPane_WaterFlood& pane, QWidget* parent);
  void Exchange(bool save) override;
  QCheckBox* PlaneCheck() const { return m_plane; }
  QCheckBox* SeaCheck() const { return m_sea; }
  QCheckBox* LakesCheck() const { return m_lakes; }
  QCheckBox* TableCheck() const { return m_table; }

 private:
  void Refresh();
  CWizardPane_WaterFlood& m_pane;
  QCheckBox *m_clear, *m_plane, *m_sea, *m_lakes, *m_table;
  QLineEdit* m_level;
  QComboBox* m_type;
  bool m_pushing = false;
  // Fields() is static, so the form is built from the list for the pane class before the
  // constructor body runs, without needing a pane object.
  CFieldForm<CWizardPane_WaterFlood> m_form{CWizardPane_WaterFlood::Fields()};
};

class CWizardPaneDlg_WaterTable : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_WaterTable(CWizardPane_WaterTable& pane, QWidget* parent);
  void Exchange(bool save) override;
  QTreeWidget* Tree() const { return m_tree; }

 private:
  // Taking the parent item lets the caller place a variable's row beneath another row, so the tree
  // can nest.
  void AddVar(QTreeWidgetItem* parent, CVar* var);
  CWizardPane_WaterTable& m_pane;
  QTreeWidget* m_tree;
};

class CWizardPaneDlg_AM : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_AM(CWizardPane_AM& pane, QWidget* parent);
  void Exchange(bool save) override;
  CResTileBox* Box() const { return m_box; }

 private:
  CWizardPane_AM& m_pane;
  QComboBox* m_climate;
  // This is the box's own widget with its own Push and Pull; the window reaches the resolution
  // values through it and keeps no copy.
  CResTileBox* m_box;
};

class CWizardPaneDlg_TN : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_TN(CWizardPane_Normals& pane, QWidget* parent);
  void Exchange(bool save) override;
  QCheckBox* BumpCheck() const { return m_bump; }
  QCheckBox* TangentCheck() const { return m_tangent; }
  CResTileBox* Box() const { return m_box; }

 private:
  CWizardPane_Normals& m_pane;
  QCheckBox *m_bump, *m_tangent;
  CResTileBox* m_box;
  CFieldForm<CWizardPane_Normals> m_form{CWizardPane_Normals::Fields()};
};

class CWizardPaneDlg_LightMap : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_LightMap(CWizardPane_LightMap& pane, QWidget* parent);
  void Exchange(bool save) override;
  QLineEdit* AzimEdit() const { return m_azim; }
  QLineEdit* ElevEdit() const { return m_elev; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // While a button is held, Qt keeps sending moves to the widget where the press began, so a
  // position taken from a drag can lie outside the window and even be negative.
  void Point(const QPoint& p);
  // One routine serves the sun, ambient and specular buttons; the argument tells which of the
  // pane's lights is meant.
  void PickColour(CWizardPane_LightMap::ELight which);
  void ColourButtons();
  CWizardPane_LightMap& m_pane;
  QPushButton *m_sun, *m_amb, *m_spec;
  QLineEdit *m_azim, *m_elev, *m_bright, *m_ratio;
  // Spans the press, move and release handlers, so it must be cleared on release or later moves
  // would still count as part of the drag.
  bool m_dragging = false;
  bool m_pushing = false;
  CFieldForm<CWizardPane_LightMap> m_form{CWizardPane_LightMap::Fields()};
};

class CWizardPaneDlg_LightMap2 : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_LightMap2(CWizardPane_LightMap2& pane, QWidget* parent);
  void Exchange(bool save) override;
  QCheckBox* RecalcCheck() const { return m_recalc; }
  QCheckBox* WaterCheck() const { return m_water; }

 private:
  CWizardPane_LightMap2& m_pane;
  QCheckBox *m_shadow, *m_recalc, *m_spec, *m_bump, *m_water;
  CResTileBox* m_box;
  CFieldForm<CWizardPane_LightMap2> m_form{CWizardPane_LightMap2::Fields()};
};

class CWizardPaneDlg_LM_Water : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_LM_Water(CWizardPane_LM_Water& pane, QWidget* parent);
  void Exchange(bool save) override;
  // The channel indexes an array of three directly, with no range check, so only 0, 1 and 2 are
  // valid. The same index in Edit gives the matching text field.
  QSlider* Track(int channel) const { return m_track[channel]; }
  QLineEdit* Edit(int channel) const { return m_edit[channel]; }

 private:
  void Positions();
  CWizardPane_LM_Water& m_pane;
  QSlider* m_track[3];
  QLineEdit* m_edit[3];
  QCheckBox* m_fresnel;
  QLineEdit* m_tx;
  // Each channel has both a slider and an edit, so writing one to follow the other raises a
  // further change signal; the flag lets handlers recognise that echo.
  bool m_pushing = false;
  CFieldForm<CWizardPane_LM_Water> m_form{CWizardPane_LM_Water::Fields()};
};

class CWizardPaneDlg_Texture : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Texture(CWizardPane_Texture& pane, QWidget* parent);
  void Exchange(bool save) override;
  QCheckBox* AACheck() const { return m_aa; }
  QSlider* AATrack() const { return m_track; }
  QLineEdit* AAText() const { return m_aaText; }
  QCheckBox* InterpCheck() const { return m_interp; }
  CResTileBox* Box() const { return m_box; }

 private:
  void Refresh();
  CWizardPane_Texture& m_pane;
  QCheckBox *m_lm, *m_interp, *m_strata, *m_aa;
  QSlider* m_track;
  QLineEdit* m_aaText;
  CResTileBox* m_box;
  bool m_pushing = false;
  CFieldForm<CWizardPane_Texture> m_form{CWizardPane_Texture::Fields()};
};

class CWizardPaneDlg_TX_Alpha : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_TX_Alpha(CWizardPane_TX_Alpha& pane, QWidget* parent);
  ~CWizardPaneDlg_TX_Alpha() override;
  void Exchange(bool save) override;
  QTreeWidget* List() const { return m_list; }
  CMyTabCtrl* Tabs() const { return m_tabs; }
  CInPlaceCombo& Combo() { return m_combo; }
  // Gives -1 until a row has been selected, so test for that before using it as an index.
  int SelectedRow() const { return m_selected; }
  // The reference is to the window's own image: it shows later redraws and is valid only while the
  // window lives. Copy it to keep a particular picture.
  const QImage& Preview() const { return m_image; }
  void SelectRow(int row);
  void BeginAlphaCombo(int row);
  // The preview over the black area, scaled to fit and centred; only the
  // black while the pane is in transition.
  void PaintBuffer(QPainter& painter);
  QRect PreviewArea() const { return m_area; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Fill();
  void RedrawPreview();
  // Receives no row, so it depends on the row remembered when the combo was opened.
  void OnEndAlphaCombo();
  void OnClick(QTreeWidgetItem* item, int column);
  CWizardPane_TX_Alpha& m_pane;
  QTreeWidget* m_list;
  CMyTabCtrl* m_tabs;
  // Held by value, so it is destroyed before the base class deletes any child widgets.
  CInPlaceCombo m_combo;
  QTimer* m_poll;
  SPreviewBuffer m_buffer;
  // QImage counts rows from the top while the buffer's first row belongs at the bottom, so rows
  // are mirrored: with a height of 4, buffer row 0 becomes image row 3 and row 3 becomes row 0.
  QImage m_image;
  QRect m_area;
  int m_selected = -1;
  // Kept apart from m_selected because the selection may move while the combo is open. Rows count
  // from 0, so -1 can never name a real one.
  int m_edited = -1;
  int m_tab = 1;
  int m_dropHeight = 150;
  bool m_pending = false;  // asked for while the pane was in transition
};

// Has its own resolution and tiling controls instead of a CResTileBox, so a change made to that
// box does not reach this window and must be repeated here if both are to match.
class CWizardPaneDlg_TX_Alpha2 : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_TX_Alpha2(CWizardPane_TX_Alpha2& pane, QWidget* parent);
  void Exchange(bool save) override;
  QComboBox* FormatCombo() const { return m_format; }
  QLineEdit* ImagesText() const { return m_images; }

 private:
  void Format();
  CWizardPane_TX_Alpha2& m_pane;
  QComboBox *m_perImage, *m_format;
  QLineEdit *m_images, *m_aaText, *m_size, *m_mosaicText, *m_file;
  QSlider* m_track;
  QCheckBox *m_hiRes, *m_mosaic, *m_export;
  CPowerOfTwoSpin *m_ratio, *m_tile;
  QPushButton* m_browse;
  bool m_pushing = false;
  CFieldForm<CWizardPane_TX_Alpha2> m_form{CWizardPane_TX_Alpha2::Fields()};
};

// Registers the windows of these panes (before the blank ones).
void RegisterDerivedPaneWindows();

}  // namespace vorn

namespace vorn {
// The screenshot script's derived-map wizards ("WizardLightMap",
// "WizardAlphaLayers"); false for another name.
bool ShowDerivedWizardForScreenshot(const std::string& name, QWidget* parent);
}  // namespace vorn
