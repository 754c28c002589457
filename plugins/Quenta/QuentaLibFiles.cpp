// echo and the file functions: streams of the run's table (QuentaStreams.h)
// behind voidptr handles, values moved as their raw bytes.
#include <bit>
#include <cstring>

#include "plugins/Quenta/QuentaExports.h"
#include "plugins/Quenta/QuentaLib.h"

namespace vorn::quenta {

namespace {

// The records fwrite and fread move: the values as the host stores them,
// numbers little-endian, a colour as R, G, B, vectors as their components.
struct SColourRecord {
  uint8_t r, g, b;
};
struct SVector3cRecord {
  int8_t x, y, z;
};
struct SVector3iRecord {
  int32_t x, y, z;
};
struct SVector3fRecord {
  float x, y, z;
};
struct SVector3dRecord {
  double x, y, z;
};
static_assert(std::endian::native == std::endian::little, "raw values are written little-endian");
static_assert(sizeof(SColourRecord) == 3 && sizeof(SVector3cRecord) == 3);
static_assert(sizeof(SVector3iRecord) == 12 && sizeof(SVector3fRecord) == 12 && sizeof(SVector3dRecord) == 24);
static_assert(sizeof(float) == 4 && sizeof(double) == 8);

struct SRawSize {
  int32_t type;
  size_t size;
};
constexpr SRawSize kRawSizes[] = {
    {QEV_TYPE_BOOL, 1},
    {QEV_TYPE_CHAR, 1},
    {QEV_TYPE_BYTE, 1},
    {QEV_TYPE_SBYTE, 1},
    {QEV_TYPE_SHORT, sizeof(int16_t)},
    {QEV_TYPE_USHORT, sizeof(uint16_t)},
    {QEV_TYPE_INT, sizeof(int32_t)},
    {QEV_TYPE_UINT, sizeof(uint32_t)},
    {QEV_TYPE_FLOAT, sizeof(float)},
    {QEV_TYPE_INT64, sizeof(int64_t)},
    {QEV_TYPE_DOUBLE, sizeof(double)},
    {QEV_TYPE_COLOUR, sizeof(SColourRecord)},
    {QEV_TYPE_VECTOR3C, sizeof(SVector3cRecord)},
    {QEV_TYPE_VECTOR3F, sizeof(SVector3fRecord)},
    {QEV_TYPE_VECTOR3I, sizeof(SVector3iRecord)},
    {QEV_TYPE_VECTOR3D, sizeof(SVector3dRecord)},
};
constexpr size_t kLargestRecord = sizeof(SVector3dRecord);

size_t RawSize(int32_t type) {
  for (const SRawSize& row : kRawSizes)
    if (row.type == type) return row.size;
  return 0;
}

// The stream behind item 0 (and its handle); null after the report.
FILE* Stream(const CLibCall& call, void** handleOut = nullptr) {
  void* handle = nullptr;
  if (!call.Get(0, QEV_TYPE_VOIDPTR, &handle)) return call.Fail("cannot get hFile"), nullptr;
  if (!handle) return call.Fail("null file handle"), nullptr;
  FILE* stream = RunContext().streams.Find(handle);
  if (!stream) return call.Fail("invalid file handle"), nullptr;
  if (handleOut) *handleOut = handle;
  return stream;
}

// A member on the stream of item 0: fn(call, stream, handle) once the
// handle is checked.
template <class Fn>
bool StreamMember(const char* name, QevHVar hRval, QevHVar hArgs, Fn&& fn) {
  return Guarded(name, [&] {
    CLibCall call(name, hRval, hArgs);
    void* handle = nullptr;
    FILE* stream = Stream(call, &handle);
    return stream && fn(call, stream, handle);
  });
}

// Opens FileName (item first) by Mode (item first + 1) into the run's
// table; the handle is null when the file did not open, which is no
// failure.
bool OpenStream(const CLibCall& call, int first, void*& handle) {
  std::string name, mode;
  if (!call.GetText(first, name)) return call.Fail("cannot get FileName");
  if (!call.GetText(first + 1, mode)) return call.Fail("cannot get Mode");
  SRunContext& context = RunContext();
  // The table lives as long as the outermost run: a stream needs one.
  if (context.depth == 0) return call.Fail("not called from a script run");
  handle = context.streams.Open(name, mode);
  return true;
}

// A result that does not reach the script closes the stream it named.
bool SetHandle(const CLibCall& call, QevHVar target, void* handle, const char* reason) {
  if (g_ExtAPI.var_SetValueEx(target, QEV_TYPE_VOIDPTR, &handle)) return true;
  if (handle) RunContext().streams.Close(handle);
  return call.Fail(reason);
}

// fwrite and fread: the referenced variable's raw bytes as one element.
bool MoveRaw(const char* name, bool write, QevHVar hRval, QevHVar hArgs) {
  return StreamMember(name, hRval, hArgs, [&](const CLibCall& call, FILE* stream, void*) {
    QevHVar data = nullptr;
    if (!call.Get(1, QEV_TYPE_VARREF, &data) || !data) return call.Fail("cannot get data variable");
    const int32_t type = g_ExtAPI.var_GetTypeID(data);
    if (type == 0 || type == QEV_TYPE_VOID) return call.Fail("illegal data type");
    if (!g_ExtAPI.var_GetDataPtr(data)) return call.Fail("cannot get variable data handle");
    bool whole = false;
    if (type == QEV_TYPE_STRING && write) {
      const char* text = g_ExtAPI.str_GetText(data);
      if (!text) return call.Fail("cannot get variable data handle");
      const size_t size = std::strlen(text);
      whole = size && std::fwrite(text, size, 1, stream) == 1;
    } else if (type == QEV_TYPE_BUFFER) {
      const int32_t size = g_ExtAPI.buffer_MemSize(data);
      void* memory = g_ExtAPI.buffer_GetPtr(data);
      if (size > 0 && memory)
        whole =
            (write ? std::fwrite(memory, size_t(size), 1, stream) : std::fread(memory, size_t(size), 1, stream)) == 1;
    } else if (const size_t size = RawSize(type)) {
      alignas(8) unsigned char bytes[kLargestRecord] = {};
      if (!g_ExtAPI.var_GetValueEx(data, type, bytes)) return call.Fail("cannot get variable data handle");
      if (write) {
        whole = std::fwrite(bytes, size, 1, stream) == 1;
      } else {
        // A short read leaves the bytes it got in the variable.
        whole = std::fread(bytes, size, 1, stream) == 1;
        if (type == QEV_TYPE_BOOL) bytes[0] = bytes[0] != 0;  // a bool holds 0 or 1 only
        if (!g_ExtAPI.var_SetValueEx(data, type, bytes)) return call.Fail("cannot get variable data handle");
      }
    } else {
      return call.Fail("illegal data type (2)");
    }
    const uint8_t result = whole;
    return call.SetRval(QEV_TYPE_BOOL, &result) || call.Fail("cannot set rval");
  });
}

}  // namespace

}  // namespace vorn::quenta

