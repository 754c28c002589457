#pragma once
// The generation steps of the project (members of CMapGroup defined in this
// folder) and their jobs on the calculation thread.
//
// Randomness: a step seeds SeedRand from the seed hook when it starts; the
// hook gives the clock by default, tests install a fixed seed.
#include <cstdint>
#include <functional>

namespace vorn {

using StepSeedFn = std::function<uint32_t()>;
// Null puts the clock back.
void SetStepSeedHook(StepSeedFn fn);
// Seeds SeedRand from the hook.
void SeedStepRand();

// The heightfield changed: ready and modified, the maps made from it
// invalid, "GenHF" set and the operations after it dropped.
void MarkHeightfieldChanged(class CMapGroup& group);

// Registers the generation steps with the calculation thread (jobs 1, 2,
// 4 to 7 and 401). Idempotent.
bool RegisterGenStepFunctions();

}  // namespace vorn
