// The XML form of variable trees: exact bytes written, readings, tolerances
// and malformed files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/BufferWrap.h"
#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "core/Xml.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// The first line the writer puts out, line end included. It begins the exact texts expected below
// and most of the inputs written by hand.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Failure is noted without ending the test, so the caller goes on with whatever text there is and
// its own comparison fails as well.
std::string Written(const CVar& var) {
  std::string s;
  EXPECT_TRUE(Vornxml_WriteString(&var, s));
  return s;
}

// Binary mode keeps each "\r\n" as two bytes, which the byte comparisons rely on. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Needs HOME to be set. The folder is left in place after a run, so a test has to write a file
// itself before it relies on the contents.
std::string TempDir() {
  std::string dir = std::string(getenv("HOME")) + "/xml_test";
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(Xml, ExampleIsByteExact) {
  CVar local;
  ASSERT_TRUE(local.Create(VarID_varlist, "Local"));
  CVarList* l = local.As<CVarList>();
  l->SetValueA("Language", std::string("en-au"));
  // The dotted path makes the list UI and puts Count inside it, which gives the second level of
  // tabs in the expected text.
  l->SetValueA("UI.Count", int32_t(3));
  EXPECT_EQ(Written(local), std::string(kDecl) +
                                "<varlist name=\"Local\">\r\n"
                                "\t<string name=\"Language\">en-au</string>\r\n"
                                "\t<varlist name=\"UI\">\r\n"
                                "\t\t<int name=\"Count\">3</int>\r\n"
                                "\t</varlist>\r\n"
                                "</varlist>\r\n");
}

// Every XML-able type, one item each. Later object types add their rows.
using Maker = std::function<void(CVarList&)>;
// All the makers fill the same list in the round trip test, so each row needs item names that no
// other row uses. The text in front is a label for the reader of the table.
const std::pair<const char*, Maker> kXmlTypes[] = {
    {"void", [](CVarList& l) { l.Create(VarID_void, "v"); }},
    {"bool", [](CVarList& l) { l.SetValueA("b", true); }},
    {"char", [](CVarList& l) { l.SetValueA("c", 'q'); }},
    {"byte", [](CVarList& l) { l.SetValueA("u8", uint8_t(200)); }},
    {"sbyte", [](CVarList& l) { l.SetValueA("s8", int8_t(-100)); }},
    {"short", [](CVarList& l) { l.SetValueA("s16", int16_t(-30000)); }},
    {"ushort", [](CVarList& l) { l.SetValueA("u16", uint16_t(60000)); }},
    {"int", [](CVarList& l) { l.SetValueA("i", int32_t(-7)); }},
    {"uint", [](CVarList& l) { l.SetValueA("u", uint32_t(4000000000u)); }},
    {"int64", [](CVarList& l) { l.SetValueA("i64", int64_t(-1234567890123)); }},
    {"float", [](CVarList& l) { l.SetValueA("f", 0.5f); }},
    {"double", [](CVarList& l) { l.SetValueA("d", 1e-7); }},
    {"string", [](CVarList& l) { l.SetValueA("s", std::string("line one\r\nline <two> & \"three\"")); }},
    {"colour",
     [](CVarList& l) {
       l.SetValueA("col", ColourRGB{255, 0, 128});
     }},
    {"vector3c",
     [](CVarList& l) {
       l.SetValueA("v3c", Vector3c{-1, 2, 3});
     }},
    {"vector3i",
     [](CVarList& l) {
       l.SetValueA("v3i", Vector3i{-1, 200000, 3});
     }},
    {"vector3f",
     [](CVarList& l) {
       l.SetValueA("v3f", Vector3f{1.5f, -2.f, 0.25f});
     }},
    {"vector3d",
     [](CVarList& l) {
       l.SetValueA("v3d", Vector3d{0.5, 1e10, -3});
     }},
    {"varid",
     [](CVarList& l) {
       // The value is itself a type id. It is stored by naming the type, because the C++ type
       // int32_t alone would make an ordinary int item.
       int32_t id = VarID_filesel;
       l.SetItemValueA("vid", VarID_VarTypeID, &id);
     }},
    {"mapid",
     [](CVarList& l) {
       // An int32_t here too, so the type again has to be named.
       int32_t code = 50;
       l.SetItemValueA("mid", VarID_mapid, &code);
     }},
    {"buffer",
     [](CVarList& l) {
       // Three items of two bytes, filled with 1, 41, 81, 121, 161 and 201, so the hex text has
       // digits of both kinds and bytes above 127. The second buffer is left empty, which is
       // written without any hex data.
       CBufferWrap* b = nullptr;
       l.CreateData(VarID_buffer, "buf", &b);
       b->Init(3, 2);
       for (int i = 0; i < 6; ++i) static_cast<uint8_t*>(b->GetPtr())[i] = uint8_t(i * 40 + 1);
       l.Create(VarID_buffer, "emptybuf");
     }},
    {"filesel",
     [](CVarList& l) {
       CFileSelector* f = nullptr;
       l.CreateData(VarID_filesel, "fs", &f);
       f->FileName = "sub/x.raw";
       f->DefaultDir = "/data";
       f->DefaultExt = "raw";
       f->IsOpenDlg = false;
     }},
    {"dirsel",
     [](CVarList& l) {
       CDirSelector* d = nullptr;
       l.CreateData(VarID_dirsel, "ds", &d);
       d->Path = "/home/user/Vorn";
     }},
    {"combosel",
     [](CVarList& l) {
       CComboSelector* c = nullptr;
       l.CreateData(VarID_combosel, "cs", &c);
       c->Options = "a|b|c";
       c->Selection = "b";
     }},
    // The water body (type 106) is the maps layer's: tests/maps/WaterBodyXml_test.cpp.
    {"varlist",
     [](CVarList& l) {
       // Three shapes in one row: lists nested inside lists, a list with nothing in it, and an
       // item without a name.
       l.SetValueA("nested.deeper.x", int32_t(1));
       CVarList* empty = nullptr;
       l.CreateDataEx(VarID_varlist, "nested.empty", &empty);
       l.Create(VarID_int, "");  // unnamed
     }},
};

// One list with an item of each row is written, read and written again. Equal texts show that the
// reader lost nothing the writer can express; the comparison of values after it would catch a loss
// that both texts share.
TEST(Xml, EveryTypeRoundTripsByteIdentical) {
  CReportCapture rep;
  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "Root"));
  for (const auto& [name, make] : kXmlTypes) make(*root.As<CVarList>());
  const std::string first = Written(root);
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadString(first, &read)) << rep.AllErrors();
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_EQ(Written(*read.At(0)), first);
  // Values compare equal too, where the factory compares the type.
  const CVarList* a = root.As<CVarList>();
  const CVarList* b = read.At(0)->As<CVarList>();
  ASSERT_EQ(a->GetCount(), b->GetCount());
  for (int i = 0; i < a->GetCount(); ++i) {
    // Buffers are compared byte by byte through their own method, and the loop then moves on, so
    // IsSameAs is not asked about them.
    if (a->At(i)->IsType(VarID_buffer)) {
      EXPECT_TRUE(a->At(i)->As<CBufferWrap>()->SameBytes(*b->At(i)->As<CBufferWrap>()));
      continue;
    }
    EXPECT_TRUE(a->At(i)->IsSameAs(b->At(i))) << a->At(i)->GetName();
  }
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

