/*
 * Declares one window class per starting pane, all derived from CWizardPaneDlg and driven through
 * Exchange, where true means widgets to pane and false means pane to widgets. Each class that
 * keeps a pane holds it by reference, so the pane has to outlive its window. The widgets are plain
 * pointers because they are created as children of the window, and Qt deletes them with it.
 */
#pragma once
// The windows of the panes that start a terrain: project type, heightfield
// size, design map size and parameters, fractal and Perlin parameters, the
// calculation queue, and the import panes. Each shows its pane's values and
// forwards the user's edits to the pane's rules.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include "wizard/WizardDlg.h"
#include "wizard/ui/WizardPaneDlgs.h"

namespace vorn {

// Choosing a row reaches the pane at once, so Exchange only has to follow a selection changed from
// the pane's side.
class CWizardPaneDlg_Algorithms : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Algorithms(CWizardPane_Algorithms& pane, QWidget* parent);
  void Exchange(bool save) override;
  QListWidget* List() const { return m_list; }
  QPlainTextEdit* Info() const { return m_info; }
  void UpdateInfo();
  // The description box at its set height under the list.
  void ArrangeCtrls();

 private:
  CWizardPane_Algorithms& m_pane;
  QListWidget* m_list;
  QPlainTextEdit* m_info;
};

// Width, height and scale can each be typed or set by slider; the pane holds the one value that
// both views show.
class CWizardPaneDlg_HF : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_HF(CWizardPane_HF& pane, QWidget* parent);
  void Exchange(bool save) override;
  QLineEdit* WidthEdit() const { return m_width; }
  QSlider* WidthSlider() const { return m_widthSlider; }
  QLabel* WorldText() const { return m_world; }

 private:
  void Refresh();
  // Renews the labels only, which makes it usable during typing; Refresh also rewrites the rows.
  void Texts();
  CWizardPane_HF& m_pane;
  CFieldForm<CWizardPane_HF> m_form;
  QLineEdit *m_width, *m_height, *m_scale;
  QSlider *m_widthSlider, *m_heightSlider, *m_scaleSlider;
  QCheckBox *m_mosaic, *m_wrap;
  CPowerOfTwoSpin* m_tile;
  QLabel *m_min, *m_max, *m_layout, *m_world;
  // True while the window fills its own widgets, so the tile size handler ignores that change.
  bool m_pushing = false;
};

class CWizardPaneDlg_Design : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Design(CWizardPane_Design& pane, QWidget* parent);
  void Exchange(bool save) override;

 private:
  CWizardPane_Design& m_pane;
  CFieldForm<CWizardPane_Design> m_form;
  QComboBox* m_ratio;
  QLabel* m_size;
  bool m_pushing = false;
};

// Noise, climate and the notes button are handled outside m_form, so Exchange treats them
// separately.
class CWizardPaneDlg_Design2 : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Design2(CWizardPane_Design2& pane, QWidget* parent);
  void Exchange(bool save) override;

 private:
  CWizardPane_Design2& m_pane;
  CFieldForm<CWizardPane_Design2> m_form;
  QSlider *m_seaLand, *m_flatSteep, *m_featureScale, *m_strength, *m_shape, *m_cliffs, *m_lakes, *m_erosion;
  QComboBox* m_climate;
  QPushButton* m_info;
};

// Has no pushing flag: Exchange blocks the slider's signals during a load instead.
class CWizardPaneDlg_Fractal : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Fractal(CWizardPane_Fractal& pane, QWidget* parent);
  void Exchange(bool save) override;

 private:
  CWizardPane_Fractal& m_pane;
  CFieldForm<CWizardPane_Fractal> m_form;
  QSlider* m_lmax;
  QLineEdit *m_maxAlt, *m_minAlt, *m_persistence, *m_scale;
  QCheckBox* m_wrap;
  QLabel* m_size;
};

// The edits carry the values through m_form. The sliders are a coarser second view, acting when
// released.
class CWizardPaneDlg_Perlin : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Perlin(CWizardPane_Perlin& pane, QWidget* parent);
  void Exchange(bool save) override;

 private:
  // Moves both sliders to the pane's values; their ranges have to be set before.
  void Sync();
  CWizardPane_Perlin& m_pane;
  CFieldForm<CWizardPane_Perlin> m_form;
  QSlider *m_scaleSlider, *m_octaveSlider;
  QLineEdit *m_scale, *m_octaves, *m_persistence, *m_mean, *m_range;
};

// The queue's window: its check boxes are the run-time controls the pane
// places in it.
class CWizardPaneDlg_Automation : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Automation(CWizardPane_Automation& pane, QWidget* parent);
  void Exchange(bool) override {}
};

// Sends each text change straight to the pane, so saving through Exchange does nothing.
class CWizardPaneDlg_Import : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_Import(CWizardPane_Import& pane, QWidget* parent);
  void Exchange(bool save) override;
  QLineEdit* FileEdit() const { return m_file; }

 private:
  CWizardPane_Import& m_pane;
  QLineEdit* m_file;
  QPushButton* m_browse;
  bool m_pushing = false;
};

// The altitude fields show the pane's range only while m_vscale is ticked, and 0 otherwise.
class CWizardPaneDlg_ImportImageHF : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_ImportImageHF(CWizardPane_ImportImageHF& pane, QWidget* parent);
  void Exchange(bool save) override;

 private:
  void Refresh();
  CWizardPane_ImportImageHF& m_pane;
  QLineEdit *m_format, *m_scale, *m_min, *m_max;
  QPushButton* m_options;
  QCheckBox *m_wrap, *m_vscale;
};

// The map size comes either from the down-sampling factor or from typed numbers, and Refresh locks
// the fields of the unused way.
class CWizardPaneDlg_ImportDM : public CWizardPaneDlg {
  Q_OBJECT
 public:
  CWizardPaneDlg_ImportDM(CWizardPane_ImportDM& pane, QWidget* parent);
  void Exchange(bool save) override;

 private:
  void Refresh();
  CWizardPane_ImportDM& m_pane;
  QLineEdit* m_factor;
  // Arrows only, like m_tileSpin; the numbers are in the edits beside them.
  CPowerOfTwoSpin* m_factorSpin;
  QCheckBox* m_specify;
  QLineEdit *m_dmWidth, *m_dmHeight;
  QComboBox* m_ratio;
  QCheckBox* m_mosaic;
  QLineEdit* m_tile;
  CPowerOfTwoSpin* m_tileSpin;
  QLabel *m_layout, *m_summary;
  // Guards the ratio box, whose change signal also fires when Refresh selects an entry.
  bool m_pushing = false;
};

// Registers the windows above (RegisterWizardPaneWindows calls it).
void RegisterWizardStartWindows();
// The screenshot script's new-map, queue and import wizards.
bool ShowStartWizardForScreenshot(const std::string& name, QWidget* parent);

}  // namespace vorn
