/*
 * Creates a climate in the resource library, fills it from a table of land types and adds it to
 * the current map group, so library and group must both exist beforehand.
 */
#pragma once
// The benchmarks' climate: five land types over the altitude range, the
// steep one by its slope, each with its display colour.
#include "project/MapGroup.h"
#include "project/resources/Climate.h"
#include "project/resources/LandType.h"
#include "project/resources/ResourceLibrary.h"

namespace vorn::bench {

inline bool MakeBenchClimate() {
  CResourceLibrary* lib = GetResourceLibrary();
  CMapGroup* group = GetMapGroup();
  CClimate* c = nullptr;
  if (!lib || !group || !lib->CreateLists() || !lib->CreateClimate(&c) || !c) return false;
  c->m_Name = "Bench";
  const struct {
    const char* name;
    float lo, hi, grad;
    ColourRGB colour;
  } rows[] = {{"Beach", -100, 0, 0, {220, 200, 150}},
              {"Grass", -20, 40, 0, {60, 150, 40}},
              {"Forest", 20, 80, 0, {20, 90, 30}},
              {"Rock", 0, 0, 2, {120, 110, 100}},
              {"Snow", 60, 200, 0, {240, 240, 250}}};
  for (const auto& r : rows) {
    CLandType* lt = c->AddLandType(r.name);
    if (!lt) return false;
    // Zero gradient turns both altitude limits on; Rock, with 2, has them off.
    lt->m_MinAltFlag = lt->m_MaxAltFlag = r.grad == 0;
    // Each limit is a 10-unit band inside lo..hi: Grass gets -20 to -10 and 30 to 40.
    lt->m_MinAlt1 = r.lo;
    lt->m_MinAlt2 = r.lo + 10;
    lt->m_MaxAlt1 = r.hi - 10;
    lt->m_MaxAlt2 = r.hi;
    lt->m_Grad = r.grad;
    lt->m_RandAmp = 0.2f;
    lt->m_RandKey = 7;
    lt->m_DisplayCol = r.colour;
  }
  // The index assumes the new climate is last in the library's list.
  return group->AddClimate(lib->GetClimateCount() - 1);
}

}  // namespace vorn::bench
