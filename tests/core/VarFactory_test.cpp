// Text forms, readings, names, sizes, copies, comparisons and casts of the
// variable factory, by type id.
#include <gtest/gtest.h>

#include <cstring>

#include "core/BufferWrap.h"
#include "core/ComboSelector.h"
#include "core/FileSelector.h"
#include "core/Var.h"
#include "core/VarFactory.h"
#include "core/VarList.h"
#include "support/core/ReportCapture.h"

namespace vorn {
namespace {

// One reading: text into a fresh variable of the type, then its plain and
// decorated text. An empty `error` means the reading succeeds silently.
struct ParseCase {
  // Also the type of the fresh variable that the text is read into.
  VarTypeID type;
  const char* text;
  // What VARFAC_StrToData returns. It can be true for text that is no number, since "abc" reads as
  // 0 into an int.
  bool ok;
  // Checked after failed readings too, so it also records what a failure leaves behind. nullptr
  // means that the type has no text form and formatting must fail.
  const char* plain;      // text of the value afterwards
  const char* decorated;  // nullptr: not checked
  const char* error;      // first message expected, "" for none
};

// Two rules for numbers that do not fit meet here. Decimal text beyond the int range is clamped,
// so 99999999999 becomes 2147483647. Narrower types then keep the low bits: 300 into a byte is 300
// - 256 = 44, and 70000 into a short is 70000 - 65536 = 4464. Colour parts wrap in the same way,
// 256 to 0 and -1 to 255. After a failure, a colour and a vector3c stay at zero, while vector3i
// and vector3f keep the entries read so far. Blanks alone separate colour parts but not the parts
// of a vector3f.
const ParseCase kParseCases[] = {
    // integers: hex only with a lower-case x, atoi rules otherwise
    {VarID_int, "0x1F", true, "31", "31", ""},
    {VarID_int, "0X1F", true, "0", nullptr, ""},
    {VarID_int, "12abc", true, "12", nullptr, ""},
    {VarID_int, "abc", true, "0", nullptr, ""},
    {VarID_int, "  -42", true, "-42", nullptr, ""},
    {VarID_int, "+7", true, "7", nullptr, ""},
    {VarID_int, "0xFFFFFFFF", true, "-1", nullptr, ""},
    {VarID_int, "99999999999", true, "2147483647", nullptr, ""},
    {VarID_int, "-99999999999", true, "-2147483648", nullptr, ""},
    {VarID_uint, "0xFFFFFFFF", true, "4294967295", nullptr, ""},
    {VarID_uint, "-1", true, "4294967295", nullptr, ""},
    {VarID_uint, "4000000000", true, "4000000000", nullptr, ""},
    {VarID_uint, "99999999999", true, "4294967295", nullptr, ""},
    {VarID_int64, "0xFFFFFFFF", true, "4294967295", nullptr, ""},
    {VarID_int64, "-5", true, "-5", nullptr, ""},
    {VarID_int64, "9223372036854775807", true, "9223372036854775807", nullptr, ""},
    {VarID_int64, "99999999999999999999", true, "9223372036854775807", nullptr, ""},
    {VarID_byte, "300", true, "44", nullptr, ""},
    {VarID_byte, "0x1FF", true, "255", nullptr, ""},
    {VarID_sbyte, "255", true, "-1", nullptr, ""},
    {VarID_short, "70000", true, "4464", nullptr, ""},
    {VarID_ushort, "-1", true, "65535", nullptr, ""},
    // floating point: '.' always, %g / %f forms
    {VarID_float, "1.5", true, "1.5", nullptr, ""},
    {VarID_float, "x", true, "0", nullptr, ""},
    {VarID_double, "3.14159265", true, "3.14159", nullptr, ""},
    {VarID_double, "1e20", true, "1e+20", nullptr, ""},
    {VarID_double, "0x10", true, "0", nullptr, ""},
    {VarID_double, " -2.5e-3xyz", true, "-0.0025", nullptr, ""},
    // bool words, any case
    {VarID_bool, "Yes", true, "true", nullptr, ""},
    {VarID_bool, "t", true, "true", nullptr, ""},
    {VarID_bool, "+", true, "true", nullptr, ""},
    {VarID_bool, "1", true, "true", nullptr, ""},
    {VarID_bool, "TRUE", true, "true", nullptr, ""},
    {VarID_bool, "No", true, "false", nullptr, ""},
    {VarID_bool, "-", true, "false", nullptr, ""},
    {VarID_bool, "F", true, "false", nullptr, ""},
    {VarID_bool, "0", true, "false", nullptr, ""},
    {VarID_bool, "maybe", false, "false", nullptr, "VARFAC_StrToData error:\r\n - unrecognised bool value 'maybe'"},
    // char
    {VarID_char, "#65", true, "A", "'A' (#65)", ""},
    {VarID_char, "z", true, "z", "'z' (#122)", ""},
    {VarID_char, "0x41", true, "A", nullptr, ""},
    {VarID_char, "ab", false, "", "'' (#0)", "VARFAC_StrToData error:\r\n - incorrect data formatting for char"},
    // string: <br/> is a line break
    {VarID_string, "one<br/>two", true, "one\r\ntwo", "\"one\r\ntwo\"", ""},
    // colours: any one separator, optional blanks
    {VarID_colour, "255,128,0", true, "255, 128, 0", "{ 255, 128, 0 }", ""},
    {VarID_colour, "255, 128, 0", true, "255, 128, 0", nullptr, ""},
    {VarID_colour, "255 128 0", true, "255, 128, 0", nullptr, ""},
    {VarID_colour, "256;-1;3", true, "0, 255, 3", nullptr, ""},
    {VarID_colour, "255,128", false, "0, 0, 0", nullptr,
     "VARFAC_StrToData error:\r\n - error reading colour value (3 entries required for RGB in '255,128')"},
    // vectors
    {VarID_vector3c, "-1, 2, 3", true, "-1, 2, 3", "{ -1, 2, 3 }", ""},
    {VarID_vector3c, "1, 2", false, "0, 0, 0", nullptr,
     "VARFAC_StrToData error:\r\n - error reading vector3c value (3 entries required)"},
    {VarID_vector3i, "1,2,-300000", true, "1, 2, -300000", nullptr, ""},
    {VarID_vector3i, "4, 5", false, "4, 5, 0", nullptr,
     "VARFAC_StrToData error:\r\n - error reading vector3i value (3 entries required)"},
    {VarID_vector3f, "1.5, -2, 0.25", true, "1.500000, -2.000000, 0.250000", "{ 1.500000, -2.000000, 0.250000 }", ""},
    {VarID_vector3f, "1 2 3", false, "1.000000, 0.000000, 0.000000", nullptr,
     "VARFAC_StrToData error:\r\n - error reading vector3f value (3 entries required)"},
    {VarID_vector3d, "0.1, 2e10, -3", true, "0.1, 2e+10, -3", "{ 0.1, 2e+10, -3 }", ""},
    // type ids by name, case-sensitive
    {VarID_VarTypeID, "int", true, "int", nullptr, ""},
    {VarID_VarTypeID, "VarList", true, "varlist", nullptr, ""},
    {VarID_VarTypeID, "Int", false, "", nullptr, "VARFAC_VarTypeInt error:\r\n - Unrecognised var type 'Int'"},
    // map types by number or name: their names are the maps layer's
    // (tests/maps/MapIdText_test.cpp)
    // types without a reading
    {VarID_buffer, "00", false, "", nullptr, "VARFAC_StrToData error:\r\n - unsupported data type (buffer/15)"},
    {VarID_rect32, "1,2,3,4", false, nullptr, nullptr,
     "VARFAC_StrToData error:\r\n - unsupported data type (rect32/12)"},
};

TEST(VarFactory, ParsingAndFormattingByType) {
  for (const auto& c : kParseCases) {
    SCOPED_TRACE(std::string(VARFAC_TypeName(c.type)) + " <- '" + c.text + "'");
    // A new capture for each row makes Errors()[0] the first message of this row and not of an
    // earlier one.
    CReportCapture rep;
    CVar v;
    ASSERT_TRUE(v.Create(c.type, "v"));
    EXPECT_EQ(VARFAC_StrToData(&v, c.text), c.ok);
    if (*c.error) {
      // Stops the test before the next line indexes an empty list.
      ASSERT_FALSE(rep.Errors().empty());
      EXPECT_EQ(rep.Errors()[0], c.error);
    } else {
      EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
    }
    std::string plain, deco;
    if (c.plain) {
      EXPECT_TRUE(VARFAC_FormatDataStr(&v, plain, false));
      EXPECT_EQ(plain, c.plain);
      // The decorated form must succeed for each row that has a plain one, even where its text is
      // not compared.
      EXPECT_TRUE(VARFAC_FormatDataStr(&v, deco, true));
      if (c.decorated) {
        EXPECT_EQ(deco, c.decorated);
      }
    } else {
      // Reached by the rect32 row, whose type can be created but neither read nor written as text.
      EXPECT_FALSE(VARFAC_FormatDataStr(&v, plain, false));
    }
  }
}

// Reading the plain text back gives the same value for every type that has
// both forms.
TEST(VarFactory, PlainTextReadsBack) {
  // Runs in parallel with values: entry i of one belongs to entry i of the other, so both must
  // grow together.
  const VarTypeID types[] = {VarID_bool,     VarID_char,     VarID_byte,     VarID_sbyte,    VarID_short,
                             VarID_ushort,   VarID_int,      VarID_uint,     VarID_int64,    VarID_float,
                             VarID_double,   VarID_string,   VarID_colour,   VarID_vector3f, VarID_vector3c,
                             VarID_vector3i, VarID_vector3d, VarID_VarTypeID};
  // The values are chosen to survive their text form. A double shows six significant digits, so
  // 2.25 comes back whole, while 3.14159265 would return as 3.14159 and fail the comparison.
  const char* values[] = {
      "yes", "#66",  "200", "-100",    "-30000",  "60000",    "-123456",  "4000000000", "-1234567890123",
      "0.5", "2.25", "a b", "1, 2, 3", "1, 2, 3", "-1, 2, 3", "-7, 8, 9", "0.5, 1, 2",  "double"};
  for (size_t i = 0; i < std::size(types); ++i) {
    SCOPED_TRACE(VARFAC_TypeName(types[i]));
    CReportCapture rep;
    CVar a, b;
    // Both variables get the same type and name, which leaves the value as the thing that can
    // differ.
    ASSERT_TRUE(a.Create(types[i], "x"));
    ASSERT_TRUE(b.Create(types[i], "x"));
    ASSERT_TRUE(VARFAC_StrToData(&a, values[i]));
    // The text goes from a to b, so an error in either direction, writing or reading, shows up in
    // the comparison.
    std::string text;
    ASSERT_TRUE(VARFAC_FormatDataStr(&a, text, false));
    ASSERT_TRUE(VARFAC_StrToData(&b, text.c_str()));
    EXPECT_TRUE(a.IsSameAs(&b)) << text;
    EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
  }
}

TEST(VarFactory, StrToDataArguments) {
  CReportCapture rep;
  CVar v;
  ASSERT_TRUE(v.Create(VarID_int, "i"));
  // Each of the three refusals has its own message, and the list at the end expects them in the
  // order of these calls.
  EXPECT_FALSE(VARFAC_StrToData(nullptr, "1"));
  EXPECT_FALSE(VARFAC_StrToData(&v, nullptr));
  EXPECT_FALSE(VARFAC_StrToData(&v, ""));
  // A void variable has no value to fill, so even a null text is accepted and adds no message.
  CVar none;
  ASSERT_TRUE(none.Create(VarID_void, "n"));
  EXPECT_TRUE(VARFAC_StrToData(&none, nullptr));  // void ignores the text
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_StrToData error:\r\n - null handle to variable",
                                "VARFAC_StrToData error:\r\n - null handle to data string",
                                "VARFAC_StrToData error:\r\n - zero-length data string"}));
}

