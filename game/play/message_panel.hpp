#pragma once
// A message the player dismisses: a title, one line of reason and the
// buttons it needs, drawn over everything else of its scene. The gameplay
// and menu scenes each hold one. It shows the scene loads that fail after
// start, so a broken level or scene never leaves the player on a loading
// cover; other parts of the game show their own messages with show(). Between
// messages it shows the store's notices (StoreNotices), one at a time.

#include <string>
#include <string_view>

#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

struct SceneLoadError;
struct StoreNotice;

class MessagePanel : public Behaviour {
public:
    Ref<GameObject> Panel;         // the dimmed card; hidden until there is something to say
    Ref<Text> Title;               // written in English; its LanguagePhrases put it in the player's language at once
    Ref<Text> Reason;              // as given (it names a file); a notice's in the language of its NoticePhrases
    Ref<GameObject> OkBtn;         // closes the panel
    Ref<GameObject> MenuBtn;       // back to the menu; the scene binds what it does
    Ref<GameObject> LoadingPanel;  // the cover a failed load leaves up; OK takes it down too
    std::string LoadFailedTitle = "Loading failed";

    // The buttons a message offers.
    enum class Buttons { ok, menu };

    // Longer reasons are cut, so that the line fits its card.
    static constexpr size_t max_reason = 240;

    static void describe(Describe<MessagePanel>& d);

    void update() override;

    void show(std::string_view title, std::string_view reason, Buttons buttons);
    bool shown() const;
    // The OK button: hides the panel and the loading cover under it. A
    // notice on the panel is done with; the next one follows at once.
    void Close();

private:
    void show_load_failure(const SceneLoadError& error);
    void show_notice();
    void put(std::string_view title, std::string text, Buttons buttons);

    const StoreNotice* notice_ = nullptr;  // the notice on the panel now
};

}  // namespace ts
