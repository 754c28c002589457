#pragma once
// The file overlay pass: heightfield overlays loaded from files, stamped
// onto the heightfield at every design-map pixel of special type 5. The
// pixel's overlay index picks a definition of the settings list
// "Overlays": "FileName" (a file selector; a relative name lies in the
// Overlays folder of the resources folder "Vorn.Resources"),
// "Resize.DoResize", "Resize.Width", "Resize.Height" (512 x 512 by
// default), "VertScale.ApplyScaling", "VertScale.MinVal",
// "VertScale.MaxVal" (0 .. 255). Each file is loaded, resized and scaled
// once per pass into the project's list "Temp.Overlays", deleted with its
// maps at the end. Null maps are the project's "HF" and "DM".
namespace vorn {

class CMapWrap;

bool calc_HF_FileOverlayPass(CMapWrap* hf, CMapWrap* dm);

}  // namespace vorn