TEST(VarFactory, FormatSpecialCases) {
  CReportCapture rep;
  // Starting from junk shows that the formatter clears the text itself, on success as well as on
  // failure.
  std::string s = "junk";
  CVar id;
  ASSERT_TRUE(id.Create(VarID_VarTypeID, "t"));
  EXPECT_TRUE(VARFAC_FormatDataStr(&id, s, false));  // varid 0: empty text, success
  EXPECT_EQ(s, "");
  CVar none;
  s = "junk";
  EXPECT_FALSE(VARFAC_FormatDataStr(&none, s, false));  // uncreated
  EXPECT_EQ(s, "");
  CVar h;
  ASSERT_TRUE(h.Create(VarID_hvar, "h"));
  // Any pointer would do as the value; the address of h is simply at hand.
  CVar* target = &h;
  // The data of an hvar is the pointer itself, so its bytes are copied straight into place.
  std::memcpy(h.GetDataPtr(), &target, sizeof target);
  EXPECT_TRUE(VARFAC_FormatDataStr(&h, s, false));
  // Only the length is checked, because the address differs from run to run. Two characters for
  // each byte make 16 for an 8-byte pointer.
  EXPECT_EQ(s.size(), 2 * sizeof(void*));  // pointer-sized handle
  CVar voidVar;
  ASSERT_TRUE(voidVar.Create(VarID_void, "v"));
  EXPECT_TRUE(VARFAC_FormatDataStr(&voidVar, s, true));
  EXPECT_EQ(s, "");
  CVar fs;
  ASSERT_TRUE(fs.Create(VarID_filesel, "f"));
  fs.As<CFileSelector>()->FileName = "a.raw";
  EXPECT_TRUE(VARFAC_FormatDataStr(&fs, s, true));
  // Decoration puts quotes around the file name; the void variable above gets none, as it has no
  // text to wrap.
  EXPECT_EQ(s, "\"a.raw\"");
  CVar cs;
  ASSERT_TRUE(cs.Create(VarID_combosel, "c"));
  cs.As<CComboSelector>()->Selection = "b";
  EXPECT_TRUE(VARFAC_FormatDataStr(&cs, s, false));
  EXPECT_EQ(s, "b");
  CVar buf;
  ASSERT_TRUE(buf.Create(VarID_buffer, "b"));
  // A buffer that has not been initialised still formats, to an empty text.
  EXPECT_TRUE(VARFAC_FormatDataStr(&buf, s, false));
  EXPECT_EQ(s, "");
  // Two bytes are needed for the writes below, and GetPtr is used only after Init has succeeded.
  ASSERT_TRUE(buf.As<CBufferWrap>()->Init(2, 1));
  static_cast<uint8_t*>(buf.As<CBufferWrap>()->GetPtr())[0] = 0x0A;
  static_cast<uint8_t*>(buf.As<CBufferWrap>()->GetPtr())[1] = 0xFF;
  EXPECT_TRUE(VARFAC_FormatDataStr(&buf, s, false));
  // Each byte gives two upper-case hex digits, with the leading zero kept, in the order of the
  // buffer: 0x0A then 0xFF.
  EXPECT_EQ(s, "0AFF");
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
}

