#pragma once
// The steps of the heightfield jobs 202 to 207 of the calculation thread.
// Each takes the last entry of its argument stack in the project's group
// state list ("HF.Clamp", "HF.Scale", "HF.Shift", "HF.Clip",
// "HF.GradFilter", "HF.CurvFilter"; filled by CMapGroup::HF_ClampMapThreaded
// and its kin, or, for 203 and 204, by a caller that pushes its own entry
// as project/calcthread/ArgStack.h describes), runs the calculation with
// progress on the queued map, then marks "WM", "WS", "AM", "TN", "LM" and
// "TX" invalid after a success and the heightfield modified in any case.
// Messages are "CMapGroup::HF_<op>ThreadProc error:\r\n - ...".
namespace vorn {

class CMapGroup;

bool HF_ClampMapThreadProc(CMapGroup& group);
bool HF_ScaleMapThreadProc(CMapGroup& group);
bool HF_ShiftMapThreadProc(CMapGroup& group);
bool HF_ClipMapThreadProc(CMapGroup& group);
bool HF_GradFilterThreadProc(CMapGroup& group);
bool HF_CurvFilterThreadProc(CMapGroup& group);

// Registers the six steps with the job table (RegisterCalcStep).
bool RegisterHeightfieldJobs();

}  // namespace vorn