using namespace vorn;
using namespace vorn::quenta;

extern "C" {

bool ExtEcho(QevHVar hRval, QevHVar hArgs) {
  return Guarded("echo", [&] {
    CLibCall call("echo", hRval, hArgs);
    std::string text;
    if (!call.GetText(0, text)) return call.Fail("cannot get text");
    g_ExtAPI.ReportError(text.c_str());
    return true;
  });
}

bool ExtFopen(QevHVar hRval, QevHVar hArgs) {
  return Guarded("fopen", [&] {
    CLibCall call("fopen", hRval, hArgs);
    void* handle = nullptr;
    if (!OpenStream(call, 0, handle)) return false;
    return SetHandle(call, hRval, handle, "cannot set rval");
  });
}

bool ExtFopen_s(QevHVar hRval, QevHVar hArgs) {
  return Guarded("fopen_s", [&] {
    CLibCall call("fopen_s", hRval, hArgs);
    QevHVar target = nullptr;
    if (!call.Get(0, QEV_TYPE_VARREF, &target)) return call.Fail("cannot get FileHandle argument");
    if (!target) return call.Fail("invalid get FileHandle argument");
    void* handle = nullptr;
    if (!OpenStream(call, 1, handle)) return false;
    if (!SetHandle(call, target, handle, "cannot set file handle value")) return false;
    const uint8_t opened = handle != nullptr;
    return call.SetRval(QEV_TYPE_BOOL, &opened) || call.Fail("cannot set rval");
  });
}

bool ExtFclose(QevHVar hRval, QevHVar hArgs) {
  return StreamMember("fclose", hRval, hArgs, [](const CLibCall& call, FILE*, void* handle) {
    const uint8_t closed = RunContext().streams.Close(handle);
    return call.SetRval(QEV_TYPE_BOOL, &closed) || call.Fail("cannot set rval");
  });
}

bool ExtFtell(QevHVar hRval, QevHVar hArgs) {
  return StreamMember("ftell", hRval, hArgs, [](const CLibCall& call, FILE* stream, void*) {
    const int64_t position = ::ftello(stream);
    return call.SetRval(QEV_TYPE_INT64, &position) || call.Fail("cannot set rval");
  });
}

bool ExtFseek(QevHVar hRval, QevHVar hArgs) {
  return StreamMember("fseek", hRval, hArgs, [](const CLibCall& call, FILE* stream, void*) {
    int64_t offset = 0;
    int32_t origin = 0;
    if (!call.Get(1, QEV_TYPE_INT64, &offset)) return call.Fail("cannot get Offset");
    if (!call.Get(2, QEV_TYPE_INT, &origin)) return call.Fail("cannot get Origin");
    static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2 && sizeof(off_t) == 8);
    const uint8_t moved = ::fseeko(stream, off_t(offset), origin) == 0;
    return call.SetRval(QEV_TYPE_BOOL, &moved) || call.Fail("cannot set rval");
  });
}

bool ExtRewind(QevHVar hRval, QevHVar hArgs) {
  return StreamMember("rewind", hRval, hArgs, [](const CLibCall&, FILE* stream, void*) {
    std::rewind(stream);
    return true;
  });
}

bool ExtFwrite(QevHVar hRval, QevHVar hArgs) { return MoveRaw("fwrite", true, hRval, hArgs); }
bool ExtFread(QevHVar hRval, QevHVar hArgs) { return MoveRaw("fread", false, hRval, hArgs); }

bool ExtFgetc(QevHVar hRval, QevHVar hArgs) {
  return StreamMember("fgetc", hRval, hArgs, [](const CLibCall& call, FILE* stream, void*) {
    static_assert(EOF == -1);
    const int32_t value = std::fgetc(stream);
    return call.SetRval(QEV_TYPE_INT, &value) || call.Fail("cannot set rval");
  });
}

bool ExtFputc(QevHVar hRval, QevHVar hArgs) {
  return StreamMember("fputc", hRval, hArgs, [](const CLibCall& call, FILE* stream, void*) {
    int32_t value = 0;
    if (!call.Get(1, QEV_TYPE_INT, &value)) return call.Fail("cannot get char");
    // The stream writes the low byte and reports it: other values are false.
    const uint8_t written = std::fputc(value, stream) == value;
    return call.SetRval(QEV_TYPE_BOOL, &written) || call.Fail("cannot set rval");
  });
}

}  // extern "C"