TEST(VarFactory, TypeNames) {
  CReportCapture rep;
  // Names are case-sensitive, so "Int" is not "int". The result is 0 both times, and the second
  // argument decides only whether an error is reported.
  EXPECT_EQ(VARFAC_VarTypeInt("Int", false), 0);
  EXPECT_TRUE(rep.Errors().empty());
  EXPECT_EQ(VARFAC_VarTypeInt("Int", true), 0);
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_VarTypeInt error:\r\n - Unrecognised var type 'Int'"}));
  rep.Clear();
  // The ids are written as plain numbers, so that a change to the enumeration cannot carry the
  // expected values along with it.
  const struct {
    const char* name;
    VarTypeID id;
  } aliases[] = {{"VarList", 31},
                 {"hVar", 25},
                 {"LPVOID", 20},
                 {"MapWrap", 60},
                 {"codec", 100},
                 {"format", 100},
                 {"var", 2},
                 {"ubyte", 5},
                 {"FileSelector", 300},
                 {"DirSelector", 301},
                 {"ComboSelector", 302},
                 {"varid", 23},
                 {"WizardPane_LM_Water", 2122}};
  for (const auto& a : aliases) EXPECT_EQ(VARFAC_VarTypeInt(a.name), a.id) << a.name;
  // Null and empty names also give 0, each with a message of its own.
  EXPECT_EQ(VARFAC_VarTypeInt(nullptr, true), 0);
  EXPECT_EQ(VARFAC_VarTypeInt("", true), 0);
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_VarTypeInt error:\r\n - null pointer to VarType string",
                                "VARFAC_VarTypeInt error:\r\n - VarType string is empty"}));
  rep.Clear();
  // Canonical names and ids are exact inverses.
  for (VarTypeID id = 1; id < 3000; ++id) {
    // The loop reaches past 2122, the highest pane id. Numbers without a type are skipped, with
    // false keeping the lookup quiet.
    std::string name;
    if (!VARFAC_GetTypeStr(id, name, false)) continue;
    // An alias returned here as the canonical name would still pass, but two ids sharing one name
    // would not.
    EXPECT_EQ(VARFAC_VarTypeInt(name.c_str()), id) << name;
  }
  std::string name = "x";
  // 27 lies in the gap after varref. A failed lookup also empties the text, which held "x" before.
  EXPECT_FALSE(VARFAC_GetTypeStr(27, name, true));
  EXPECT_EQ(name, "");
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_GetTypeStr error:\r\n - invalid VarID: 27"}));
}

