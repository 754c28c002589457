#pragma once
// CMapGroup: the project. One per application, the value of the settings
// tree item "Map group" (type 50), installed by the application and fetched
// through GetMapGroup. It is the calculations' context (ICalcContext,
// core/progress/CalcContext.h). It holds the
// project settings, the group state list (project path, argument stacks,
// calculation stages, progress grid map), the climates the project uses, the
// heightfield scale and design-map tile size, the wrap flag, and the state
// of the one calculation thread. The map layers live in the settings tree
// under "Fennmark.mem.shared.project.maps" (maps/MapList.h).
//
// Threads and locks:
// - Job code, abort flag, progress counters, throttle delay and period and
//   the tile-order flag are atomics shared by the worker and the UI. Start,
//   abort and completion change the job code and the abort flag together
//   under m_jobLock (a leaf: nothing else is taken while it is held), so no
//   interleaving leaves a job running while the project reads idle.
// - m_groupLock (re-entrant) guards the group state list, the calculation
//   title and the settings list while the accessors here use them. Nothing
//   calls out of the project (window, callbacks, reports aside) while
//   holding it.
// - m_threadLock guards the worker's thread object and its bookkeeping.
// - Lock order: progress-window lock, then m_threadLock, then m_groupLock,
//   then the settings tree's lock (core/settings/SettingsTree.h).
// Settings read and written by a step on the calculation thread are kept
// apart from the UI by the busy test, as everywhere in the program.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Var.h"
#include "core/VarList.h"
#include "core/progress/CalcContext.h"
#include "project/calcthread/ProgressModel.h"
#include "project/calcthread/Throttle.h"

namespace vorn {

class CClimate;
class CMapWrap;

class CMapGroup : public ICalcProgressSource, public IThrottleTarget, public ICalcContext {
 public:
  CMapGroup();
  ~CMapGroup() override;
  CMapGroup(const CMapGroup&) = delete;
  CMapGroup& operator=(const CMapGroup&) = delete;

  // ---- Project object ----
  // Creates the twelve project maps (uninitialised, with their nominal types).
  bool InitMapList();
  bool InitGroup();
  // Frees the maps' pixels and the project's state; with abortIfBusy a
  // running job is aborted and waited for first.
  bool FreeGroup(bool abortIfBusy);
  bool IsProjectInit() const { return m_initialised.load(); }

  int32_t GetCurTileSizeDM() const { return m_tileSizeDM.load(); }
  bool SetCurTileSizeDM(int32_t size);
  float GetCurHorizScaleHF() const { return m_horizScaleHF.load(); }
  bool SetCurHorizScaleHF(float scale);
  bool GetViewResetPending() const { return m_viewResetPending.load(); }
  void SetViewResetPending(bool on) { m_viewResetPending.store(on); }
  bool GetWrapFlag() const { return m_wrapFlag.load(); }
  void SetWrapFlag(bool on) { m_wrapFlag.store(on); }

  // ---- Project settings (dotted names, any type) ----
  bool SetGroupSetting(const char* name, VarTypeID type, const void* value);
  bool GetGroupSetting(const char* name, VarTypeID type, void* out) const;
  // Null deletes every setting.
  void DelGroupSetting(const char* name);
  bool GroupSettingExists(const char* name) const;
  VarTypeID GetSettingType(const char* name) const;
  template <class T>
  bool SetSetting(const char* name, const T& value) {
    return SetGroupSetting(name, VarTypeOf<T>::value, &value);
  }
  template <class T>
  bool GetSetting(const char* name, T& out) const {
    return GetGroupSetting(name, VarTypeOf<T>::value, &out);
  }
  // The settings list itself ("Settings"): for the project files and for
  // steps that read a branch live. Use it only while the project is yours
  // (a running step, or the UI while idle).
  CVar* GetSettingsVar() { return &m_settingsVar; }
  CVarList* GetSettingsList() { return m_settings; }
  // The group state list (not saved): argument stacks, "Temp", "Calc
  // stages", "ProgressGridMap", "ProjectPath".
  CVarList* GetGroupVarList() { return &m_groupList; }
  std::recursive_mutex& GetGroupLock() const { return m_groupLock; }