TEST(Xml, ValueForms) {
  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "r"));
  CVarList* l = root.As<CVarList>();
  l->SetValueA("col", ColourRGB{255, 0, 128});
  CBufferWrap* b = nullptr;
  l->CreateData(VarID_buffer, "buf", &b);
  b->Init(3, 2);
  for (int i = 0; i < 6; ++i) static_cast<uint8_t*>(b->GetPtr())[i] = uint8_t(i + 1);
  l->Create(VarID_buffer, "none");
  // The path makes the lists a and b, and emptying b leaves a list without items. Its closing tag
  // then stands on the same line as the opening one, still with the two tabs of its depth in
  // front: an odd form, but part of the exact output.
  l->SetValueA("a.b.e", int32_t(0));
  l->FindData<CVarList>("a.b")->DeleteAll();
  // An empty name leaves out the name attribute altogether, and an empty string still gets an
  // opening and a closing tag.
  l->Create(VarID_string, "");
  EXPECT_EQ(Written(root), std::string(kDecl) +
                               "<varlist name=\"r\">\r\n"
                               "\t<colour name=\"col\">255, 0, 128</colour>\r\n"
                               "\t<buffer name=\"buf\">\r\n"
                               "\t\t<int name=\"nItems\">3</int>\r\n"
                               "\t\t<int name=\"ItemSize\">2</int>\r\n"
                               "\t\t<string name=\"HexData\">010203040506</string>\r\n"
                               "\t</buffer>\r\n"
                               "\t<buffer name=\"none\">\r\n"
                               "\t\t<int name=\"nItems\">0</int>\r\n"
                               "\t\t<int name=\"ItemSize\">0</int>\r\n"
                               "\t</buffer>\r\n"
                               "\t<varlist name=\"a\">\r\n"
                               "\t\t<varlist name=\"b\">\t\t</varlist>\r\n"
                               "\t</varlist>\r\n"
                               "\t<string></string>\r\n"
                               "</varlist>\r\n");
}

