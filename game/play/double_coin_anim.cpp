/*
 * Moves the picture's fill between 0 and 1 at 0.45 per unscaled second, about 2.2 seconds each
 * way, and turns around at the ends.
 */
#include "game/play/double_coin_anim.hpp"

#include <algorithm>
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

void DoubleCoinAnim::describe(Describe<DoubleCoinAnim>& d) {
    d.field("DoubCoinImge", &DoubleCoinAnim::DoubCoinImge).field("Counter", &DoubleCoinAnim::Counter);
}

// A leftover Counter of 1 does no harm: the first update clamps at 0 and switches to filling.
void DoubleCoinAnim::on_enable() {
    if (Image* img = DoubCoinImge.get()) img->set_fill_amount(0);
}

void DoubleCoinAnim::update() {
    Image* img = DoubCoinImge.get();
    if (!img) return;
    const float t = engine().time().unscaled_delta_time;
    float fill = img->fill_amount + (Counter == 0 ? 0.45f * t : -0.45f * t);
    fill = std::clamp(fill, 0.0f, 1.0f);
    img->set_fill_amount(fill);
    // Exact comparison works because the clamp returns the bound itself.
    if (fill == 1.0f) Counter = 1;
    else if (fill == 0.0f) Counter = 0;
}

}  // namespace ts
