#pragma once
// Counts heap allocations in the benchmark binary, to check that steady-state
// frames allocate nothing.

namespace bench {
long long allocations();
}