TEST(Xml, StringsWithLineBreaksAndSpecialCharacters) {
  CVar s;
  ASSERT_TRUE(s.Create(VarID_string, "s"));
  // Holds both kinds of line end and, as plain text, the very tag the writer uses for a break. The
  // literal tag is escaped, so the reader can tell it from a real break.
  s.Set(std::string("a\r\nb\nc <d> & \"e\" <br/>"));
  const std::string text = Written(s);
  EXPECT_EQ(text, std::string(kDecl) +
                      "<string name=\"s\">a<br/>b<br/>c &lt;d&gt; &amp; &quot;e&quot; &lt;br/&gt;</string>\r\n");
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadString(text, &read));
  // Both line ends come back as "\r\n": the lone "\n" before c is not kept, since the file has one
  // form for either.
  EXPECT_EQ(*read.At(0)->As<std::string>(), "a\r\nb\r\nc <d> & \"e\" <br/>");
  // A name with the same characters round-trips as well.
  CVar n;
  ASSERT_TRUE(n.Create(VarID_int, "x<&\"y"));
  CVarList read2;
  ASSERT_TRUE(Vornxml_ReadString(Written(n), &read2));
  EXPECT_EQ(read2.At(0)->GetName(), "x<&\"y");
}

// Raw ampersands and angle brackets inside a value, and an entity the reader does not know, are
// kept as they stand. Text that is not a number reads as 0 without a message; the fallback of -1
// shows that the item is there and holds 0.
TEST(Xml, OlderFilesWithRawCharactersRead) {
  CReportCapture rep;
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadString(std::string(kDecl) + "<varlist name=\"r\">\r\n"
                                                      "\t<string name=\"s\">Salt & Pepper < 3 &unknown;</string>\r\n"
                                                      "\t<int name=\"i\">notanumber</int>\r\n"
                                                      "</varlist>\r\n",
                                 &read));
  EXPECT_EQ(read.ValueOr("r.s", std::string()), "Salt & Pepper < 3 &unknown;");
  EXPECT_EQ(read.ValueOr("r.i", -1), 0);
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