TEST(VarFactory, DataSizes) {
  CReportCapture rep;
  // Here 0 is a real answer, for a type without data, and not a failure; the check for no errors
  // below covers it.
  EXPECT_EQ(VARFAC_GetDataSize(VarID_void), 0);
  EXPECT_EQ(VARFAC_GetDataSize(VarID_vector3d), 24);
  // One byte each for red, green and blue, with no padding.
  EXPECT_EQ(VARFAC_GetDataSize(VarID_colour), 3);
  EXPECT_EQ(VARFAC_GetDataSize(VarID_hvar), int(sizeof(void*)));
  EXPECT_EQ(VARFAC_GetDataSize(VarID_voidptr), int(sizeof(void*)));
  EXPECT_EQ(VARFAC_GetDataSize(VarID_FARPROC), int(sizeof(void*)));
  EXPECT_EQ(VARFAC_GetDataSize(VarID_varref), 8);
  EXPECT_TRUE(rep.Errors().empty());
  // A string has no fixed size to give, so the result is -1 and an error is reported. Callers have
  // to test for that before using the number.
  EXPECT_EQ(VARFAC_GetDataSize(VarID_string), -1);
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_VarTypeInt error:\r\n - invalid or unsupported VarID: 11"}));
}

TEST(VarFactory, CompareData) {
  CReportCapture rep;
  // 257 is 0x101, whose low byte equals that of 1, so a comparison of just one byte would wrongly
  // call them equal.
  int32_t a = 1, b = 257;
  EXPECT_FALSE(VARFAC_CompareData(VarID_int, &a, &b));
  b = 1;
  EXPECT_TRUE(VARFAC_CompareData(VarID_int, &a, &b));
  std::string s1 = "Path", s2 = "path";
  // Strings are compared with case, unlike the folder paths and combo options below.
  EXPECT_FALSE(VARFAC_CompareData(VarID_string, &s1, &s2));
  CDirSelector d1, d2;
  d1.Path = "/Data/X";
  d2.Path = "/data/x";
  EXPECT_TRUE(VARFAC_CompareData(VarID_dirsel, &d1, &d2));
  CComboSelector c1, c2;
  c1.Options = "a|B";
  c2.Options = "A|b";
  // The title takes no part in the comparison: it differs here and the two selectors still count
  // as equal.
  c2.Title = "other";
  EXPECT_TRUE(VARFAC_CompareData(VarID_combosel, &c1, &c2));
  CFileSelector f1, f2;
  // An explicitly empty name equals the untouched default.
  f2.FileName = "";
  EXPECT_TRUE(VARFAC_CompareData(VarID_filesel, &f1, &f2));
  // Whether the dialog opens or saves does count, so this one flag makes the selectors differ.
  f2.IsOpenDlg = false;
  EXPECT_FALSE(VARFAC_CompareData(VarID_filesel, &f1, &f2));
  EXPECT_TRUE(rep.Errors().empty());
  EXPECT_FALSE(VARFAC_CompareData(VarID_int, nullptr, &a));
  CBufferWrap b1, b2;
  // Buffers cannot be compared at all. The false comes with an error, so on its own it does not
  // mean that the contents differ.
  EXPECT_FALSE(VARFAC_CompareData(VarID_buffer, &b1, &b2));
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_CompareData error:\r\n - NULL data handle",
                                "VARFAC_CompareData error:\r\n - cannot compare data of type code 15"}));
}

