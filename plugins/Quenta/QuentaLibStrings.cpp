// The string members, on byte strings (UTF-8 bytes: positions and lengths
// count bytes, case changes touch ASCII letters only), and the two dialogs:
// the program's message box and the host's value editor.
#include <algorithm>
#include <climits>

#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaLib.h"
#include "plugins/api/PluginMsgBox.h"

namespace vorn::quenta {

namespace {

// The members that yield a text: the empty default first, then the texts
// of items 0 .. n-1 (each failing with its own reason) and the numbers
// after them.
template <size_t N, class Fn>
bool TextMember(const char* name, QevHVar hRval, QevHVar hArgs, const char* const (&reasons)[N], Fn&& fn) {
  // The rval gets its empty text before an argument is read, so a failure on an argument or in fn
  // still leaves a defined result behind.
  return Guarded(name, [&] {
    CLibCall call(name, hRval, hArgs);
    if (!call.SetRvalText("")) return call.Fail("cannot set rvalue");
    std::string texts[N];
    // N is the length of the reasons table, so the table a member passes also decides how many
    // items are read as texts. Reading stops at the first one that fails, with the reason at the
    // same index.
    for (size_t i = 0; i < N; ++i)
      if (!call.GetText(int(i), texts[i])) return call.Fail(reasons[i]);
    std::string out;
    // A false from fn ends the call without a second report: fn has already reported through call,
    // as IntArg does.
    if (!fn(call, texts, out)) return false;
    return call.SetRvalText(out) || call.Fail("cannot set rvalue");
  });
}

// An int member: its default first, then its texts as TextMember.
template <size_t N, class Fn>
bool IntMember(const char* name, int32_t fallback, QevHVar hRval, QevHVar hArgs, const char* const (&reasons)[N],
               Fn&& fn) {
  return Guarded(name, [&] {
    CLibCall call(name, hRval, hArgs);
    if (!call.SetRval(QEV_TYPE_INT, &fallback)) return call.Fail("cannot set rvalue");
    std::string texts[N];
    for (size_t i = 0; i < N; ++i)
      if (!call.GetText(int(i), texts[i])) return call.Fail(reasons[i]);
    // Starting from the fallback lets fn return true without setting a value; ExtStrfind answers
    // -1 for "not found" this way.
    int32_t value = fallback;
    if (!fn(call, texts, value)) return false;
    return call.SetRval(QEV_TYPE_INT, &value) || call.Fail("cannot set rvalue");
  });
}

constexpr const char* kArg1[] = {"cannot get arg1"};
constexpr const char* kArgs12[] = {"cannot get arg1", "cannot get arg2"};

// A byte range of the text, its limits clamped (64-bit: no sum overflows).
std::string Slice(const std::string& text, int64_t start, int64_t count) {
  const int64_t length = int64_t(text.size());
  // start must be clamped first: that makes length - start at least 0, and std::clamp needs an
  // upper limit that is not below the lower one. With "hello", start 4 and count 10 the count
  // becomes 1 and the result "o"; start 9 becomes 5, the count 0, and substr(5, 0) is a valid
  // empty range.
  start = std::clamp<int64_t>(start, 0, length);
  count = std::clamp<int64_t>(count, 0, length - start);
  return text.substr(size_t(start), size_t(count));
}

// Shift is the distance between the two ASCII alphabets: 'A' - 'a' is -32, so 'e' (101) becomes
// 'E' (69). The text is taken by value, so the caller's string keeps its case.
template <char From, char To, int Shift>
std::string ChangeCase(std::string text) {
  for (char& c : text)
    if (c >= From && c <= To) c = char(c + Shift);
  return text;
}

// The index counts from 0 while the reasons count from 1: item 2 fails with "cannot get arg3".
bool IntArg(const CLibCall& call, int index, int32_t& value, const char* reason) {
  return call.Get(index, QEV_TYPE_INT, &value) || call.Fail(reason);
}

}  // namespace

}  // namespace vorn::quenta

using namespace vorn;
using namespace vorn::quenta;