// One text with many departures from the writer's form: a comment before the declaration, no
// encoding, plain line feeds, a type name in other letter case, stray words between items and
// another attribute ahead of the name. All of it is read without a message.
TEST(Xml, Tolerances) {
  CReportCapture rep;
  CVarList read;
  ASSERT_TRUE(
      Vornxml_ReadString("<!-- a comment first -->\n<?xml version=\"1.0\"?>\n"
                         "<VarList name=\"r\"> stray words <!-- inside -->\n"
                         "  <int other=\"1\" name=\"a\">4<!-- in a value -->2</int>\n"
                         "  <string name=\"e\"></string>\n"
                         "</VarList><int name=\"second\">1</int>",
                         &read));
  // Reading ends with the first root element; the int that follows it is neither read nor
  // reported.
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_TRUE(read.At(0)->IsType(VarID_varlist));
  // The comment inside the value is cut out before the number is read, which joins 4 and 2 into
  // 42.
  EXPECT_EQ(read.ValueOr("r.a", 0), 42);
  // The fallback "x" tells an item with an empty string, which gives "", from an item that is
  // missing.
  EXPECT_EQ(read.ValueOr("r.e", std::string("x")), "");
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

// Malformed input: a message, false, no crash, and the list as stated.
struct BadFile {
  // Label shown when a case fails.
  const char* what;
  std::string text;
  // The outermost message, which comes last. The inner ones before it are not compared here.
  const char* lastMessage;
  int itemsLeft;  // items of the caller's list afterwards
};

TEST(Xml, MalformedFiles) {
  const std::string d = kDecl;
  // The item count depends on how far the reader got. With a bad declaration, an unclosed comment
  // or a broken start tag of the root it has made nothing, so the list stays empty. Once the
  // root's start tag is read the root exists, and a fault in its contents leaves it behind with
  // its default value. The size in the "huge buffer" case, 2147483647 * 1024, does not fit in 32
  // bits, so it must not be worked out in an int.
  const BadFile cases[] = {
      {"truncated", d + "<varlist name=\"r\">\r\n\t<int name=\"a\">1</int>\r\n\t<int name=\"b\">2",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 1},
      {"no declaration", "<varlist name=\"r\"></varlist>",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadDecl failed", 0},
      {"wrong version", "<?xml version=\"1.1\" encoding=\"utf-8\"?><int>1</int>",
       "Vornxml_ReadFile error:\r\n - unsupported XML version (\"1.1\")", 0},
      {"wrong encoding", "<?xml version=\"1.0\" encoding=\"latin1\"?><int>1</int>",
       "Vornxml_ReadFile error:\r\n - unsupported XML encoding (\"latin1\")", 0},
      {"duplicate sibling",
       d + "<varlist name=\"r\">\r\n\t<int name=\"a\">1</int>\r\n\t<int name=\"a\">2</int>\r\n</varlist>\r\n",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 1},
      {"unknown type", d + "<varlist name=\"r\">\r\n\t<integer name=\"a\">1</integer>\r\n</varlist>\r\n",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 1},
      {"alias close mismatch", d + "<VarList name=\"r\">\r\n</varlist>\r\n",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 1},
      {"huge buffer",
       d + "<buffer name=\"b\">\r\n\t<int name=\"nItems\">2147483647</int>\r\n\t<int name=\"ItemSize\">1024</int>\r\n"
           "\t<string name=\"HexData\">00</string>\r\n</buffer>\r\n",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 1},
      // Just inside the buffer limit, with two bytes of data: refused
      // before two gigabytes are allocated.
      {"buffer at the limit, little data",
       d + "<buffer name=\"b\">\r\n\t<int name=\"nItems\">1</int>\r\n\t<int name=\"ItemSize\">2147483647</int>\r\n"
           "\t<string name=\"HexData\">0001</string>\r\n</buffer>\r\n",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 1},
      {"buffer size mismatch",
       d + "<buffer name=\"b\">\r\n\t<int name=\"nItems\">2</int>\r\n\t<int name=\"ItemSize\">2</int>\r\n"
           "\t<string name=\"HexData\">0001</string>\r\n</buffer>\r\n",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 1},
      {"unclosed comment", d + "<int>1</int><!-- open",
       "Vornxml_ReadFile error:\r\n - comment not closed (parsing error)", 0},
      {"unclosed start tag", d + "<int name=\"a\"", "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 0},
      {"bad name attribute", d + "<int name \"a\">1</int>",
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 0},
      {"deep nesting",
       d +
           [] {
             // A hundred thousand opening tags and no closing one. The reader has to stop at its
             // depth limit, far sooner than the text ends, instead of going down once for each tag
             // until the stack is used up.
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "<varlist>";
             return s;
           }(),
       "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CReportCapture rep;
    CVarList list;
    // The list is new for each case, so the count afterwards is the work of this read alone.
    EXPECT_FALSE(Vornxml_ReadString(c.text, &list));
    ASSERT_FALSE(rep.Errors().empty());
    EXPECT_EQ(rep.Errors().back(), c.lastMessage);
    ASSERT_EQ(list.GetCount(), c.itemsLeft);
    if (c.itemsLeft) {
      // The root is there with its default value; a list root is empty.
      CVarList* l = list.At(0)->As<CVarList>();
      // The root may be a buffer, for which As gives null, so each check applies to the kind of
      // root it is meant for. Items read before the fault must be gone too: the truncated case had
      // already read a.
      if (l) {
        EXPECT_EQ(l->GetCount(), 0);
      }
      // A buffer whose sizes or data were refused must hold no bytes, not a part of them.
      if (CBufferWrap* b = list.At(0)->As<CBufferWrap>()) {
        EXPECT_EQ(b->GetByteSize(), 0);
      }
    }
  }
}

// Compares the whole chain of messages, where the table above looks at the last one. Each level
// adds a line as the failure is passed up, so the cause comes first: for the duplicate name, first
// Create, then the reading of the member, of its list, of the root and of the file.
TEST(Xml, MessagesOfKnownCases) {
  CReportCapture rep;
  CVarList list;
  EXPECT_FALSE(Vornxml_ReadString("<varlist></varlist>", &list));
  EXPECT_EQ(rep.Errors(), Msgs({"Vornxml_ReadDecl warning:\r\n - XML declaration not found",
                                "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadDecl failed"}));
  rep.Clear();
  // The list can be used again because the read without a declaration put nothing into it.
  EXPECT_FALSE(Vornxml_ReadString(
      std::string(kDecl) + "<varlist>\r\n\t<int name=\"a\">1</int>\r\n\t<int name=\"a\">2</int>\r\n</varlist>", &list));
  EXPECT_EQ(rep.Errors(), Msgs({"CVarList::Create error\r\n - Name 'a' is already in use",
                                "Vornxml_ReadVar error:\r\n - call to CVarList::Create failed",
                                "Vornxml_ReadData_Class error:\r\n - Call to Vornxml_ReadVar for member failed",
                                "Vornxml_ReadData error:\r\n - call to Vornxml_ReadData_Class failed",
                                "Vornxml_ReadVar error:\r\n - call to Vornxml_ReadData failed",
                                "Vornxml_ReadFile error:\r\n - call to Vornxml_ReadVar failed"}));
}

TEST(Xml, UnwritableTypes) {
  CReportCapture rep;
  CVar root;
  ASSERT_TRUE(root.Create(VarID_varlist, "r"));
  // A rect32 can be made and held in a list but has no XML form, so the root itself is fine and
  // the writer fails at the item inside it. The message gives the type's name and its number.
  root.As<CVarList>()->Create(VarID_rect32, "rect");
  std::string out;
  EXPECT_FALSE(Vornxml_WriteString(&root, out));
  EXPECT_EQ(rep.Errors().front(), "Vornxml_WriteVar error:\r\n - unsupported data type (rect32/12)");
  rep.Clear();
  CVar none;
  // Each of these four calls has one wrong argument and the rest in order, so each message belongs
  // to one check. The texts are compared exactly, spaces included.
  EXPECT_FALSE(Vornxml_WriteVar(&out, &none, 0));
  EXPECT_FALSE(Vornxml_WriteVar(&out, nullptr, 0));
  EXPECT_FALSE(Vornxml_WriteVar(nullptr, &root, 0));
  EXPECT_FALSE(Vornxml_WriteVar(&out, &root, -1));
  EXPECT_EQ(
      rep.Errors(),
      Msgs({"Vornxml_WriteVar error:\r\n - var not initialised", "Vornxml_WriteVar error:\r\n - invalid handle to vvar",
            "Vornxml_WriteVar error:\r\n -  invalid file handle", "Vornxml_WriteVar error:\r\n - invalid tab count"}));
}

// A write either replaces the file completely or leaves it as it was. A good tree is written
// first, then one that fails at an item, and the bytes of the first must still be there.
TEST(Xml, FilesAreReplacedWhole) {
  CReportCapture rep;
  const std::string path = TempDir() + "/new/folder/tree.xml";
  CVar good;
  ASSERT_TRUE(good.Create(VarID_varlist, "Good"));
  good.As<CVarList>()->SetValueA("x", int32_t(1));
  ASSERT_TRUE(Vornxml_WriteFile(path, &good));  // creates the folders
  const std::string before = ReadAll(path);
  // The file and string writers must give the same bytes, so the exact texts checked elsewhere
  // hold for files as well.
  EXPECT_EQ(before, Written(good));
  CVar bad;
  ASSERT_TRUE(bad.Create(VarID_varlist, "Bad"));
  bad.As<CVarList>()->Create(VarID_rect32, "r");
  EXPECT_FALSE(Vornxml_WriteFile(path, &bad));
  EXPECT_EQ(ReadAll(path), before);  // the old file stays whole
  EXPECT_EQ(rep.Errors().back(), "Vornxml_WriteFile error:\r\n - call to Vornxml_WriteVar failed");
  // Nothing is left beside it.
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    ++files;
  // The tree file alone may be in the folder. A partly written file left over from the failed call
  // would raise the count to 2.
  EXPECT_EQ(files, 1);
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadFile(path, &read));
  EXPECT_EQ(read.ValueOr("Good.x", 0), 1);
}

TEST(Xml, FileArguments) {
  CReportCapture rep;
  CVarList list;
  CVar v;
  v.Create(VarID_int, "i");
  const std::string empty = TempDir() + "/empty.xml";
  WriteAll(empty, "");
  EXPECT_FALSE(Vornxml_ReadFile(empty, &list));
  // An empty file makes the read fail, but the message goes to the log and not to the errors,
  // unlike the missing file below.
  EXPECT_TRUE(rep.Errors().empty());
  EXPECT_EQ(rep.Logs(), Msgs({"Vornxml_ReadFile error:\r\n - file '" + empty + "' is empty"}));
  EXPECT_FALSE(Vornxml_ReadFile(TempDir() + "/missing.xml", &list));
  // From here on one argument at a time is wrong. The eight messages, counting that of the missing
  // file, are compared together in call order, so a call put in between needs its message at the
  // same place.
  EXPECT_FALSE(Vornxml_ReadFile(static_cast<const char*>(nullptr), &list));
  EXPECT_FALSE(Vornxml_ReadFile("", &list));
  EXPECT_FALSE(Vornxml_ReadFile(empty, nullptr));
  EXPECT_FALSE(Vornxml_WriteFile(static_cast<const char*>(nullptr), &v));
  EXPECT_FALSE(Vornxml_WriteFile("", &v));
  EXPECT_FALSE(Vornxml_WriteFile(empty, nullptr));
  CVar none;
  EXPECT_FALSE(Vornxml_WriteFile(empty, &none));
  EXPECT_EQ(rep.Errors(),
            Msgs({"Vornxml_ReadFile error:\r\n - cannot open file '" + TempDir() + "/missing.xml' for reading",
                  "Vornxml_ReadFile error:\r\n - invalid string handle",
                  "Vornxml_ReadFile error:\r\n - filename string is zero-length",
                  "Vornxml_ReadFile error:\r\n - invalid data list handle",
                  "Vornxml_WriteFile error:\r\n - invalid string handle",
                  "Vornxml_WriteFile error:\r\n - filename string is zero-length",
                  "Vornxml_WriteFile error:\r\n - invalid data var handle",
                  "Vornxml_WriteFile error:\r\n - data var not initialised"}));
  rep.Clear();
  // Root may write in spite of the permission bits, so the refusal cannot be brought about when
  // the test runs as root.
  if (geteuid() != 0) {
    const std::string locked = TempDir() + "/locked";
    std::filesystem::create_directories(locked);
    // Read and execute let the folder be entered and listed, but no file can be made in it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(Vornxml_WriteFile(locked + "/x.xml", &v));
    EXPECT_EQ(rep.Errors(),
              Msgs({"Vornxml_WriteFile error:\r\n - cannot open file '" + locked + "/x.xml' for writing"}));
    // The checks above do not end the test when they fail, so this line is reached either way and
    // the folder can be written to and removed again.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  }
}

// A registered object type is written and read through its member hooks.
struct Body {
  int32_t id = 0;
  std::string name;
  float level = 2.5f;
};

TEST(Xml, RegisteredMemberForm) {
  // Starts from the standard hooks, which create and delete a Body, and adds the two that turn it
  // into named members and back. The order of the AddValueT calls is the order of the elements in
  // the file.
  VarTypeHooks h = VarTypeHooksFor<Body>();
  h.toXmlMembers = [](const void* d, CVarList& m) {
    const auto* b = static_cast<const Body*>(d);
    m.AddValueT("WaterID", b->id);
    // An empty name is left out of the file, so the reader has to do without the element.
    if (!b->name.empty()) m.AddValueT("Name", b->name);
    m.AddValueT("WaterLevel", b->level);
    return true;
  };
  h.fromXmlMembers = [](const CVarList& m, void* d) {
    auto* b = static_cast<Body*>(d);
    // The results are not looked at because a member may be missing: the field then keeps the
    // value the new Body was made with, as the name does in this test.
    m.GetValueA("WaterID", b->id);
    m.GetValueA("Name", b->name);
    m.GetValueA("WaterLevel", b->level);
    return true;
  };
  // Floats of this type are written with six decimals, so the default level of 2.5 appears as
  // 2.500000.
  h.xmlFloatsFixed = true;
  ASSERT_TRUE(VARFAC_RegisterType(VarID_WaterBody, nullptr, h));
  {
    // The variable and the list that was read both hold a Body and have to be gone before the type
    // is unregistered below.
    CReportCapture rep;
    CVar v;
    ASSERT_TRUE(v.Create(VarID_WaterBody, "lake"));
    static_cast<Body*>(v.GetDataPtr())->id = 12;
    const std::string text = Written(v);
    EXPECT_EQ(text, std::string(kDecl) +
                        "<WaterBody name=\"lake\">\r\n\t<int name=\"WaterID\">12</int>\r\n"
                        "\t<float name=\"WaterLevel\">2.500000</float>\r\n</WaterBody>\r\n");
    CVarList read;
    ASSERT_TRUE(Vornxml_ReadString(text, &read));
    EXPECT_EQ(static_cast<Body*>(read.At(0)->GetDataPtr())->id, 12);
    EXPECT_EQ(static_cast<Body*>(read.At(0)->GetDataPtr())->name, "");
    EXPECT_EQ(static_cast<Body*>(read.At(0)->GetDataPtr())->level, 2.5f);
    EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
  }
  VARFAC_UnregisterType(VarID_WaterBody);
}

// ---- Comments ----

// Comment removal, with the results the reader has always given. A cut can
// join two halves into a new comment, which is removed too; a comment runs
// to the first "-->" after its start, also one that shares the opening's
// dashes.
TEST(Xml, CommentsFormedAtJunctions) {
  // The results are those of cutting all the comments found from left to right and then looking at
  // the joined text again. In the first case the cuts of x and z leave one comment around y, which
  // goes next, so w remains. Had the text been searched again straight after x was cut, the new
  // comment would have ended at the close of z's, and a stray close would be left before w.
  struct Case {
    const char* text;
    bool ok;
    const char* result;
  } cases[] = {
      {"<!<!--x-->--y<!--z-->-->w", true, "w"},
      {"<!--a<!--b-->c-->", true, "c-->"},
      {"<!-->x", true, "x"},
      {"<!--->x", true, "x"},
      {"<<!--a-->!--b-->c", true, "c"},
      {"<!<!--a-->-<!--b-->-c-->d", true, "d"},
      {"<!-<!--a-->-b--<!--c-->>d", true, "d"},
      {"<!<!<!--a-->--b-->--c-->d", true, "d"},
      {"a-<!--x-->->b", true, "a-->b"},
      {"<!--a--<!--b-->>c", true, ">c"},
      {"<!--a--><!--b-->c", true, "c"},
      {"<!<!--a--><!--b-->--x-->y", true, "y"},
      {"<!<!--a-->--<!--b-->>c", true, "c"},
      {"<!<!--a-->--b-<!--c-->->d-->e", true, "d-->e"},
      {"<!<!--x-->-->y", true, "y"},
      {"<<!--a-->!<!--b-->-<!--c-->-z-->w", true, "w"},
      {"<!<!--x-->--y", false, ""},
      {"<!<!<!--a-->--b-->--c", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CReportCapture rep;
    CVarList read;
    const std::string text = std::string(kDecl) + "<string name=\"s\">" + c.text + "</string>\r\n";
    // Comments are taken out before any element is read, so one left open gives the single message
    // below and none from the parser.
    ASSERT_EQ(Vornxml_ReadString(text, &read), c.ok) << rep.AllErrors();
    if (c.ok) {
      EXPECT_EQ(read.ValueOr("s", std::string("?")), c.result);
    } else {
      EXPECT_EQ(rep.Errors(), Msgs({"Vornxml_ReadFile error:\r\n - comment not closed (parsing error)"}));
    }
  }
}

// Nested halves: every removal forms the next comment. Each level used to
// cost a pass over the whole text.
TEST(Xml, DeeplyNestedCommentHalves) {
  // Each level is an opening half in front and the rest of a comment behind. Cutting the innermost
  // comment joins one pair into a new one, and so on outward 20000 times. The nested part is
  // 160008 characters long, so a full pass for each level would handle over a billion characters.
  // All of it vanishes and just the a and b around it remain.
  const int levels = 20000;
  std::string halves;
  for (int i = 0; i < levels; ++i) halves += "<!";
  halves += "<!--x-->";
  for (int i = 0; i < levels; ++i) halves += "--y-->";
  CReportCapture rep;
  CVarList read;
  ASSERT_TRUE(Vornxml_ReadString(std::string(kDecl) + "<string name=\"s\">a" + halves + "b</string>", &read))
      << rep.AllErrors();
  EXPECT_EQ(read.ValueOr("s", std::string()), "ab");
}

// ---- Siblings ----

// The reader refuses a name in use exactly as CVarList::Create does: the
// first item of that name, a dotted name walked as a path. Long lists too.
TEST(Xml, SiblingNamesAsCVarListCreate) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // "g/" makes a list g holding an int h
  };
  std::vector<std::string> many;
  // Forty names, n0 to n39, make the long lists. The rules must not depend on the length, which is
  // why a duplicate and a path in use are tried in a short list as well.
  for (int i = 0; i < 40; ++i) many.push_back("n" + std::to_string(i));
  // Puts the names under test after the forty, so they are checked against a list that is already
  // long.
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> v = many;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  // The table states no outcome. It comes from CVarList::Create, run on the same names in the loop
  // below, so the reader is held to what Create does and not to a second account of the rules.
  const Case cases[] = {
      {"short duplicate", {"a", "b", "a"}},
      {"long duplicate", with({"n7"})},
      {"long, last name again", with({"n39"})},
      {"unnamed repeat", with({"", "", ""})},
      {"path in use", with({"g/", "g.h"})},
      {"path free", with({"g/", "g.z", "g.z"})},
      {"path through a value", with({"x.y", "n3.y"})},
      {"leading dot", with({".a", ".a"})},
      {"trailing dot", with({"g/", "g."})},
      {"short path in use", {"g/", "g.h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What CVarList::Create makes of the same names.
    CReportCapture rep;
    CVarList ref;
    // Once a name is refused, the && keeps the later ones from being tried, just as the reader
    // stops at its first failure. The XML text still gets all the names.
    bool refOk = true;
    std::string xml = std::string(kDecl) + "<varlist name=\"r\">\r\n";
    for (const std::string& name : c.names) {
      if (name == "g/") {
        xml += "\t<varlist name=\"g\">\r\n\t\t<int name=\"h\">1</int>\r\n\t</varlist>\r\n";
        CVar* g = nullptr;
        refOk = refOk && ref.Create(VarID_varlist, "g", &g) && g->As<CVarList>()->Create(VarID_int, "h");
      } else {
        xml += "\t<int name=\"" + name + "\">1</int>\r\n";
        refOk = refOk && ref.Create(VarID_int, name.c_str());
      }
    }
    xml += "</varlist>\r\n";
    const Msgs refMsgs = rep.Errors();
    rep.Clear();
    CVarList read;
    EXPECT_EQ(Vornxml_ReadString(xml, &read), refOk);
    // Create can report a name and still accept it, as it does for a dot, so there may be messages
    // on success too. After a refusal the reader adds its own lines behind them; therefore the
    // beginning is compared, and the full number is checked in the successful case.
    ASSERT_GE(rep.Errors().size(), refMsgs.size());
    EXPECT_EQ(Msgs(rep.Errors().begin(), rep.Errors().begin() + std::ptrdiff_t(refMsgs.size())), refMsgs);
    if (refOk) {
      EXPECT_EQ(rep.Errors().size(), refMsgs.size());
      const CVarList* r = read.FindData<CVarList>("r");
      ASSERT_NE(r, nullptr);
      ASSERT_EQ(r->GetCount(), ref.GetCount());
      for (int i = 0; i < r->GetCount(); ++i) EXPECT_EQ(r->At(i)->GetName(), ref.At(i)->GetName());
    }
  }
}

// The names of one list are checked apart from those of the list before it
// at the same depth, however long either list is.
TEST(Xml, SiblingNamesOfLongAndConsecutiveLists) {
  std::string xml = std::string(kDecl) + "<varlist name=\"r\">\r\n";
  for (int list = 0; list < 3; ++list) {
    xml += "\t<varlist name=\"l" + std::to_string(list) + "\">\r\n";
    // The lists hold 300, 600 and 900 items and all count from n0, so every name of one list comes
    // up again in the next. Names kept over from the list before would be refused here as
    // duplicates.
    for (int i = 0; i < 300 * (list + 1); ++i)
      xml += "\t\t<int name=\"n" + std::to_string(i) + "\">" + std::to_string(i) + "</int>\r\n";
    xml += "\t</varlist>\r\n";
  }
  // The root is closed in a separate string, so the text without the closing tag can be used again
  // for the failing variant.
  const std::string good = xml + "</varlist>\r\n";
  {
    CReportCapture rep;
    CVarList read;
    ASSERT_TRUE(Vornxml_ReadString(good, &read)) << rep.AllErrors();
    EXPECT_EQ(read.FindData<CVarList>("r.l2")->GetCount(), 900);
    EXPECT_EQ(read.ValueOr("r.l1.n599", 0), 599);
    EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
  }
  // The third list names an early item again at its end.
  const std::string again = xml.substr(0, xml.size() - std::string("\t</varlist>\r\n").size()) +
                            "\t\t<int name=\"n17\">0</int>\r\n\t</varlist>\r\n</varlist>\r\n";
  CReportCapture rep;
  CVarList read;
  // The name n17 is in all three lists, which is allowed. What fails is the second one within the
  // last list, 900 items after the list began.
  EXPECT_FALSE(Vornxml_ReadString(again, &read));
  ASSERT_FALSE(rep.Errors().empty());
  // The first message is the cause; those of the outer levels follow it.
  EXPECT_EQ(rep.Errors()[0], "CVarList::Create error\r\n - Name 'n17' is already in use");
}

// Start tags as the writer makes them and in other forms read alike.
TEST(Xml, StartTagForms) {
  struct Case {
    const char* tag;
    bool ok;
    const char* name;  // of the item read
  };
  // Spaces, tabs, further attributes and text right after the closing quote are put up with, and a
  // missing or empty name gives an unnamed item. An escaped ampersand in the name is decoded. Two
  // forms are refused: a name that contains a raw closing bracket, even between quotes, and a name
  // whose quote is not closed.
  const Case cases[] = {
      {"<int name=\"a\">", true, "a"},         {"<int>", true, ""},
      {"<int name=\"\">", true, ""},           {"<int  name=\"a\">", true, "a"},
      {"<int name = \"a\" >", true, "a"},      {"<int\tname=\"a\">", true, "a"},
      {"<int name=\"a&amp;b\">", true, "a&b"}, {"<int name=\"a\" x=\"1\">", true, "a"},
      {"<int x=\"1\" name=\"a\">", true, "a"}, {"<int name=\"a>b\">", false, nullptr},
      {"<int name=\"a\"x>", true, "a"},        {"< int name=\"a\">", true, "a"},
      {"<int name=\"a>", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    CReportCapture rep;
    CVarList read;
    const std::string xml = std::string(kDecl) + c.tag + "7</int>\r\n";
    ASSERT_EQ(Vornxml_ReadString(xml, &read), c.ok) << rep.AllErrors();
    // The refused forms have a null name in the table, which must not reach the comparison below.
    if (!c.ok) continue;
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.At(0)->GetName(), c.name);
    EXPECT_EQ(*read.At(0)->As<int32_t>(), 7);
  }
}

// ---- Depth ----

// A tree deeper than the reader accepts is refused by the writer too, with
// the reader's limit; the file keeps its old content.
TEST(Xml, WriterRefusesTreesTheReaderWouldRefuse) {
  // Builds a chain of lists below the root with an int in the last one, so the int lies at level
  // levels + 1 when the root counts as 0. A failed ASSERT leaves the lambda and not the test
  // around it.
  auto nested = [](CVar& root, int levels) {
    ASSERT_TRUE(root.Create(VarID_varlist, "r"));
    CVarList* l = root.As<CVarList>();
    for (int i = 0; i < levels; ++i) {
      CVar* sub = nullptr;
      ASSERT_TRUE(l->Create(VarID_varlist, "d", &sub));
      l = sub->As<CVarList>();
    }
    l->SetValueA("leaf", int32_t(1));
  };
  CReportCapture rep;
  // 511 lists below the root: the leaf is at level 512, the deepest read.
  CVar deepest;
  nested(deepest, 511);
  std::string text;
  ASSERT_TRUE(Vornxml_WriteString(&deepest, text)) << rep.AllErrors();
  CVarList read;
  // The deepest tree the writer accepts must be one the reader accepts too; with different limits
  // a saved file could not be opened again.
  ASSERT_TRUE(Vornxml_ReadString(text, &read)) << rep.AllErrors();

  CVar tooDeep;
  // One list more puts the int at level 513, one past the limit.
  nested(tooDeep, 512);
  EXPECT_FALSE(Vornxml_WriteString(&tooDeep, text));
  ASSERT_FALSE(rep.Errors().empty());
  EXPECT_EQ(rep.Errors().front(), "Vornxml_WriteVar error:\r\n - elements nested deeper than 512 levels");

  const std::string path = TempDir() + "/deep.xml";
  // Gives the file a content that the refused write must leave untouched.
  ASSERT_TRUE(Vornxml_WriteFile(path, &deepest));
  const std::string before = ReadAll(path);
  // The refused string write left messages behind; without this, front() would show one of those
  // and not that of the file write.
  rep.Clear();
  EXPECT_FALSE(Vornxml_WriteFile(path, &tooDeep));
  EXPECT_EQ(rep.Errors().front(), "Vornxml_WriteVar error:\r\n - elements nested deeper than 512 levels");
  EXPECT_EQ(ReadAll(path), before);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace vorn
