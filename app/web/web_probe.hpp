#pragma once
// Read-only questions the page can ask the running game (web_probe.cpp).

namespace ts {

class Desktop;
class GameApp;

// What the questions are about; null while nothing runs.
void set_probe_targets(GameApp* app, Desktop* desktop);

}  // namespace ts
