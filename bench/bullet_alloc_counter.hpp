#pragma once
// Bullet allocates through the physics library's free lists, out of operator new's
// sight; this counts those as well, for every benchmark in the binary.

namespace bench {
long long bullet_allocations();
// operator new's and Bullet's together.
long long all_allocations();
}  // namespace bench
