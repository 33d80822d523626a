#include "game/play/message_panel.hpp"

#include "platform/device/device.hpp"
#include "platform/engine/optional.hpp"

namespace ts {

void MessagePanel::update() {
    // Every frame, stopped game or not: a load fails at the end of a frame and is taken on the next.
    if (engine().load_failures().empty()) return;
    const std::vector<SceneLoadError> failures = engine().take_load_failures();
    // Each is in the log; the panel shows the first, the one the rest followed from.
    show_load_failure(failures.front());
}

void MessagePanel::show_load_failure(const SceneLoadError& error) {
    // Content paths are shown from the content folder down: the folder itself says nothing.
    std::string reason = error.text();
    const std::string folder = engine().content_dir().string() + "/";
    for (size_t at = reason.find(folder); !folder.empty() && folder != "/" && at != std::string::npos;
         at = reason.find(folder, at))
        reason.erase(at, folder.size());
    if (Device* d = engine().service<Device>()) d->stop_busy();
    show(LoadFailedTitle, reason, MenuBtn ? Buttons::menu : Buttons::ok);
}

void MessagePanel::show(std::string_view title, std::string_view reason, Buttons buttons) {
    if (Text* t = Title.get()) t->text = std::string(title);
    if (Text* t = Reason.get()) {
        t->text = std::string(reason);
        if (t->text.size() > max_reason) {
            // Cut between characters, never inside one.
            size_t cut = max_reason;
            while (cut > 0 && (static_cast<unsigned char>(t->text[cut]) & 0xC0) == 0x80) --cut;
            t->text = t->text.substr(0, cut) + "...";
        }
    }
    ts::show(OkBtn, buttons == Buttons::ok);
    ts::show(MenuBtn, buttons == Buttons::menu);
    ts::show(Panel, true);
}

bool MessagePanel::shown() const {
    const GameObject* p = Panel.get();
    return p && p->active_self();
}

void MessagePanel::Close() {
    ts::show(Panel, false);
    ts::show(LoadingPanel, false);
}

void MessagePanel::describe(Describe<MessagePanel>& d) {
    d.field("Panel", &MessagePanel::Panel)
        .field("Title", &MessagePanel::Title)
        .field("Reason", &MessagePanel::Reason)
        .field("OkBtn", &MessagePanel::OkBtn)
        .field("MenuBtn", &MessagePanel::MenuBtn)
        .field("LoadingPanel", &MessagePanel::LoadingPanel)
        .field("LoadFailedTitle", &MessagePanel::LoadFailedTitle)
        .method("Close", &MessagePanel::Close);
}

void register_message_panel_types(Registry& registry) { registry.add<MessagePanel>("MessagePanel"); }

}  // namespace ts