TEST(VarFactory, CopyValues) {
  CReportCapture rep;
  Vector3d from{1, 2, 3}, to{};
  EXPECT_TRUE(VARFAC_CopyValues(VarID_vector3d, &from, &to));
  EXPECT_EQ(to.z, 3);
  CVarList l1, l2;
  // The dotted name reaches a value inside a nested list, so finding it in l2 shows that the copy
  // went down into the nested level.
  l1.SetValueA("a.b", int32_t(5));
  EXPECT_TRUE(VARFAC_CopyValues(VarID_varlist, &l1, &l2));
  EXPECT_EQ(l2.ValueOr("a.b", 0), 5);
  EXPECT_TRUE(rep.Errors().empty());
  int dummy = 0;
  // A known type without a copy and an unknown id are both refused, with different messages. The
  // pointer one past dummy may be formed but not written through, so these calls must refuse
  // before touching the data.
  EXPECT_FALSE(VARFAC_CopyValues(VarID_BatchDef, &dummy, &dummy + 1));
  EXPECT_FALSE(VARFAC_CopyValues(27, &dummy, &dummy + 1));
  EXPECT_FALSE(VARFAC_CopyValues(VarID_int, nullptr, &dummy));
  EXPECT_FALSE(VARFAC_CopyValues(VarID_int, &dummy, nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_CopyValues error\r\n - type 'BatchDef' cannot be copied",
                                "VARFAC_CopyValue error:\r\n - invalid var type",
                                "VARFAC_CopyValues error:\r\n - invalid source data handle",
                                "VARFAC_CopyValues error:\r\n - invalid destination data handle"}));
}

