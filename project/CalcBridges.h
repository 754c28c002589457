#pragma once
// The project's calls into plug-ins outside the delivered set, reached by
// their registered names: the undo plug-in's record clearing and the
// performance monitor's processor load. When the plug-in is missing the
// callers carry on as the design says.
namespace vorn {

// Clears the undo records ("Cresswold.ExtClearRecords"); nothing happens when
// that function is not registered. Only logs while the application shuts down.
void Vornundo_ClearRecords();

// The processor load in percent ("Kestrow.GetCurCPU"), or -1 when the
// function is missing or fails. A missing function is reported once per run.
int perfmon_GetCurCPU();

}  // namespace vorn
