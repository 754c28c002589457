/*
 * Binds the Quenta library to a host inside the test process and gives the tests ways to run
 * script text or call a registered function. SetUp resets the shared fakes and the recorded
 * message boxes, installs the box hook, then registers Quenta's table and the fakes, so a test
 * changes a fake only after SetUp. Run and Call both leave their value in the fixture's result,
 * while messages go to the report capture.
 */
#include "QuentaFixture.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "extensions/registry/Registry.h"
#include "platform/MsgBox.h"
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaLib.h"
#include "plugins/api/ExtAPI.h"

namespace vorn::test {

namespace {

bool FakeGetPath(CVar* rval, CVar* args) {
  const CVarList* list = args ? args->As<CVarList>() : nullptr;
  std::string name;
  // A name other than "Vorn.Resources" makes the call fail, so a wrong lookup shows up instead of
  // getting an empty path.
  if (!list || !list->GetItemValueI(0, VarID_string, &name) || name != "Vorn.Resources") return false;
  return rval->Set(Fakes().resources);
}

bool FakeIsBusy(CVar* rval, CVar*) {
  ++Fakes().busyCalls;
  return rval->Set(Fakes().busy.load());
}

// Unlike the path fake, an unknown map name still succeeds: the result is then a null handle.
bool FakeGetMapH(CVar* rval, CVar* args) {
  const CVarList* list = args ? args->As<CVarList>() : nullptr;
  std::string name;
  CVar* map = nullptr;
  if (list && list->GetItemValueI(0, VarID_string, &name) && name == "HF") map = Fakes().map;
  return rval->SetValue2(VarID_hvar, &map);
}

int RecordBox(const char* text, const char* caption, uint32_t style) {
  QuentaTest::Boxes().push_back({text ? text : "", caption ? caption : "", style});
  const int answer = QuentaTest::BoxAnswer();
  return answer < 0 ? GetDefaultAnswer(style) : answer;
}

}  // namespace

// One instance serves the whole process, so values last from test to test until SetUp resets them.
SQuentaHostFakes& Fakes() {
  static SQuentaHostFakes fakes;
  return fakes;
}

bool BindQuenta(CInProcessPlugin& plugin) {
  // The API must be bound first; without it nothing is registered.
  if (!g_ExtAPI.InitAPI(&CInProcessPlugin::Lookup, plugin.ID())) return false;
  bool all = true;
  for (const quenta::SQuentaFunc& row : quenta::QuentaFunctions()) {
    std::vector<QevArg> args;
    for (const quenta::SQuentaArg& arg : row.args) args.emplace_back(arg.type, arg.name);
    const std::string name = row.fullName ? row.fullName : std::string("Quenta.") + row.exportName;
    // The call stands left of "&& all" so that a failed row does not keep the later ones from
    // being registered.
    all = RegisterQevFunc(reinterpret_cast<QevFuncProc>(row.proc), name.c_str(), row.returnType, args) && all;
  }
  all = RegisterQevFunc(&FakeGetPath, "application.GetPath", VarID_string,
                        std::vector<QevArg>{{VarID_string, "PathName"}}) &&
        all;
  all = CQevRegistry::LoadQevFuncLocal(&FakeIsBusy, "calcman.IsBusy", VarID_bool, nullptr) && all;
  all = RegisterQevFunc(&FakeGetMapH, "project.GetMapH", VarID_hvar, std::vector<QevArg>{{VarID_string, "MapName"}}) &&
        all;
  return all;
}

std::vector<SShownBox>& QuentaTest::Boxes() {
  static std::vector<SShownBox> boxes;
  return boxes;
}

std::atomic<int>& QuentaTest::BoxAnswer() {
  static std::atomic<int> answer{-1};
  return answer;
}

void QuentaTest::SetUp() {
  Fakes().resources = Folder() + "/res";
  Fakes().busy = true;
  Fakes().busyCalls = 0;
  Fakes().map = nullptr;
  std::filesystem::create_directories(Fakes().resources + "/Scripts");
  Boxes().clear();
  BoxAnswer() = -1;
  SetMessageBoxHook(&RecordBox);
  ASSERT_TRUE(BindQuenta(plugin));
  // Drops whatever the binding reported, so that a test sees only its own messages.
  rep.Clear();
}

void QuentaTest::TearDown() {
  SetMessageBoxHook(nullptr);
  // Everything a run made went with it.
  EXPECT_EQ(plugin.TempCount(), 0);
}

bool QuentaTest::Run(const std::string& text, CVarList* options) {
  CVar holder;
  if (options) {
    // The options list travels as a variable holding it, not owning it.
    holder.Create(VarID_varlist, "Options", options);
  }
  return quenta::RunScript2(&result, text.c_str(), options ? &holder : nullptr);
}

bool QuentaTest::Call(const char* fullName, std::vector<std::string> args) {
  CQevFunc* func = nullptr;
  if (!CQevRegistry::GetQevFunc(fullName, &func) || !func) return false;
  CVar list;
  list.Create(VarID_varlist, "args");
  CVarList* items = list.As<CVarList>();
  int i = 0;
  // The prototype decides how many items are made and their types: "2" and "10" become doubles
  // where it says double. Items beyond the given arguments stay as created, and surplus arguments
  // are ignored.
  for (const CVar* proto : func->GetArgListPrototype()) {
    CVar* item = nullptr;
    items->Create(proto->GetType(), proto->GetName().c_str(), &item);
    if (i < int(args.size())) {
      if (item->IsType(VarID_string))
        item->Set(args[size_t(i)]);
      else
        item->FromText(args[size_t(i)]);
    }
    ++i;
  }
  return func->CallFunction(&list, &result);
}

std::string QuentaTest::Folder() const { return app.Root() + "/quenta"; }

std::string QuentaTest::WriteFile(const std::string& name, const std::string& text) const {
  const std::string path = Folder() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps line ends as the test wrote them.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ScriptError(const std::string& message, int line, const std::string& text) {
  return "Quenta error: " + message + "\r\n - Line " + std::to_string(line) + ": '" + text + "'";
}

}  // namespace vorn::test