TEST(VarFactory, CreateAndDelete) {
  CReportCapture rep;
  void* p = nullptr;
  EXPECT_FALSE(VARFAC_CreateData(VarID_int, nullptr));
  EXPECT_TRUE(VARFAC_CreateData(VarID_void, &p));
  // Creating void succeeds and leaves the pointer null; success therefore does not promise that
  // there is data.
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(VARFAC_CreateData(VarID_rect32, &p));
  // The data is deleted under the id it was created with, as a bare pointer does not tell its
  // type.
  EXPECT_TRUE(VARFAC_DeleteData(VarID_rect32, p));
  EXPECT_FALSE(VARFAC_CreateData(999, &p));
  // An object type whose owner has not registered it yet.
  EXPECT_FALSE(VARFAC_CreateData(VarID_MapGroup, &p));
  // Deleting null is an error here, unlike delete in C++.
  EXPECT_FALSE(VARFAC_DeleteData(VarID_int, nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_CreateData error:\r\n - NULL ppData handle",
                                "VARFAC_CreateData error:\r\n - invalid VarID: 999",
                                "VARFAC_CreateData error:\r\n - type 'MapGroup' (VarID 50) is not available",
                                "VARFAC_DeleteData error:\r\n - NULL data handle"}));
}

TEST(VarFactory, Casts) {
  CReportCapture rep;
  CVar i, b, s, s2, v;
  ASSERT_TRUE(i.Create(VarID_int, "i"));
  ASSERT_TRUE(b.Create(VarID_byte, "b"));
  ASSERT_TRUE(s.Create(VarID_string, "s"));
  ASSERT_TRUE(s2.Create(VarID_string, "s2"));
  ASSERT_TRUE(v.Create(VarID_void, "v"));
  i.Set<int32_t>(300);
  // The cast keeps the low byte: 300 - 256 = 44. No error is reported for the lost part.
  EXPECT_TRUE(VARFAC_CastVar(&i, &b));
  EXPECT_EQ(*b.As<uint8_t>(), 44);
  s.Set<std::string>("hello");
  EXPECT_TRUE(VARFAC_CastVar(&s, &s2));
  EXPECT_EQ(*s2.As<std::string>(), "hello");
  // s2 still holds "hello" from the cast before, so the empty text afterwards shows that a void
  // source clears the target.
  EXPECT_TRUE(VARFAC_CastVar(&v, &s2));
  EXPECT_EQ(*s2.As<std::string>(), "");
  EXPECT_TRUE(rep.Errors().empty());
  CVar i2, none;
  ASSERT_TRUE(i2.Create(VarID_int, "i2"));
  // A cast from int to int is refused, although string to string succeeded above. Values of equal
  // type are better moved with CopyTo or VARFAC_CopyValues.
  EXPECT_FALSE(VARFAC_CastVar(&i, &i2));
  // A variable that was never created has no type to cast from.
  EXPECT_FALSE(VARFAC_CastVar(&none, &i2));
  EXPECT_FALSE(VARFAC_CastVar(&i, nullptr));
  EXPECT_EQ(rep.Errors(), Msgs({"VARFAC_CastVar error:\r\n - cannot cast from 'int' to 'int'",
                                "VARFAC_CastVar error:\r\n - invalid 'from' var",
                                "VARFAC_CastVar error:\r\n - null handle to 'to' var"}));
}

