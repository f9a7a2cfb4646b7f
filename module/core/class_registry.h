// The module's custom entity classes, registered with the host at load and
// removed at unload.
#pragma once

namespace qs::elec {

void registerClasses();
void removeClasses();

}  // namespace qs::elec
