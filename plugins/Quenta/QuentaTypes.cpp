#include "plugins/Quenta/QuentaTypes.h"

namespace vorn::quenta {

namespace {

struct STypeName {
  int32_t id;
  std::string_view name;
};

// Canonical names first, then the aliases, as the host's type table has them.
constexpr STypeName kTypeNames[] = {{1, "void"},
                                    {2, "variant"},
                                    {3, "bool"},
                                    {4, "char"},
                                    {5, "byte"},
                                    {104, "sbyte"},
                                    {6, "short"},
                                    {105, "ushort"},
                                    {7, "int"},
                                    {106, "uint"},
                                    {8, "int64"},
                                    {9, "float"},
                                    {10, "double"},
                                    {11, "string"},
                                    {12, "rect32"},
                                    {13, "colour"},
                                    {101, "vector3c"},
                                    {102, "vector3i"},
                                    {14, "vector3f"},
                                    {103, "vector3d"},
                                    {15, "buffer"},
                                    {20, "voidptr"},
                                    {21, "typeptr"},
                                    {22, "VarTypePtr"},
                                    {23, "varid"},
                                    {24, "FARPROC"},
                                    {25, "hvar"},
                                    {26, "varref"},
                                    {31, "varlist"},
                                    {40, "QuillProgram"},
                                    {41, "QuillBlock"},
                                    {42, "QuillFunc"},
                                    {44, "QuillToken"},
                                    {50, "MapGroup"},
                                    {60, "map"},
                                    {61, "mapid"},
                                    {100, "FileConfig"},
                                    {201, "WizardPane_Open"},
                                    {202, "WizardPane_Import"},
                                    {203, "WizardPane_ImportImageHF"},
                                    {204, "WizardPane_ImportDM"},
                                    {205, "WizardPane_Algorithms"},
                                    {206, "WizardPane_Design"},
                                    {207, "WizardPane_Design2"},
                                    {208, "WizardPane_Fractal"},
                                    {209, "WizardPane_Perlin"},
                                    {210, "WizardPane_WaterFlood"},
                                    {211, "WizardPane_WaterTable"},
                                    {212, "WizardPane_LightMap"},
                                    {2121, "WizardPane_LightMap2"},
                                    {2122, "WizardPane_LM_Water"},
                                    {213, "WizardPane_Texture"},
                                    {214, "WizardPane_TX_Alpha"},
                                    {215, "WizardPane_TX_Alpha2"},
                                    {216, "WizardPane_Export"},
                                    {217, "WizardPane_Mosaic"},
                                    {218, "WizardPane_Automation"},
                                    {219, "WizardPane_AM"},
                                    {220, "WizardPane_Normals"},
                                    {221, "WizardPane_HF"},
                                    {300, "filesel"},
                                    {301, "dirsel"},
                                    {302, "combosel"},
                                    {305, "font"},
                                    {310, "WaterBody"},
                                    {320, "SchemeDM"},
                                    {321, "SchemeHF"},
                                    {322, "ContourLine"},
                                    {330, "BatchDef"},
                                    {340, "Climate"},
                                    {341, "LandType"},
                                    {342, "Material"},
                                    {343, "VegType"},
                                    {344, "MaskGen"},
                                    {400, "ComUI_Ctrl"},
                                    {401, "ComUI_Dialog"},
                                    {402, "ComUI_Edit"},
                                    {403, "ComUI_Combo"},
                                    {404, "ComUI_Button"},
                                    {405, "ComUI_Static"},
                                    {406, "ComUI_Check"},
                                    {500, "ExtDLL"},
                                    {510, "QevFunc"},
                                    {520, "ExtMenuOption"},
                                    {600, "progbox"},
                                    // aliases
                                    {2, "var"},
                                    {5, "ubyte"},
                                    {20, "LPVOID"},
                                    {25, "hVar"},
                                    {31, "VarList"},
                                    {60, "MapWrap"},
                                    {100, "codec"},
                                    {100, "format"},
                                    {300, "FileSelector"},
                                    {301, "DirSelector"},
                                    {302, "ComboSelector"}};

}  // namespace

int32_t TypeIdOfName(std::string_view name) {
  for (const STypeName& row : kTypeNames)
    if (name == row.name) return row.id;
  return 0;
}

const char* TypeName(int32_t id) {
  for (const STypeName& row : kTypeNames)
    if (row.id == id) return row.name.data();  // the literals end in NUL
  return "unknown";
}

}  // namespace vorn::quenta
