#pragma once
// Which of the seven languages the interface speaks.

#include <string>

namespace ts {

class Engine;

// "LanguageSet" for the device language on the first start; Hindi is never
// picked on its own.
int language_for_device(const std::string& device_language);

}  // namespace ts

namespace ts::menu {

// The interface language number: "LanguageSet", or before anything is stored
// (the splash of the very first launch) the device language's number.
int language_number(Engine& e);

}  // namespace ts::menu
