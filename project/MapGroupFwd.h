#pragma once
// Forward declaration of the project for headers that only hold a pointer.
namespace vorn {
class CMapGroup;
}
