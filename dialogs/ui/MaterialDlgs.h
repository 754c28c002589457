#pragma once
// The material manager (a private copy of the application's material list,
// CMaterialManagerModel), the material editor (a private copy of one
// material with its layers) and the texture-layer editor.
#include <QDialog>
#include <memory>

#include "dialogs/resources/MaterialRules.h"
#include "dialogs/ui/FieldForm.h"
#include "project/resources/Material.h"
#include "project/resources/TexLayer.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorn {

class CMaterial;
class CTexLayer;

class CMaterialManager_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CMaterialManager_dlg(QWidget* parent = nullptr);
  void FillList(int sel);
  void UpdateButtons();
  void Layout();
  void accept() override;
  void reject() override;

  CMaterialManagerModel& Model() { return m_model; }
  QListWidget* List() const { return m_list; }
  QPushButton* CreateButton() const { return m_create; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SaveWindowSize();
  void OnLoad();
  void OnScan();

  CMaterialManagerModel m_model;
  QListWidget* m_list;
  QPushButton *m_create, *m_load, *m_edit, *m_remove, *m_up, *m_dn, *m_scan, *m_ok, *m_cancel;
  int m_margin = 10, m_padding = 8, m_buttonCx = 75, m_buttonCy = 25;
  bool m_saved = false;
};

class CMaterialEditor_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CMaterialEditor_dlg(QWidget* parent = nullptr);
  ~CMaterialEditor_dlg() override;

  bool AttachMaterial(CMaterial* material);
  void FillLayers(int sel);
  void UpdateButtons();
  void OnCreateCopy();
  void OnEditLayer();
  void OnRemoveLayer();
  void OnPreview();
  void OnChooseImage(QLineEdit* edit);
  void OnChooseFile();
  void accept() override;

  CMaterial& Working() { return *m_work; }
  QListWidget* Layers() const { return m_layers; }
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* FileEdit() const { return m_file; }
  const CFieldForm<CMaterial>& Form() const { return m_form; }

 private:
  // The controls into a copy of the material; false with a notice for an
  // unreadable number.
  bool ReadControls(CMaterial& into) const;

  CMaterial* m_attached = nullptr;
  std::unique_ptr<CMaterial> m_work;
  QLineEdit *m_name, *m_file, *m_bumpStrength, *m_strataFile, *m_strataScale, *m_strataStrength, *m_spec;
  QLineEdit *m_r, *m_g, *m_b;
  QCheckBox *m_bump, *m_strata, *m_colMod;
  QListWidget* m_layers;
  QPushButton *m_createCopy, *m_edit, *m_remove;
  // The controls by the material's rows.
  CFieldForm<CMaterial> m_form{MaterialFields()};
};

class CTexLayerEdit_dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CTexLayerEdit_dlg(QWidget* parent = nullptr);
  bool AttachLayer(CTexLayer* layer);
  void accept() override;

  QLineEdit* BumpWeightEdit() const { return m_bumpWeight; }
  const CFieldForm<CTexLayer>& Form() const { return m_form; }

 private:
  CTexLayer* m_layer = nullptr;
  QLineEdit *m_tex, *m_texWeight, *m_bumpFile, *m_bumpWeight, *m_layerRes, *m_minRes, *m_maxRes;
  QLineEdit *m_r, *m_g, *m_b;
  QComboBox* m_blend;
  QCheckBox *m_colMod, *m_useTexRes;
  // The controls by the layer's rows.
  CFieldForm<CTexLayer> m_form{TexLayerFields()};
};

}  // namespace vorn
