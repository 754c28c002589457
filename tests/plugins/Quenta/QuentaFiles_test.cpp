// echo and the file functions: raw values, streams of the run's table,
// handles that are not the table's, and the locks that keep two writers
// apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "QuentaFixture.h"
#include "core/BufferWrap.h"
#include "plugins/Quenta/QuentaStreams.h"
#include "support/core/MsgsContain.h"

namespace vorn::test {
namespace {

class QuentaFilesTest : public QuentaTest {
 protected:
  void SetUp() override {
    QuentaTest::SetUp();
    path = Folder() + "/data.bin";
    std::filesystem::create_directories(Folder());
    std::filesystem::remove(path);
  }

  // The script with every PATH replaced by the quoted path of the data file.
  std::string WithPath(std::string script) const {
    for (size_t at; (at = script.find("PATH")) != std::string::npos;) script.replace(at, 4, "\"" + path + "\"");
    return script;
  }
  bool RunOn(const std::string& script, CVarList* options = nullptr) { return Run(WithPath(script), options); }
  // The ExternVars list of the options, made here.
  static CVarList* ExternVars(CVarList& options) {
    CVar* ext = nullptr;
    return options.Create(VarID_varlist, "ExternVars", &ext) ? ext->As<CVarList>() : nullptr;
  }
  void Put(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
  std::string Bytes() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string path;
};

// A voidptr result as "NULL" or "handle"; other results as text.
std::string Shown(const CVar& value) {
  void* handle = nullptr;
  if (!value.IsType(VarID_voidptr)) return value.ToText();
  return value.GetValue2(VarID_voidptr, &handle) && !handle ? "NULL" : "handle";
}

TEST_F(QuentaFilesTest, RawValuesMoveTheirBytes) {
  CVarList options;
  CVarList* vars = ExternVars(options);
  ASSERT_NE(vars, nullptr);
  const double d = 1.0 / 3.0;
  const Vector3d v{1.5, -2.25, 1e300};
  ASSERT_TRUE(vars->AddValueT<double>("d", d));
  ASSERT_TRUE(vars->AddValueT<Vector3d>("v", v));
  ASSERT_TRUE(vars->AddValueT<double>("d2", 0.0));
  ASSERT_TRUE(vars->AddValueT<Vector3d>("v2", Vector3d{}));
  EXPECT_TRUE(
      RunOn("voidptr f\nset f <fopen PATH \"wb\">\nbool a b\nset a <fwrite f d>\nset b <fwrite f v>\nfclose f\n"
            "set f <fopen PATH \"rb\">\nfread f d2\nfread f v2\nfclose f\nreturn <and a b>",
            &options))
      << AllErrors();
  EXPECT_EQ(ResultText(), "true");
  const std::string bytes = Bytes();
  ASSERT_EQ(bytes.size(), 8u + 24u);
  EXPECT_EQ(std::memcmp(bytes.data(), &d, 8), 0);  // little-endian, as stored
  EXPECT_EQ(std::memcmp(bytes.data() + 8, &v, 24), 0);
  EXPECT_EQ(vars->ValueOr<double>("d2", 0), d);
  const Vector3d back = vars->ValueOr<Vector3d>("v2", {});
  EXPECT_EQ(back.x, v.x);
  EXPECT_EQ(back.y, v.y);
  EXPECT_EQ(back.z, v.z);
}

TEST_F(QuentaFilesTest, BuffersMoveTheirMemory) {
  CVarList options;
  CVarList* vars = ExternVars(options);
  CVar* buf = nullptr;
  ASSERT_TRUE(vars && vars->Create(VarID_buffer, "buf", &buf));
  CBufferWrap* memory = buf->As<CBufferWrap>();
  ASSERT_TRUE(memory->Init(4, 1));
  Put("wxyz");
  EXPECT_TRUE(RunOn("voidptr f\nset f <fopen PATH \"rb\">\nreturn <fread f buf>", &options)) << AllErrors();
  EXPECT_EQ(ResultText(), "true");
  EXPECT_EQ(std::string(static_cast<const char*>(memory->GetPtr()), 4), "wxyz");
  static_cast<char*>(memory->GetPtr())[0] = 'W';
  EXPECT_TRUE(RunOn("voidptr f\nset f <fopen PATH \"wb\">\nreturn <fwrite f buf>", &options)) << AllErrors();
  EXPECT_EQ(ResultText(), "true");
  EXPECT_EQ(Bytes(), "Wxyz");
}

// Each case starts from the file's bytes, runs, and leaves these bytes.
TEST_F(QuentaFilesTest, StreamsByTable) {
  struct SCase {
    std::string before;
    std::string script;
    VarTypeID type;
    std::string value;
    std::string after;
  };
  const SCase cases[] = {
      // fputc writes the low byte and reports whether that was the value
      {"", "voidptr f\nset f <fopen PATH \"wb\">\nreturn <fputc f 300>", VarID_bool, "false", ","},
      {"", "voidptr f\nset f <fopen PATH \"wb\">\nreturn <fputc f 65>", VarID_bool, "true", "A"},
      {"A", "voidptr f\nset f <fopen PATH \"rb\">\nfgetc f\nreturn <fgetc f>", VarID_int, "-1", "A"},
      {"\xff", "voidptr f\nset f <fopen PATH \"rb\">\nreturn <fgetc f>", VarID_int, "255", "\xff"},
      {"hello", "voidptr f\nset f <fopen PATH \"rb\">\nfseek f 0 2\nreturn <ftell f>", VarID_int64, "5", "hello"},
      {"hello", "voidptr f\nset f <fopen PATH \"rb\">\nfseek f -2 2\nreturn <fgetc f>", VarID_int, "108", "hello"},
      {"hi", "voidptr f\nset f <fopen PATH \"rb\">\nreturn <fseek f -1 0>", VarID_bool, "false", "hi"},
      {"xy", "voidptr f\nset f <fopen PATH \"rb\">\nfgetc f\nfgetc f\nfgetc f\nrewind f\nreturn <fgetc f>", VarID_int,
       "120", "xy"},
      // a byte read into a bool makes it true, and only 0 or 1 is stored
      {"\x07", "voidptr f\nset f <fopen PATH \"rb\">\nbool b\nfread f b\nreturn <iseq b true>", VarID_bool, "true",
       "\x07"},
      // text modes move bytes unchanged
      {"", "voidptr f\nset f <fopen PATH \"w\">\nstring s\nset s \"a\\r\\nb\\n\"\nreturn <fwrite f s>", VarID_bool,
       "true", "a\r\nb\n"},
      {"", "voidptr f\nset f <fopen PATH \"w\">\nstring s\nreturn <fwrite f s>", VarID_bool, "false", ""},
      // writers truncate, appenders and updaters keep
      {"old text", "voidptr f\nset f <fopen PATH \"wb\">\nfputc f 66", VarID_bool, "true", "B"},
      {"ab", "voidptr f\nset f <fopen PATH \"a\">\nfputc f 99", VarID_bool, "true", "abc"},
      {"abc", "voidptr f\nset f <fopen PATH \"r+b\">\nfputc f 90", VarID_bool, "true", "Zbc"},
      {"ab", "voidptr f\nset f <fopen PATH \"rb\">\nreturn <fputc f 90>", VarID_bool, "false", "ab"},
      // an open that fails is a null handle, and the script goes on
      {"ab", "fopen PATH \"rb\"", VarID_voidptr, "handle", "ab"},
      {"ab", "voidptr f\nset f <fopen PATH \"q\">\nreturn f", VarID_voidptr, "NULL", "ab"},
      {"ab", "voidptr f\nset f <fopen \"/nonexistent/x\" \"r\">\nreturn f", VarID_voidptr, "NULL", "ab"},
      {"ab", "voidptr f\nset f <fopen \"/nonexistent/x\" \"r\">\nreturn \"went on\"", VarID_string, "went on", "ab"},
      {"ab", "voidptr f\nreturn <fopen_s f \"/nonexistent/x\" \"r\">", VarID_bool, "false", "ab"},
      {"ab", "voidptr f\nfopen_s f \"/nonexistent/x\" \"r\"\nreturn f", VarID_voidptr, "NULL", "ab"},
      {"ab", "voidptr f\nfopen_s f PATH \"rb\"\nreturn <fgetc f>", VarID_int, "97", "ab"},
  };
  for (const SCase& c : cases) {
    rep.Clear();
    result.Reset();
    Put(c.before);
    EXPECT_TRUE(RunOn(c.script)) << c.script << "\n" << AllErrors();
    EXPECT_EQ(ResultType(), c.type) << c.script;
    EXPECT_EQ(Shown(result), c.value) << c.script;
    EXPECT_EQ(Bytes(), c.after) << c.script;
    EXPECT_TRUE(Errors().empty()) << c.script << "\n" << AllErrors();
  }
}

TEST_F(QuentaFilesTest, RefusedCalls) {
  Put("ab");
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      {"voidptr f\nset f <fopen PATH \"wb\">\nvarlist l\nfwrite f l",
       "Quenta::fwrite error:\r\n - illegal data type (2)"},
      {"voidptr f\nset f <fopen PATH \"rb\">\nstring s\nfread f s", "Quenta::fread error:\r\n - illegal data type (2)"},
      {"fclose NULL", "Quenta::fclose error:\r\n - null file handle"},
      {"fgetc NULL", "Quenta::fgetc error:\r\n - null file handle"},
      // a second fclose: the handle has left the table
      {"voidptr f\nset f <fopen PATH \"rb\">\nfclose f\nfclose f", "Quenta::fclose error:\r\n - invalid file handle"},
      {"voidptr f\nset f <fopen PATH \"rb\">\nfclose f\nftell f", "Quenta::ftell error:\r\n - invalid file handle"},
  };
  for (const auto& c : cases) {
    rep.Clear();
    EXPECT_FALSE(RunOn(c.script)) << c.script;
    ASSERT_FALSE(Errors().empty()) << c.script;
    EXPECT_EQ(Errors().front(), c.error) << c.script;
  }
}

TEST_F(QuentaFilesTest, EchoReachesTheReporter) {
  const struct {
    std::string script;
    std::string text;
  } cases[] = {{"echo \"\"", ""}, {"echo \"x\\r\\ny\"", "x\r\ny"}};
  for (const auto& c : cases) {
    rep.Clear();
    EXPECT_TRUE(Run(c.script)) << AllErrors();
    EXPECT_EQ(Errors(), Msgs({c.text}));
  }
}

// ---- The stream table: handles of its own, closed with the outermost run ----

TEST(QuentaStreamTable, HandlesAreNeverReused) {
  const std::string file = std::filesystem::temp_directory_path() / ("quenta_table_" + std::to_string(getpid()));
  quenta::CqStreamTable table;
  void* a = table.Open(file, "wb");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(table.Close(a));
  void* b = table.Open(file, "wb");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_FALSE(table.Close(a));                                            // A is gone ...
  EXPECT_NE(table.Find(b), nullptr);                                       // ... and B still open
  EXPECT_EQ(table.Find(reinterpret_cast<void*>(table.Find(b))), nullptr);  // a stream's address is no handle
  table.CloseAll();
  EXPECT_EQ(table.Find(b), nullptr);
  std::filesystem::remove(file);
}

TEST_F(QuentaFilesTest, HandlesOfOtherRunsAreInvalid) {
  CVarList options;
  CVarList* vars = ExternVars(options);
  CVar* kept = nullptr;
  ASSERT_TRUE(vars && vars->Create(VarID_voidptr, "kept", &kept));
  Put("ab");
  EXPECT_TRUE(RunOn("set kept <fopen PATH \"rb\">\nfgetc kept", &options)) << AllErrors();
  void* handle = nullptr;
  ASSERT_TRUE(kept->GetValue2(VarID_voidptr, &handle));
  EXPECT_NE(handle, nullptr);
  // The run that opened it has ended, and with it the stream; an address
  // never was a handle.
  for (void* stale : {handle, static_cast<void*>(&options)}) {
    kept->SetValue2(VarID_voidptr, &stale);
    rep.Clear();
    EXPECT_FALSE(Run("fgetc kept", &options));
    EXPECT_EQ(Errors().front(), "Quenta::fgetc error:\r\n - invalid file handle");
  }
}

TEST_F(QuentaFilesTest, AStreamLeftOpenIsClosedWhenTheRunEnds) {
  EXPECT_TRUE(RunOn("voidptr f\nset f <fopen PATH \"wb\">\nfputc f 65")) << AllErrors();
  EXPECT_EQ(Bytes(), "A");  // flushed by the close
  // Nothing holds the file any more.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  EXPECT_TRUE(RunOn("voidptr f\nset f <fopen PATH \"ab\">\nreturn <fputc f 66>")) << AllErrors();
  EXPECT_EQ(ResultText(), "true");
  EXPECT_EQ(Bytes(), "AB");
}

TEST_F(QuentaFilesTest, NestedRunsShareTheOutermostTable) {
  QevHVar shared = g_ExtAPI.var_Create(VarID_voidptr, "hShared");
  ASSERT_NE(shared, nullptr);
  WriteFile("inner.qta", "fputc hShared 66\n");
  CVarList options;
  options.AddValueT<std::string>("WorkingDir", Folder());
  EXPECT_TRUE(RunOn(
      "set hShared <fopen PATH \"wb\">\nbool ran\nRunScriptFile \"inner.qta\" ran\nfputc hShared 67\nfclose hShared\n"
      "return ran",
      &options))
      << AllErrors();
  EXPECT_EQ(ResultText(), "true");
  EXPECT_EQ(Bytes(), "BC");  // the inner run wrote, and its end closed nothing
  g_ExtAPI.var_Delete(&shared);
}

TEST_F(QuentaFilesTest, LocksKeepWritersApart) {
  const struct {
    const char* first;
    const char* second;
    bool opens;
  } cases[] = {
      {"wb", "wb", false}, {"wb", "rb", false}, {"ab", "a", false}, {"r+b", "rb", false},
      {"rb", "w", false},  {"rb", "r+", false}, {"rb", "rb", true},
  };
  for (const auto& c : cases) {
    Put("keep");
    result.Reset();
    EXPECT_TRUE(RunOn(std::string("voidptr a b\nset a <fopen PATH \"") + c.first + "\">\nset b <fopen PATH \"" +
                      c.second + "\">\nreturn b"))
        << AllErrors();
    EXPECT_EQ(Shown(result) == "handle", c.opens) << c.first << " then " << c.second;
    // A writer the lock refused has not truncated the file.
    if (c.first[0] == 'r') {
      EXPECT_EQ(Bytes(), "keep") << c.first << " then " << c.second;
    }
  }
}

// Inside an outer run that goes on, so that only the failed call can have
// closed the stream.
TEST_F(QuentaFilesTest, AHandleThatCannotBeStoredClosesItsStream) {
  WriteFile("inner.qta", WithPath("int n\nfopen_s n PATH \"wb\"\n"));
  CVarList options;
  options.AddValueT<std::string>("WorkingDir", Folder());
  EXPECT_TRUE(RunOn("bool ran\nRunScriptFile \"inner.qta\" ran\nreturn <fopen PATH \"wb\">", &options));
  EXPECT_TRUE(MsgsContain(Errors(), "Quenta::fopen_s error:\r\n - cannot set file handle value"));
  EXPECT_EQ(Shown(result), "handle");
}

TEST_F(QuentaFilesTest, NoTableOutsideARun) {
  EXPECT_FALSE(Call("Quenta.stdlib.fopen", {path, "wb"}));
  EXPECT_EQ(Errors(), Msgs({"Quenta::fopen error:\r\n - not called from a script run"}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vorn::test
