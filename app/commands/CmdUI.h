#pragma once
// What an enabling rule decides for one command item: enabled, checked,
// caption. Each part is set only when the rule calls its setter, so that a
// rule which sets nothing leaves the item as it was. The window layer
// applies the result to the item's action; nothing here knows of widgets.
#include <optional>
#include <string>

namespace vorn {

class CCmdUI {
 public:
  explicit CCmdUI(int id = 0) : m_id(id) {}

  int GetId() const { return m_id; }
  void Enable(bool on = true) { m_enabled = on; }
  void SetCheck(int check = 1) { m_checked = check != 0; }
  void SetText(const std::string& text) { m_text = text; }

  const std::optional<bool>& Enabled() const { return m_enabled; }
  const std::optional<bool>& Checked() const { return m_checked; }
  const std::optional<std::string>& Text() const { return m_text; }
  bool AnyCalled() const { return m_enabled || m_checked || m_text; }

 private:
  int m_id;
  std::optional<bool> m_enabled;
  std::optional<bool> m_checked;
  std::optional<std::string> m_text;
};

}  // namespace vorn
