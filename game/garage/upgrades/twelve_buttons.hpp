#pragma once
// The twelve choice buttons of a garage screen, published in one line.

#include <string>
#include <type_traits>
#include <utility>

#include "platform/engine/describe.hpp"

namespace ts::garage {

// The buttons call `prefix_1` .. `prefix_12`; `pick` maps
// std::integral_constant<int, N> to the member the N-th button calls.
template <class T, class Pick>
void describe_twelve_buttons(Describe<T>& d, const std::string& prefix, Pick pick) {
    [&]<int... N>(std::integer_sequence<int, N...>) {
        (d.method(prefix + std::to_string(N + 1), pick(std::integral_constant<int, N + 1>{})), ...);
    }(std::make_integer_sequence<int, 12>{});
}

}  // namespace ts::garage
