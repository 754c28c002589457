#pragma once
// Registers the resource classes with the variable factory: the display
// schemes (320, 321, 322), climates (340), land types (341), materials (342)
// and vegetation types (343), with their copies and XML member forms.
// Idempotent; called once at start-up (and by tests).
namespace vorn {

bool RegisterResourceTypes();

}  // namespace vorn
