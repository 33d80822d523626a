#pragma once
// The per-user data folder on desktops, found without SDL so that tools agree
// with the game about where the store lives.

#include <filesystem>

namespace ts {

// $XDG_DATA_HOME/tightspot, else $HOME/.local/share/tightspot; empty when
// neither variable gives an absolute path.
std::filesystem::path default_data_dir();

}  // namespace ts