  // ---- Climates (references to the application's climates, type 340) ----
  CVarList* GetClimateList() { return &m_climates; }
  int GetClimateCount() const;
  void ClearClimates();
  // Defined with the climate list (project/ClimateProject.cpp). GetClimate
  // is false for a null receiver, a bad index or an item not of type 340;
  // GetClimateIndex is case-sensitive (-1 for a null or empty name or no
  // match); AddClimate by name takes the first application climate whose
  // name matches ignoring case.
  bool GetClimate(int index, CClimate** ppClimate) const;
  int GetClimateIndex(const char* name) const;
  bool GetClimateByName(const char* name, CClimate** ppClimate) const;
  bool AddClimate(int appIndex);
  bool AddClimate(const char* name);

  // ---- Consistency passes and change test ----
  void FixMapScales();
  void FixWrapFlags();
  void FixGeorefExtents();
  bool IsModified();

  // ---- Project path, document and recent files ----
  std::string GetProjectPath() const override;
  bool HasProjectPath() const { return !GetProjectPath().empty(); }
  std::string GetProjectPathNoExt() const;
  // Null: untitled.
  bool SetProjectPath(const char* path);
  bool UpdateDocName();
  bool AddProjectToMRU();
  void SetUntitled();

  // ---- Calculation thread ----
  // Starts a job; false (after the notice) when the project is busy or the
  // previous worker has not ended yet.
  bool RunThreadCalc(int32_t calcId);
  bool IsBusy() const override { return m_calcId.load() != 0; }
  int32_t GetCalcID() const { return m_calcId.load(); }
  // Runs the step of a job code on the calling thread.
  bool RunCalc(int32_t calcId);
  // How the last job that ended went: its code and whether its step
  // succeeded (a job not run, thrown or failed: false). Stored before the
  // job's code clears, so whoever sees the project idle again can read how
  // its job ended; serial counts the jobs that ended (0: none yet).
  struct SJobOutcome {
    int32_t calcId = 0;
    bool ok = false;
    uint64_t serial = 0;
  };
  SJobOutcome GetLastJobOutcome() const;
  void NotifyCalcFinished();
  void AbortCalc() override;
  // A worker thread exists (it may outlive an abort until its next report).
  bool IsWorkerAlive() const { return m_workerAlive.load(); }
  // Waits for the worker to end, running the wait pump meanwhile; timeoutMs
  // < 0 waits as long as it takes. True when no worker is alive. Called on
  // the worker itself it returns false at once.
  bool WaitForWorker(int timeoutMs = -1);
  // Queues a script text on the settings-tree stack "CalcScripts" and starts
  // job 2002, which runs it through the script plug-in's "Quenta.RunScript".
  bool RunCalcScript(const char* script);
  bool RunCalcScriptThreadProc();
  // Job 8: one batch definition; running one is not supported, so it logs
  // and fails. Job 801: the settings-tree queue "BatchList", batch by batch
  // from its first item (taken off whatever the result); a failed batch
  // deletes the whole queue and fails the job. An abort stops before the
  // next batch and leaves the batches not run in the queue.
  bool RunBatch();
  bool RunBatchQueue();
  // Map operations on the calculation thread: the starter pushes the
  // arguments onto a stack of the group state list ("Resample", "Crop") and
  // starts the job (1001, 1002); the step takes the last entry.
  bool ResampleThreaded(CMapWrap* src, CMapWrap* dest, int32_t nxNew, int32_t nyNew, float horizScale,
                        bool fixAllScales);
  bool CropThreaded(CMapWrap* src, CMapWrap* dest, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
  bool ResampleThreadProc();
  bool CropThreadProc();
  // Job 2001: an operation-script block on the calculation thread. The
  // starter checks the pair (block, 41), refuses while a job runs or its
  // worker lives, appends an entry named one above the highest number among
  // the entries of the settings-tree stack "ThreadOps", holding the pair,
  // and starts the job (an entry whose job cannot start is taken back). The
  // step (registered by the extensions layer) takes the last entry, runs
  // its block with run, and deletes the entry by its name on every way out.
  // A job dropped without running (no view) takes its entry back
  // (DropThreadOp). The project does not know the script engine: the
  // block stays an opaque pointer here.
  bool BeginThreadOp(const TypePtr* pBlock);
  using ThreadOpRunner = std::function<bool(void* block)>;
  bool OpThreadProc(const ThreadOpRunner& run);
  void DropThreadOp();
  // The heightfield operations on the project's "HF" (jobs 202, 205, 206,
  // 207; stacks "HF.Clamp", "HF.Clip", "HF.GradFilter", "HF.CurvFilter").
  // False without a message when the project has no "HF". The steps are the
  // calculation layer's (calc/heightfield/HFJobs.h).
  bool HF_ClampMapThreaded(float minAlt, float maxAlt);
  bool HF_ClipMapThreaded(float clipAlt, float setAlt, int32_t clipMode);
  bool HF_GradFilterThreaded(float threshold, int32_t nLevels);
  bool HF_CurvFilterThreaded(float threshold, int32_t nLevels);
  // Job 208: inflates the project's "DM" into its "HF" by nLevels doublings
  // (stack "HF.Inflate"); false without a message when either is missing.
  bool HF_InflateThreaded(int32_t nLevels);

  // ---- Progress, stages, abort ----
  // False while the abort flag is set (the counters stay as they are).
  bool SetCalcProgress(int64_t count, int64_t maximum) override;
  bool StartCalcProgress(const std::string& title, bool showProgBar, bool estimateTime) override;
  bool StartCalcProgressGrid(const std::string& title, int paletteMode, bool showProgBar, bool estimateTime);
  void SetCalcTitle(const std::string& title) override;
  std::string GetCalcTitle() const;
  bool ResetCalcProgress() override;
  void HideCalcProgress();
  bool AddCalcStage(const char* name) override;
  bool AdvanceCalcStage() override;
  void ClearCalcStages();
  bool ProgMapInit(int nx, int ny, int mapType, bool wrapFlag, CVar** ppVar);
  bool ProgMapInit2(int nx, int ny, int mapType, bool wrapFlag, CMapWrap** ppMap);
  void ProgMapFree();
  // For the window's drawing: takes the grid map's busy flag (false when the
  // map is missing, uninitialised or busy); release it when done.
  bool TakeProgressGridMap(CMapWrap** ppMap);
  static void ReleaseProgressGridMap(CMapWrap* map);

  // The progress window: the headless model until the GUI installs its
  // window (null puts the model back). Not owned.
  void SetProgressWnd(ICalcProgressWnd* wnd);
  ICalcProgressWnd* GetProgressWnd() const { return m_progressWnd.load(); }
  CCalcProgressModel& GetProgressModel() { return m_progressModel; }

  // ICalcProgressSource
  bool IsAbortSet() const override { return m_abort.load(); }
  int64_t GetProgressCount() const override { return m_progCount.load(); }
  int64_t GetProgressMax() const override { return m_progMax.load(); }
  std::vector<std::pair<std::string, bool>> GetCalcStages() const override;
  bool HasProgressGridMap() const override;

  // ---- CPU throttle ----
  void SetThrottle(int32_t delay, int32_t period) override;
  int32_t GetThrottleDelay() const { return m_throttleDelay.load(); }
  int32_t GetThrottlePeriod() const { return m_throttlePeriod.load(); }
  // The loop rule with this project's delay and period.
  bool ThrottleWork(int32_t blockSize, int32_t* counter) const override;
  // Tiled passes alternate their direction: the current order, then flipped.
  bool TakeTileOrderFlag() {
    bool cur = m_tileOrder.load();
    while (!m_tileOrder.compare_exchange_weak(cur, !cur)) {}
    return cur;
  }

  // ---- Project files, map files, open and save ----
  // Defined in project/ProjectFile.cpp, project/ProjectMapFiles.cpp and
  // project/ProjectOpenSave.cpp.
  bool SaveProjectFile();
  bool SavePROJ(const char* path);
  bool LoadProjectFile(const char* path);
  bool LoadPROJ(const char* path);
  bool LoadPROJ_Aux0(const char* path, CVarList* data);
  bool LoadPROJ_Aux1(const char* path, CVarList* data);
  std::string GetDefaultFilenameFor(const char* mapName);
  std::string GetFilenameFor(const char* mapName, bool relative);
  bool SaveMapFile3(CMapWrap* map, const char* path, CVar* format, bool setAsMapFile, bool progress);
  bool SaveMapFile(const char* path, const char* mapName, const char* ext, bool setAsMapFile);
  bool SaveMapFile2(CMapWrap* map, const char* fileName);
  bool SaveRAW(const char* path, CMapWrap* map, bool setAsMapFile, CVar* format);
  bool LoadRAW(const char* path, CMapWrap* map, int mapType, CVar* format);
  bool LoadMapFile2(CMapWrap* map, const char* path, int mapType, CVar* format, bool setAsMapFile, bool progress);
  bool LoadMapFile(const char* path, const char* mapName);
  bool LoadMosaic(const char* masterFile);
  bool AutoLoadMap(const char* mapName);
  bool AutoSaveMap(const char* mapName);
  bool ExportMap(CMapWrap* map, const char* path, CVar* format, int width, int height);
  bool ExportMosaic(CMapWrap* map, const char* masterFile, CVar* format, const char* mapName, int tileSize, int width,
                    int height);
  bool ExportTextureCodex(const char* path);
  bool OpenGroup(const char* path);
  bool LoadAll();
  bool SaveAll(bool force);
  // Why a save in place cannot go (the box text), empty when it can: the
  // project folder must still exist (a file manager may have moved it) and
  // every saved map the save does not write again must still have its
  // file, or the project file would name files that are not there.
  // force: SaveAll's (which maps it writes again); mapFiles false checks the
  // folder alone (the project file saved on its own names what it named).
  std::string CheckSaveTargets(bool force, bool mapFiles = true);
  static constexpr const char* kSaveFolderMissingText =
      "The project folder '%s' no longer exists: it may have been moved or renamed.\r\nNothing was saved.";
  static constexpr const char* kSaveFileMissingText =
      "The map file '%s' of the project no longer exists.\r\nNothing was saved.";
  bool SaveGroupAs(const char* path);
  // The save-as dialog: the GUI's chooser (IDialogHost::ChooseSaveAsPath,
  // core/hostui/HostUi.h) shows the file-save dialog (title kSaveAsTitle, filter
  // kSaveAsFilter, overwrite prompt) and gives the chosen path, or false
  // when cancelled; without a GUI the dialog counts as cancelled.
  using SaveAsChooser = std::function<bool(std::string& chosen)>;
  static constexpr const char* kSaveAsTitle = "Save project as...";
  static constexpr const char* kSaveAsFilter = "Vorn project files (*.proj)|*.proj|";
  bool SaveGroupAsDialog();
  bool SaveGroupAsDialog(const SaveAsChooser& choose);
  bool RequireSavedProject();
  bool RequireSavedProject(const SaveAsChooser& choose);
  bool CheckGroupFormats();
  bool UnifyMosaicScaleHF();
  bool UnifyMosaicScaleWM();
  bool UnifyMosaicScales();
  // ---- end of project files ----

  // ---- Derived maps made empty from their source before a calculation ----
  // True when the map is ready to be written; a busy map is refused with a
  // notice, an existing one is freed only after the user agrees.
  bool AutoInitWM();
  bool AutoInitWS();
  bool AutoInitAM();
  bool AutoInitTN();
  bool AutoInitSH();
  bool AutoInitLM();
  bool AutoInitSpecLM();
  bool AutoInitTX();
  // The test water map "AuxWM": an empty mosaic in the session's temporary
  // folder matching the water map. WM_ClearTests discards and remakes it.
  bool AutoInitAuxWM();
  bool WM_ClearTests();

  // ---- Water bodies ----
  // Removes a water body's pixels (shore included) from the water map and
  // its record from the list (UI thread; holds the water map busy).
  bool WM_DeleteWaterBody(int32_t waterId);

  // ---- Water flooding ----
  // The flooding engine and the water steps (jobs 3, 301 to 304) are free
  // functions in calc/water/WaterCalc.h; the project reaches them by job code.
  // The map view's flood tool: queues "Temp.ManualFlood" and starts job 304
  // (project/MapGroupWater.cpp).
  void WM_FloodManual(int32_t seedX, int32_t seedY, float level, int32_t minArea, int32_t maxArea, uint8_t waterType,
                      uint8_t testMode, uint8_t failType, bool updateView);
  // The request list alone (the first half of WM_FloodManual).
  bool WM_SetManualFloodRequest(int32_t seedX, int32_t seedY, float level, int32_t minArea, int32_t maxArea,
                                uint8_t waterType, uint8_t testMode, uint8_t failType, bool updateView);
  // Job 9: the steps the AutoCalc list asks for, through their jobs.
  bool AutoComplete();

  // The generation, derived-map and mosaic-seam steps (jobs 1, 2, 4 to 7,
  // 401) are free functions of the calculation layer (calc/steps/GenSteps.h).

  // ---- Operation flags ("Ops.%s" project settings) ----
  bool GetOpFlag(const char* name) const;
  bool SetOpFlag(const char* name, bool state);
  bool DelOpFlag(const char* name);
  bool DelOpsFollowing(const char* name);

 private:
  friend int GroupThreadCtrlFn(CMapGroup* group, int32_t calcId);
  void RunCallbacks(const char* listName, int32_t calcId, bool abort);
  void CompleteJob(int32_t calcId);
  void WorkerMain(int32_t calcId);
  // Resets the job state after a job (abort flag, counters, this job's code,
  // window, stages).
  void EndJob(int32_t calcId);
  void MarkWorkerEnded();
  // False, after the busy notice, while a job runs or its worker has not
  // ended yet (a short tail is waited for, as by RunThreadCalc).
  bool ReadyForNewJob();
  bool FreeGroupMaps();
  void ClearProgressGridMap();

  // Calculation state (atomics: see the header comment).
  std::atomic<bool> m_initialised{false};
  std::atomic<int32_t> m_calcId{0};
  std::atomic<bool> m_abort{false};
  std::atomic<int64_t> m_progCount{0};
  std::atomic<int64_t> m_progMax{0};
  std::atomic<int32_t> m_throttleDelay{0};
  std::atomic<int32_t> m_throttlePeriod{1};
  std::atomic<bool> m_tileOrder{false};
  std::atomic<int32_t> m_tileSizeDM{-1};
  std::atomic<float> m_horizScaleHF{10.0f};
  std::atomic<bool> m_viewResetPending{true};
  std::atomic<bool> m_wrapFlag{false};

  std::mutex m_jobLock;

  // Worker thread.
  mutable std::mutex m_threadLock;
  std::condition_variable m_workerEnded;
  std::thread m_worker;
  std::atomic<bool> m_workerAlive{false};
  int32_t m_workerCalcId = 0;
  mutable std::mutex m_outcomeLock;  // guards m_lastOutcome (a leaf)
  SJobOutcome m_lastOutcome;
  void SetJobOutcome(int32_t calcId, bool ok);

  // Group state, settings, climates.
  mutable std::recursive_mutex m_groupLock;
  std::string m_calcTitle;
  mutable CVarList m_groupList;
  CVarList m_climates;
  CVar m_settingsVar;
  CVarList* m_settings = nullptr;

  CCalcProgressModel m_progressModel;
  std::atomic<ICalcProgressWnd*> m_progressWnd{nullptr};
};

VORN_VARTYPEOF(CMapGroup, VarID_MapGroup);

// The thread procedure: runs the job, completion, and shows the job's map.
// 0, or -1 when there is no view (the job then ends without running).
int GroupThreadCtrlFn(CMapGroup* group, int32_t calcId);

// Registers the factory hooks of type 50 (idempotent).
void RegisterMapGroupType();

// The application's project; false (and null) when there is none. The
// application installs it (SetMapGroup, null removes it); a test may
// install a project of its own.
void SetMapGroup(CMapGroup* group);
bool GetMapGroup(CMapGroup** ppGroup);
CMapGroup* GetMapGroup();
// Saves the recent-file list after a project was opened or saved (the
// application's MRU.ini.xml); installed by the application, null removes it.
using MruSaver = std::function<bool()>;
void SetMruSaver(MruSaver save);
bool SaveMru();
// CMapGroup::SetGroupSetting on the application's project.
bool SetGroupSetting(const char* name, VarTypeID type, const void* value);

}  // namespace vorn
