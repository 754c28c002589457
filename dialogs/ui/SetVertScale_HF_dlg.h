#pragma once
// CSetVertScale_HF_dlg: the heightfield's new altitude range, chosen through
// five linked fields over the altitude histogram, which the dialog plots
// (CVertScaleModel holds the rules). A click on the plot toggles histogram
// and integral, or computes the histogram when there is none.
#include <QDialog>
#include <QWidget>

#include "dialogs/maputil/VertScaleModel.h"

class QLineEdit;

namespace vorn {

class CMapWrap;

// Paints a CVertScaleModel plot; labels in "Arial Narrow" when present,
// else a condensed sans.
class CVertScalePlot : public QWidget {
  Q_OBJECT
 public:
  CVertScalePlot(CVertScaleModel& model, QWidget* parent = nullptr);
  // The plot of the model at w x h on white, as the dialog paints it.
  static QImage Render(CVertScaleModel& model, int w, int h);
  static void Paint(QPainter& p, const SPlotScene& scene);
 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CVertScaleModel& m_model;
};

class CSetVertScale_HF_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSetVertScale_HF_dlg(QWidget* parent = nullptr);
  bool AttachHF(CMapWrap* map) { return m_model.AttachHF(map); }
  bool CalcHistogram();
  int exec() override;
  CVertScaleModel& Model() { return m_model; }
  float m_minAlt = 0, m_maxAlt = 0;

  enum EField { kMin, kMax, kAvg, kPct, kRange, kFields };
  QLineEdit* Edit(EField f) const { return m_edits[f]; }
  CVertScalePlot* Plot() const { return m_plot; }
  void accept() override;

 private:
  void Edited(EField f);
  // Rewrites every field but skip (kFields: all).
  void WriteFields(EField skip);
  CVertScaleModel m_model;
  QLineEdit* m_edits[kFields];
  CVertScalePlot* m_plot;
};

}  // namespace vorn
