// Game controller buttons as the engine's keys.

#include <gtest/gtest.h>

#include <SDL.h>

#include "app/desktop/desktop_input.hpp"

namespace ts {
namespace {

TEST(ControllerKeysTest, ButtonsActAsTheirKeys) {
    const struct {
        SDL_GameControllerButton button;
        Key key;
    } mapped[] = {
        {SDL_CONTROLLER_BUTTON_B, Key::escape},     {SDL_CONTROLLER_BUTTON_BACK, Key::escape},
        {SDL_CONTROLLER_BUTTON_START, Key::escape}, {SDL_CONTROLLER_BUTTON_A, Key::enter},
        {SDL_CONTROLLER_BUTTON_X, Key::space},      {SDL_CONTROLLER_BUTTON_Y, Key::c},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::g}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::left},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::down},
    };
    for (const auto& m : mapped) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(m.button));
        const auto k = controller_button_key(m.button);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->key, m.key);
    }
    EXPECT_FALSE(controller_button_key(SDL_CONTROLLER_BUTTON_LEFTSTICK));
    // Start and B both hold the back key: letting go of one keeps it held for the other.
    EXPECT_NE(controller_button_key(SDL_CONTROLLER_BUTTON_START)->source, controller_button_key(SDL_CONTROLLER_BUTTON_B)->source);
}

}  // namespace
}  // namespace ts
