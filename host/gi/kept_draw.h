// Entities kept as read from other programs' drawings are drawn from their
// DXF items (kept_draw.cpp).
#pragma once

#include <string>

namespace qs::gi {

// Whether an entity kept as read, of this DXF type, is drawn; the others
// are counted by the renderer as not drawn.
bool keptKindDrawn(const std::string& type);

}  // namespace qs::gi