extern "C" {

bool ExtStrlen(QevHVar hRval, QevHVar hArgs) {
  static constexpr const char* kText[] = {"cannot get text"};
  return IntMember("strlen", 0, hRval, hArgs, kText, [](const CLibCall&, const std::string* t, int32_t& value) {
    // A size above INT32_MAX is answered as INT32_MAX; a plain cast could turn it negative.
    value = int32_t(std::min<size_t>(t[0].size(), INT32_MAX));
    return true;
  });
}

bool ExtStrcmp(QevHVar hRval, QevHVar hArgs) {
  return IntMember("strcmp", 0, hRval, hArgs, kArgs12, [](const CLibCall&, const std::string* t, int32_t& value) {
    // std::string compares its bytes as unsigned char.
    const int order = t[0].compare(t[1]);
    // compare promises no more than a sign, so the result is reduced to -1, 0 or 1. "Zebra"
    // against "apple" gives -1, as 'Z' is 90 and 'a' is 97; "ab" against "abc" gives -1 too, the
    // shorter text coming first.
    value = order < 0 ? -1 : order > 0 ? 1 : 0;
    return true;
  });
}

bool ExtStrfind(QevHVar hRval, QevHVar hArgs) {
  return IntMember("strfind", -1, hRval, hArgs, kArgs12,
                   [](const CLibCall& call, const std::string* t, int32_t& value) {
                     int32_t start = 0;
                     if (!IntArg(call, 2, start, "cannot get arg3")) return false;
                     // A start outside the text is not a failure: the call succeeds with -1. The
                     // sign is tested before the cast, as a negative start would become a huge
                     // size_t. A start equal to the size is allowed, and an empty search text is
                     // then found there.
                     if (start < 0 || size_t(start) > t[0].size()) return true;
                     const size_t at = t[0].find(t[1], size_t(start));
                     // The position counts from the beginning of the text, not from start: "an" in
                     // "banana" from 2 gives 3. A position above INT32_MAX keeps the -1.
                     if (at != std::string::npos && at <= size_t(INT32_MAX)) value = int32_t(at);
                     return true;
                   });
}

bool ExtStrreplace(QevHVar hRval, QevHVar hArgs) {
  static constexpr const char* kArgs[] = {"cannot get arg1", "cannot get arg2", "cannot get arg3"};
  return TextMember("strreplace", hRval, hArgs, kArgs, [](const CLibCall&, const std::string* t, std::string& out) {
    const std::string &text = t[0], &from = t[1], &to = t[2];
    // An empty search text matches wherever the search begins and adds nothing to pos, so the loop
    // below would never end. The text is returned unchanged instead.
    if (from.empty()) {
      out = text;
      return true;
    }
    size_t pos = 0;
    // pos is the first byte not yet copied. Matches are taken left to right without overlap, and
    // inserted text is not searched again: replacing "aa" by "a" in "aaa" finds the match at 0,
    // moves pos to 2 and ends with "aa".
    for (size_t at; (at = text.find(from, pos)) != std::string::npos; pos = at + from.size()) {
      out.append(text, pos, at - pos);
      out += to;
    }
    // This adds the rest after the last match, or the whole text if there was none. pos is at most
    // text.size(), so append does not throw for its position.
    out.append(text, pos, std::string::npos);
    return true;
  });
}

bool ExtStrupper(QevHVar hRval, QevHVar hArgs) {
  return TextMember("strupper", hRval, hArgs, kArg1, [](const CLibCall&, const std::string* t, std::string& out) {
    out = ChangeCase<'a', 'z', 'A' - 'a'>(t[0]);
    return true;
  });
}

bool ExtStrlower(QevHVar hRval, QevHVar hArgs) {
  return TextMember("strlower", hRval, hArgs, kArg1, [](const CLibCall&, const std::string* t, std::string& out) {
    out = ChangeCase<'A', 'Z', 'a' - 'A'>(t[0]);
    return true;
  });
}

bool ExtStrsub(QevHVar hRval, QevHVar hArgs) {
  return TextMember("strsub", hRval, hArgs, kArg1, [](const CLibCall& call, const std::string* t, std::string& out) {
    int32_t start = 0, count = 0;
    // Slice raises a negative start to 0 without shortening the count: start -2 and count 3 on
    // "hello" give "hel". Start 2 and count 0 give "llo".
    if (!IntArg(call, 1, start, "cannot get arg2") || !IntArg(call, 2, count, "cannot get arg3")) return false;
    // Below 1: up to the end.
    out = Slice(t[0], start, count < 1 ? int64_t(t[0].size()) : count);
    return true;
  });
}

bool ExtStrleft(QevHVar hRval, QevHVar hArgs) {
  return TextMember("strleft", hRval, hArgs, kArg1, [](const CLibCall& call, const std::string* t, std::string& out) {
    int32_t count = 0;
    if (!IntArg(call, 1, count, "cannot get arg2")) return false;
    // Slice turns a negative count into 0 and so gives an empty text; here a count below 1 does
    // not mean the rest of the text, as it does in ExtStrsub.
    out = Slice(t[0], 0, count);
    return true;
  });
}

bool ExtStrright(QevHVar hRval, QevHVar hArgs) {
  return TextMember("strright", hRval, hArgs, kArg1, [](const CLibCall& call, const std::string* t, std::string& out) {
    int32_t count = 0;
    if (!IntArg(call, 1, count, "cannot get arg2")) return false;
    const int64_t length = int64_t(t[0].size());
    // On "hello" a count of 3 starts at 2 and gives "llo"; 9 starts at 0 and Slice cuts the count
    // to 5; -1 starts at 5 and Slice raises the count to 0, which gives an empty text.
    out = Slice(t[0], length - std::clamp<int64_t>(count, 0, length), count);
    return true;
  });
}

bool ExtStrcat(QevHVar hRval, QevHVar hArgs) {
  static constexpr const char* kStrs[] = {"cannot get str1", "cannot get str2"};
  return TextMember("strcat", hRval, hArgs, kStrs, [](const CLibCall&, const std::string* t, std::string& out) {
    out = t[0] + t[1];
    return true;
  });
}

bool ExtEditUI(QevHVar hRval, QevHVar hArgs) {
  return Guarded("EditUI", [&] {
    CLibCall call("EditUI", hRval, hArgs);
    const uint8_t no = 0;
    if (!call.SetRval(QEV_TYPE_BOOL, &no)) return call.Fail("cannot set rvalue");
    QevHVar var = nullptr;
    // Item 0 carries a handle, so var is the variable to edit and not the argument itself. The
    // handle can be null although the read succeeded, hence the separate check after the prompt.
    if (!call.Get(0, QEV_TYPE_HVAR, &var)) return call.Fail("cannot get var");
    std::string prompt;
    if (!call.GetText(1, prompt)) return call.Fail("cannot get edit prompt");
    if (!var) return call.Fail("invalid var handle");
    // A type id of 0 counts as no usable variable and is refused before the editor opens.
    if (!g_ExtAPI.var_GetTypeID(var)) return call.Fail("invalid var type");
    // Headless, the editor counts as cancelled: false.
    const uint8_t confirmed = g_ExtAPI.var_EditUI(var, prompt.c_str());
    return call.SetRval(QEV_TYPE_BOOL, &confirmed) || call.Fail("cannot set rvalue");
  });
}

bool ExtMessageBox(QevHVar hRval, QevHVar hArgs) {
  return Guarded("MessageBox", [&] {
    CLibCall call("MessageBox", hRval, hArgs);
    const uint32_t cancel = 2;
    // Set before the arguments are read, so a call that fails on them leaves the cancel answer and
    // not one that reads as consent.
    if (!call.SetRval(QEV_TYPE_UINT, &cancel)) return call.Fail("cannot set rvalue");
    std::string message;
    if (!call.GetText(0, message)) return call.Fail("cannot get message");
    uint32_t style = 0;
    if (!call.Get(1, QEV_TYPE_UINT, &style)) return call.Fail("cannot get nType");
    // The style word goes to the program's box unchanged; from the
    // calculation thread the box is carried to the GUI thread there.
    const uint32_t answer = uint32_t(ShowPluginMessageBox(message.c_str(), "Quenta", style));
    return call.SetRval(QEV_TYPE_UINT, &answer) || call.Fail("cannot set rvalue");
  });
}

}  // extern "C"
