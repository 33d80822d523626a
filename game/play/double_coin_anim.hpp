#pragma once
// The double-coins picture of the level-complete panel.

#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

// Pulses the fill of the double-coins picture, also while the game is stopped.
class DoubleCoinAnim : public Behaviour {
public:
    Ref<Image> DoubCoinImge;
    int Counter = 0;  // 0 filling, 1 emptying

    static void describe(Describe<DoubleCoinAnim>& d);
    void on_enable() override;
    void update() override;
};

}  // namespace ts
