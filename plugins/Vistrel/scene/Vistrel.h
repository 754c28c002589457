#pragma once
// The 3D view's scene, for the render window: the scene tree and camera,
// the terrain and water surfaces with their ROAM meshes, terrain textures,
// and meshes with materials. No window and no Qt: OpenGL goes through
// CvGl (SceneGl.h), which the window's context serves.
#include "plugins/Vistrel/scene/Heightfield.h"
#include "plugins/Vistrel/scene/Landscape.h"
#include "plugins/Vistrel/scene/Mesh.h"
#include "plugins/Vistrel/scene/SceneGl.h"
#include "plugins/Vistrel/scene/SceneMath.h"
#include "plugins/Vistrel/scene/SceneObject.h"
#include "plugins/Vistrel/scene/TextureMap.h"
