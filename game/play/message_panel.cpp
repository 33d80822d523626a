#include "game/play/message_panel.hpp"

#include "game/menu/interface_language.hpp"
#include "game/menu/language_label.hpp"
#include "game/play/play_registration.hpp"
#include "game/play/store_notices.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/input.hpp"
#include "platform/engine/optional.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

void MessagePanel::update() {
    // The back key answers the message, as its one button would, and goes no further:
    // what lies under the panel must not take it too.
    if (InputState& in = engine().input(); in.back_pressed && shown()) {
        in.back_pressed = false;
        for (const Ref<GameObject>& b : {OkBtn, MenuBtn})
            if (GameObject* o = b.get(); o && o->active_self())
                if (Button* button = o->get_component<Button>()) {
                    button->click();
                    break;
                }
    }
    // Every frame, stopped game or not: a load fails at the end of a frame and is taken on the next.
    if (!engine().load_failures().empty()) {
        const std::vector<SceneLoadError> failures = engine().take_load_failures();
        // Each is in the log; the panel shows the first, the one the rest followed from.
        show_load_failure(failures.front());
        return;
    }
    if (!shown()) show_notice();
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
    std::string text(reason);
    if (text.size() > max_reason) {
        // Cut between characters, never inside one.
        size_t cut = max_reason;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "...";
    }
    // A notice on the panel gives way; it is still the next to show.
    notice_ = nullptr;
    put(title, std::move(text), buttons);
}

void MessagePanel::show_notice() {
    StoreNotices* notices = engine().service<StoreNotices>();
    const StoreNotice* n = notices ? notices->next() : nullptr;
    if (!n || !Panel) return;
    const NoticePhrases* phrases = Reason ? Reason->game_object().get_component<NoticePhrases>() : nullptr;
    const int language = menu::language_number(engine());
    const NoticeMessage m = notice_message(*n, [&](std::string_view english) {
        return phrases ? phrases->text_for(language, english) : std::string(english);
    });
    // Uncut: the game wrote it to fit, and the path at its end is what the player needs.
    put(m.title, m.body, Buttons::ok);
    notice_ = n;
}

void MessagePanel::put(std::string_view title, std::string text, Buttons buttons) {
    if (Text* t = Title.get()) {
        t->text = std::string(title);
        // Now, not after this frame: a panel shown for the first time has phrases that wake only next frame.
        if (LanguagePhrases* p = t->game_object().get_component<LanguagePhrases>()) p->apply();
    }
    if (Text* t = Reason.get()) t->text = std::move(text);
    ts::show(OkBtn, buttons == Buttons::ok);
    ts::show(MenuBtn, buttons == Buttons::menu);
    ts::show(Panel, true);
}

bool MessagePanel::shown() const {
    const GameObject* p = Panel.get();
    return p && p->active_self();
}

void MessagePanel::Close() {
    if (notice_) {
        if (StoreNotices* notices = engine().service<StoreNotices>()) notices->dismiss(notice_);
        notice_ = nullptr;
    }
    ts::show(Panel, false);
    ts::show(LoadingPanel, false);
    // Straight on to the next notice, so the panel does not blink off between them.
    show_notice();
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

void register_message_panel_types(Registry& registry) {
    registry.add<MessagePanel>("MessagePanel");
    registry.add<NoticePhrases>("NoticePhrases");
}

}  // namespace ts
