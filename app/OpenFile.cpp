/*
 * Turns a file's extension and its caller into one action and runs it through IOpenFileTarget.
 * OnOpenDocumentFile first settles what happens to the open project, then either stores the path
 * for later or dispatches it as the recent list's; ProcessDeferredCmdLine picks the stored path up
 * and dispatches it as the command line's. CAppOpenFileTarget looks up the project, the
 * application or a registry function at the time of the call and keeps no pointers between calls.
 * The import wizard is the one piece of changeable state held here, under its own lock.
 */
#include "app/OpenFile.h"

#include <strings.h>

#include <mutex>

#include "app/PatchConsent.h"
#include "app/VornApp.h"
#include "calc/steps/GenSteps.h"
#include "core/FileUtils.h"
#include "core/Report.h"
#include "core/StrFormat.h"
#include "core/Var.h"
#include "core/VarList.h"
#include "core/hostui/HostUi.h"
#include "extensions/ExtManager.h"
#include "extensions/registry/Registry.h"
#include "maps/FileConfig.h"
#include "maps/MapList.h"
#include "maps/MapTypes.h"
#include "maps/MapWrap.h"
#include "project/MapGroup.h"

namespace vorn {

namespace {

// Bit flags, so that one row can serve either caller or both: kFromBoth is 1 | 2 = 3, and a row
// applies when its mask shares a bit with the caller's.
enum ECallers : unsigned { kFromCommandLine = 1, kFromRecentList = 2, kFromBoth = 3 };

// The rows by extension, tested in order; the format rows and the refusal
// follow them in ChooseOpenAction.
struct SExtRow {
  // Up to two endings share a row; the second may be null, which SameText takes as no match.
  const char* exts[2];
  unsigned callers;
  EOpenAction action;
  // These three are set only in kCallPlugin rows. They point at string literals, so SOpenChoice
  // can carry the pointers on without copying the texts.
  const char* function;
  const char* then;
  const char* missing;
};
// The recent list passes over the kFromCommandLine rows: a "py" path chosen there goes on to the
// heightfield lookup and, if no such format claims it, ends as kNotProject.
constexpr SExtRow kExtRows[] = {
    // Recognised before all others, so that such a file never reaches a
    // format of the same ending.
    {{"def.xml", "run"}, kFromBoth, EOpenAction::kNotOpened, nullptr, nullptr, nullptr},
    {{"proj", "mgf"}, kFromBoth, EOpenAction::kOpenProject, nullptr, nullptr, nullptr},
    {{"patch.txt", nullptr}, kFromCommandLine, EOpenAction::kApplyPatch, nullptr, nullptr, nullptr},
    {{"mmf", nullptr}, kFromBoth, EOpenAction::kLoadMosaic, nullptr, nullptr, nullptr},
    {{"dll", "qev"}, kFromCommandLine, EOpenAction::kInstallPlugin, nullptr, nullptr, nullptr},
    {{"py", nullptr}, kFromCommandLine, EOpenAction::kCallPlugin, "Olvanne.LoadScript", nullptr,
     "Olvanne plugin not found"},
    {{"qta", "qta.txt"}, kFromCommandLine, EOpenAction::kCallPlugin, "Quenta.LoadScript", nullptr,
     "Quenta plugin not found"},
    {{"brisa", nullptr}, kFromCommandLine, EOpenAction::kCallPlugin, "Brisalt.LoadGraphFile", "Brisalt.ShowWnd",
     "Brisalt plugin not found"},
};

// The null test has to come first, since strcasecmp must not be given a null pointer and the rows
// with a single ending hold one.
bool SameText(const char* a, const std::string& b) { return a && strcasecmp(a, b.c_str()) == 0; }

// Guards g_importWizard only while it is replaced or copied; the wizard itself runs outside the
// lock.
std::mutex g_wizardLock;
ImportHFWizardFn g_importWizard;

}  // namespace

// Decides in a fixed order, the first match winning: the rows by extension, the heightfield
// formats, then the caller's fallback. From the command line the extension "QTA.TXT" matches the
// "qta.txt" row and gives kCallPlugin with Quenta.LoadScript, so the format lookups are not asked.
// Nothing is opened or changed here; running the choice is left to DispatchOpenFile.
SOpenChoice ChooseOpenAction(const std::string& path, EOpenCaller caller, IOpenFileTarget& lookups) {
  SOpenChoice choice;
  choice.ext = GetExt(path);
  // Without a project the action stays kNone and no format is looked up; only the extension is
  // filled in.
  if (!lookups.HasProject()) return choice;
  const unsigned from = caller == EOpenCaller::kCommandLine ? kFromCommandLine : kFromRecentList;
  for (const SExtRow& row : kExtRows) {
    // A row meant for the other caller is passed over, not refused, so the format lookups below
    // can still claim its extension.
    if (!(row.callers & from) || !(SameText(row.exts[0], choice.ext) || SameText(row.exts[1], choice.ext))) continue;
    choice.action = row.action;
    choice.function = row.function;
    choice.then = row.then;
    choice.missing = row.missing;
    return choice;
  }
  // Heightfields are asked before textures, so an extension registered for both is imported as a
  // heightfield.
  switch (lookups.GetHeightfieldFormat(choice.ext)) {
    case EHFFormat::kNative:
      choice.action = EOpenAction::kImportHF;
      return choice;
    case EHFFormat::kOther:
      choice.action = EOpenAction::kImportHFWizard;
      return choice;
    case EHFFormat::kNone:
      break;
  }
  // The recent list ends here without the texture lookup: a texture file chosen there gets the
  // same refusal as an unknown one.
  if (caller == EOpenCaller::kRecentList) {
    choice.action = EOpenAction::kNotProject;
    return choice;
  }
  choice.action = lookups.IsTextureFormat(choice.ext) ? EOpenAction::kLoadTexture : EOpenAction::kUnsupported;
  return choice;
}

// The lookups and the action use the same target. Most branches pass on the target's own result; a
// plug-in call counts as done once its function was found registered, and the refusals return
// false after their message.
bool DispatchOpenFile(const std::string& path, EOpenCaller caller, IOpenFileTarget& target) {
  const SOpenChoice choice = ChooseOpenAction(path, caller, target);
  switch (choice.action) {
    case EOpenAction::kNone:
      return false;
    case EOpenAction::kNotOpened:
      WriteLogStrF("CVornApp::ProcessDeferredCmdLine report:\r\n - '%s' files are not opened from the command line",
                   choice.ext.c_str());
      return false;
    case EOpenAction::kOpenProject:
      return target.OpenGroup(path);
    case EOpenAction::kApplyPatch:
      return target.ApplyPatch(path);
    case EOpenAction::kLoadMosaic:
      // The && chain keeps the order: the old project is freed, a new one initialised, and only
      // then is the mosaic loaded. A step that fails stops the later ones.
      return target.FreeGroup() && target.InitGroup() && target.LoadMosaic(path);
    case EOpenAction::kInstallPlugin:
      return target.InstallPlugin(path);
    case EOpenAction::kCallPlugin: {
      // Tested before the call so that a missing plug-in gives the row's own notice instead of
      // failing silently.
      if (!target.IsRegistered(choice.function)) {
        ShowNotification(choice.missing, MB_ICONINFORMATION);
        return false;
      }
      // The functions' results are not used.
      target.CallFunction(choice.function, &path);
      // The second function gets no arguments and is optional. For "brisa", Brisalt.LoadGraphFile
      // receives the path, then Brisalt.ShowWnd is called if it is registered; if not, the result
      // is still true.
      if (choice.then && target.IsRegistered(choice.then)) target.CallFunction(choice.then, nullptr);
      return true;
    }
    case EOpenAction::kImportHF:
      return target.ImportHF(path);
    case EOpenAction::kImportHFWizard:
      return target.RunImportWizard(path);
    case EOpenAction::kLoadTexture:
      return target.LoadTexture(path);
    case EOpenAction::kNotProject:
      ShowNotification(StrFormat("The file '%s' is not a valid project file", path.c_str()), MB_ICONEXCLAMATION);
      return false;
    case EOpenAction::kUnsupported:
      WriteLogStrF("CVornApp::ProcessDeferredCmdLine error:\r\n - unrecognised file type '%s' for file '%s'",
                   choice.ext.c_str(), path.c_str());
      ShowNotification(StrFormat("Vorn cannot load the file '%s' from the command line or via drag-and-drop.\r\n\r\n"
                                 "The file format '%s' is not supported for this action.",
                                 StripDir(path).c_str(), choice.ext.c_str()),
                       MB_ICONERROR);
      return false;
  }
  // No listed action gets here, as each case returns; this gives a value outside the enumeration a
  // defined result.
  return false;
}

// The order matters: question, save, free, and only then store or dispatch. The returns inside the
// save question all come before FreeGroup, so a cancelled or failed save leaves the project open
// and the new path is dropped.
void OnOpenDocumentFile(const std::string& path, IOpenFileTarget& target) {
  if (!target.HasProject()) return;
  if (target.IsProjectInit()) {
    // An unmodified project is freed without a question.
    if (target.IsProjectModified()) {
      switch (QuerySaveChanges()) {
        case IDCANCEL:
          return;
        case IDYES: {
          // A save that fails or is cancelled keeps the project: freeing it
          // now would lose the changes the user asked to keep.
          bool saved;
          // A project with a path is saved there; an untitled one needs a path from the dialog
          // first, and cancelling that dialog cancels the opening too.
          if (target.HasProjectPath()) {
            saved = target.SaveAll();
          } else {
            std::string chosen;
            if (!target.ChooseSavePath(chosen)) return;
            saved = target.SaveGroupAs(chosen);
          }
          if (!saved) return;
          break;
        }
        // An answer that is neither Cancel nor Yes goes on to the freeing below, which gives up
        // the changes.
        default:
          break;
      }
    }
    target.FreeGroup();
  }
  // Before start-up is done the path is only stored, and ProcessDeferredCmdLine later applies the
  // command line's wider set of actions to it. Past that point the recent list's narrower set
  // applies, so a "py" file is run in the first case but not in the second.
  if (!target.IsAppInitialised()) {
    target.StoreDeferredFile(path);
    return;
  }
  DispatchOpenFile(path, EOpenCaller::kRecentList, target);
}

// AddDll takes the path of the file, while the other manager calls take the name PluginNameOfFile
// derives from it. True is returned only when the plug-in was added and loaded in this run.
bool InstallPluginFile(const std::string& path) {
  CVornApp* app = GetVornApp();
  if (!app) return false;
  CExtManager& manager = app->GetExtManager();
  const std::string name = PluginNameOfFile(path);
  // Tested before the question: a plug-in whose name is already known is neither asked about nor
  // replaced.
  if (manager.DllExists(name.c_str())) {
    ShowNotification(StrFormat("The plugin '%s' is already installed.", StripDir(path).c_str()), MB_ICONINFORMATION);
    return false;
  }
  // Installing runs the plug-in's code in the program: only on the user's
  // own Yes, never on a default answer.
  if (QueryUser(StrFormat("Would you like to install the plugin '%s'?", path.c_str()),
                MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, IDNO) != IDYES)
    return false;
  // A failed add ends here, without the removal and the restart that follow a failed load.
  if (!manager.AddDll(path.c_str())) return false;
  if (manager.LoadDLL(name.c_str())) {
    ShowNotification("Plugin loaded OK.", MB_ICONINFORMATION);
    return true;
  }
  ShowNotification("Plugin installation failed. Vorn will now restart.", MB_ICONERROR);
  // Removing the plug-in and saving the extension settings must come before the restart; otherwise
  // the restarted program could find the failed plug-in in its settings again.
  manager.RemoveDll(name.c_str());
  app->SaveExtensionsIni(false);
  app->ForceRestart({});
  return false;
}

bool LoadTextureFile(const std::string& path) {
  CMapGroup* group = GetMapGroup();
  if (!group) return false;
  if (!group->IsProjectInit()) group->InitGroup();
  CMapWrap* tx = nullptr;
  // A project without a "TX" map ends the load before the file is read.
  if (!GetMap("TX", &tx) || !tx) return false;
  // The format of the project's texture map: the scratch layer has no name
  // to find it by.
  CVar* format = GetFormatByExt("TX", MAPTYPE_RGB, GetExt(path).c_str());
  CMapWrap loaded;
  // The order within the || matters: AdoptPixels runs only after a successful read. A failure of
  // either step gives the same report and leaves the ready flag as it was.
  if (!group->LoadMapFile2(&loaded, path.c_str(), MAPTYPE_RGB, format, false, true) || !tx->AdoptPixels(loaded)) {
    ReportError("CVornApp::ProcessDeferredCmdLine error:\r\n - load failed for texture map");
    return false;
  }
  // Set only after the pixels were adopted, and before the view is asked to show the map.
  tx->SetMapFlag(MAPFLAG_IsReady, true);
  CHostUiCall ui;
  // Showing the map is optional: without a view the load still counts as successful.
  if (ui.View().HasView()) ui.View().ShowMap("TX", true, false);
  return true;
}

// An empty function removes the wizard. A wizard already running works on its own copy, so it is
// neither stopped nor waited for.
void SetImportHFWizard(ImportHFWizardFn run) {
  std::lock_guard lock(g_wizardLock);
  g_importWizard = std::move(run);
}

// ---- The application's answers ----

bool CAppOpenFileTarget::HasProject() { return GetMapGroup() != nullptr; }

// A missing application counts as not initialised, so OnOpenDocumentFile stores the path instead
// of dispatching it.
bool CAppOpenFileTarget::IsAppInitialised() {
  CVornApp* app = GetVornApp();
  return app && app->IsInitialised();
}

// Reduces the registered descriptor to three answers. With kNone, for an unknown extension or an
// unreadable descriptor, ChooseOpenAction goes on to the caller's fallback.
EHFFormat CAppOpenFileTarget::GetHeightfieldFormat(const std::string& ext) {
  CVar* var = GetFormatByExt("HF", MAPTYPE_HF, ext.c_str());
  if (!var) return EHFFormat::kNone;
  // A descriptor that cannot be read does nothing.
  const CFileConfig* format = var->As<CFileConfig>();
  if (!format) return EHFFormat::kNone;
  return format->HasFlag(FFF_NATIVE) ? EHFFormat::kNative : EHFFormat::kOther;
}

// Being registered is enough here; unlike the heightfield lookup, the descriptor itself is not
// read.
bool CAppOpenFileTarget::IsTextureFormat(const std::string& ext) {
  return GetFormatByExt("TX", MAPTYPE_RGB, ext.c_str()) != nullptr;
}

// True needs both the name in the registry and a function that can be fetched, since CallFunction
// fetches it the same way. The existence test comes first, so an unknown name never reaches
// GetQevFunc.
bool CAppOpenFileTarget::IsRegistered(const char* function) {
  CQevFunc* func = nullptr;
  return CQevRegistry::QevFuncExists(function) && CQevRegistry::GetQevFunc(function, &func) && func;
}

bool CAppOpenFileTarget::IsProjectInit() {
  CMapGroup* group = GetMapGroup();
  return group && group->IsProjectInit();
}

// Without a project the answer is false, so no save question is asked for it.
bool CAppOpenFileTarget::IsProjectModified() {
  CMapGroup* group = GetMapGroup();
  return group && group->IsModified();
}

bool CAppOpenFileTarget::HasProjectPath() {
  CMapGroup* group = GetMapGroup();
  return group && group->HasProjectPath();
}

bool CAppOpenFileTarget::SaveAll() {
  CMapGroup* group = GetMapGroup();
  return group && group->SaveAll(false);
}

// The chosen path is meant to be read only when this returns true, as OnOpenDocumentFile does.
bool CAppOpenFileTarget::ChooseSavePath(std::string& path) {
  return CHostUiCall().Dialogs().ChooseFile(false, kOpenSaveTitle, "", kOpenSaveFilter, "proj", path);
}

bool CAppOpenFileTarget::SaveGroupAs(const std::string& path) {
  CMapGroup* group = GetMapGroup();
  return group && group->SaveGroupAs(path.c_str());
}

bool CAppOpenFileTarget::FreeGroup() {
  CMapGroup* group = GetMapGroup();
  return group && group->FreeGroup(true);
}

bool CAppOpenFileTarget::InitGroup() {
  CMapGroup* group = GetMapGroup();
  return group && group->InitGroup();
}

// Writes the very item ProcessDeferredCmdLine reads; the two must keep using the same key.
void CAppOpenFileTarget::StoreDeferredFile(const std::string& path) {
  if (CSettingsTree* tree = GetSettingsTree()) tree->SetAppValueT<std::string>(kCmdLineFileItem, path);
}

bool CAppOpenFileTarget::OpenGroup(const std::string& path) {
  CMapGroup* group = GetMapGroup();
  return group && group->OpenGroup(path.c_str());
}

bool CAppOpenFileTarget::LoadMosaic(const std::string& path) {
  CMapGroup* group = GetMapGroup();
  return group && group->LoadMosaic(path.c_str());
}

bool CAppOpenFileTarget::ApplyPatch(const std::string& path) { return ApplyPatchFileWithConsent(path); }

bool CAppOpenFileTarget::InstallPlugin(const std::string& path) { return InstallPluginFile(path); }

// Passes the path as the single item "FileName" of an argument list, or no list at all when
// fileName is null. The function is fetched again here, so the method does not depend on an
// earlier IsRegistered.
bool CAppOpenFileTarget::CallFunction(const char* function, const std::string* fileName) {
  CQevFunc* func = nullptr;
  if (!CQevRegistry::GetQevFunc(function, &func) || !func) return false;
  if (!fileName) return func->CallFunction(nullptr, nullptr);
  // The list "args" lives for the call only.
  CVar args;
  CVarList* list = nullptr;
  // CreateAndGetData makes the list inside args and hands back a pointer to it. The pointer is
  // good only while args exists, and nothing is freed by hand.
  if (!args.CreateAndGetData(VarID_varlist, "args", reinterpret_cast<void**>(&list)) || !list ||
      !list->SetValueA("FileName", *fileName))
    return false;
  return func->CallFunction(&args, nullptr);
}

bool CAppOpenFileTarget::ImportHF(const std::string& path) {
  CMapGroup* group = GetMapGroup();
  return group && HF_ImportFromFile(*group, path.c_str());
}

// The function is copied under the lock and called after it is released. Holding the lock during
// the call would block SetImportHFWizard for as long as the wizard runs, and a wizard calling it
// itself would deadlock, as std::mutex is not recursive.
bool CAppOpenFileTarget::RunImportWizard(const std::string& path) {
  ImportHFWizardFn run;
  {
    std::lock_guard lock(g_wizardLock);
    run = g_importWizard;
  }
  // The test of run comes first, since calling an empty std::function throws.
  return run && run(path);
}

bool CAppOpenFileTarget::LoadTexture(const std::string& path) { return LoadTextureFile(path); }

// ---- The second start-up stage ----

void CVornApp::ProcessDeferredCmdLine() {
  // A missing item reads as an empty string, so a start without a file ends at the next line.
  const std::string path = m_settings.GetAppValueOr<std::string>(kCmdLineFileItem, {});
  if (path.empty()) return;
  WriteLogStr(StrFormat("Processing command line: [%s]", path.c_str()));
  CAppOpenFileTarget target;
  // The command line's rows apply even to a path that OnOpenDocumentFile stored. The result is not
  // needed, as DispatchOpenFile gives its own messages.
  DispatchOpenFile(path, EOpenCaller::kCommandLine, target);
}

}  // namespace vorn
