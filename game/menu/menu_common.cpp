#include "game/menu/menu_common.hpp"

#include "game/menu/menu_sc.hpp"
#include "game/progress/keys.hpp"

namespace ts::menu {

int get_int(const Engine& e, std::string_view key) {
    const PrefStore* p = e.service<PrefStore>();
    return p ? p->get_int(key) : 0;
}

void set_int(Engine& e, std::string_view key, int v) {
    if (PrefStore* p = e.service<PrefStore>()) p->set_int(key, v);
}

std::string get_string(const Engine& e, std::string_view key) {
    const PrefStore* p = e.service<PrefStore>();
    return p ? p->get_string(key) : std::string();
}

void set_string(Engine& e, std::string_view key, const std::string& v) {
    if (PrefStore* p = e.service<PrefStore>()) p->set_string(key, v);
}

Device& device(Engine& e) {
    if (Device* d = e.service<Device>()) return *d;
    static Device fallback;
    return fallback;
}

int language_number(Engine& e) {
    const PrefStore* p = e.service<PrefStore>();
    if (p && p->has_key(keys::LanguageSet)) return p->get_int(keys::LanguageSet);
    return language_for_device(device(e).language());
}

void start_small_busy(Engine& e) {
    Device& d = device(e);
    d.set_busy_style(BusyStyle::small);
    d.start_busy();
}

void click(Engine& e, AudioSource* source, const Asset<AudioClip>& clip, float volume_scale) {
    if (get_int(e, keys::SoundStatus) != 0 || !source || !clip) return;
    source->play_one_shot(clip, volume_scale);
}

}  // namespace ts::menu
