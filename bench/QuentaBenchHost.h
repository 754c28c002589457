#pragma once
// A headless application for the Quenta benchmarks: its settings tree holds
// the registry and the plug-in's temporaries; the client library is bound
// to the host API in-process and Quenta's table registered, as the plug-in
// loader will do.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/VornApp.h"
#include "extensions/ExtDLL.h"
#include "extensions/registry/Registry.h"
#include "extensions/hostapi/HostApi.h"
#include "plugins/Quenta/QuentaExports.h"
#include "plugins/api/ExtAPI.h"

namespace vorn::bench {

inline bool BenchGetPath(CVar* rval, CVar*) { return rval->Set(std::string()); }

class CQuentaBenchHost {
 public:
  CQuentaBenchHost() {
    const std::string root = (std::filesystem::temp_directory_path() / "vorn-bench-quenta").string();
    std::filesystem::remove_all(root);
    m_app = std::make_unique<CVornApp>(SVornAppFolders{root, root + "/user", root + "/logs", root + "/temp"});
    m_app->InitInstance();
    RegisterExtDllVarType();
    m_id.Create(VarID_ExtDLL, "Quenta");
    static_cast<CExtDLL*>(m_id.GetDataPtr())->SetPluginName("Quenta");
    g_ExtAPI.InitAPI([](QevHVar hID, const char* name) { return hID ? HostApiFind(name) : nullptr; }, &m_id);
    for (const quenta::SQuentaFunc& row : quenta::QuentaFunctions()) {
      std::vector<QevArg> args;
      for (const quenta::SQuentaArg& arg : row.args) args.emplace_back(arg.type, arg.name);
      const std::string name = row.fullName ? row.fullName : std::string("Quenta.") + row.exportName;
      RegisterQevFunc(reinterpret_cast<QevFuncProc>(row.proc), name.c_str(), row.returnType, args);
    }
    RegisterQevFunc(&BenchGetPath, "application.GetPath", VarID_string,
                    std::vector<QevArg>{{VarID_string, "PathName"}});
  }
  ~CQuentaBenchHost() {
    m_app->ExitInstance();
    m_app.reset();
  }

 private:
  std::unique_ptr<CVornApp> m_app;
  CVar m_id;
};

inline CQuentaBenchHost& BenchHost() {
  static CQuentaBenchHost host;
  return host;
}

}  // namespace vorn::bench