// A later subsystem registers an object type; the factory then creates,
// copies, compares and formats it through the hooks.
struct Probe {
  // The default differs from the 42 set later, so a copy that merely creates a new Probe is
  // noticed.
  int value = 7;
  // A string member means that a Probe must be properly constructed and copied, not moved about as
  // raw bytes.
  std::string label;
};

TEST(VarFactory, OpenRegistration) {
  CReportCapture rep;
  // The ready-made hooks are the base, and copying and formatting are added by hand below. No
  // compare hook is set, which the comparison further down relies on.
  VarTypeHooks h = VarTypeHooksFor<Probe>();
  // The hooks get untyped pointers. The casts hold because the factory calls them for data of the
  // id they were registered with.
  h.copy = [](const void* s, void* d) {
    *static_cast<Probe*>(d) = *static_cast<const Probe*>(s);
    return true;
  };
  h.format = [](const void* d, std::string& out, bool) {
    out = std::to_string(static_cast<const Probe*>(d)->value);
    return true;
  };
  // The null entry ends the list of aliases.
  const char* aliases[] = {"ProbeAlias", nullptr};
  ASSERT_TRUE(VARFAC_RegisterType(9001, "Probe", h, aliases));
  EXPECT_EQ(VARFAC_VarTypeInt("ProbeAlias"), 9001);
  EXPECT_EQ(VARFAC_TypeName(9001), "Probe");
  CVar a;
  ASSERT_TRUE(a.Create(9001, "p"));
  static_cast<Probe*>(a.GetDataPtr())->value = 42;
  CVar b;
  // b has not been created; the copy gives it both type and value.
  ASSERT_TRUE(a.CopyTo(&b));
  EXPECT_EQ(static_cast<Probe*>(b.GetDataPtr())->value, 42);
  EXPECT_EQ(b.ToText(), "42");
  EXPECT_TRUE(rep.Errors().empty()) << rep.AllErrors();
  EXPECT_FALSE(VARFAC_CompareData(9001, a.GetDataPtr(), b.GetDataPtr()));  // no compare hook
  // Both variables are emptied while the type is still registered, since their data depends on its
  // hooks.
  b.Reset();
  a.Reset();
  EXPECT_TRUE(VARFAC_UnregisterType(9001));
  EXPECT_EQ(VARFAC_VarTypeInt("Probe", false), 0);

  // A type of the fixed table keeps its name; a clash is refused.
  EXPECT_FALSE(VARFAC_RegisterType(VarID_MapGroup, "Project", h));
  // The null name is accepted for MapGroup below, so the refusal here is about string, which the
  // factory already handles itself.
  EXPECT_FALSE(VARFAC_RegisterType(VarID_string, nullptr, h));
  // The id is free but the name belongs to another type; accepting it would make the lookup by
  // name ambiguous.
  EXPECT_FALSE(VARFAC_RegisterType(9002, "int", h));
  // A null name keeps the one from the fixed table, and the hooks make the type creatable.
  ASSERT_TRUE(VARFAC_RegisterType(VarID_MapGroup, nullptr, VarTypeHooksFor<Probe>()));
  CVar g;
  EXPECT_TRUE(g.Create(VarID_MapGroup, "project"));
  g.Reset();
  EXPECT_TRUE(VARFAC_UnregisterType(VarID_MapGroup));
  // Unregistering takes away the hooks but not the table row: the name can still be looked up,
  // while creating a variable fails again as it did before the registration.
  EXPECT_EQ(VARFAC_TypeName(VarID_MapGroup), "MapGroup");
  EXPECT_FALSE(g.Create(VarID_MapGroup, "project"));
}

}  // namespace
}  // namespace vorn
