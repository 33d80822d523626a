// Every purchase path of the garage screens: a purchase that could not store
// what it sells takes no coins and writes nothing; once the missing piece is
// there, the same button sells as usual.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "game/garage/appearance/color_screens.hpp"
#include "game/garage/appearance/number_plate.hpp"
#include "game/garage/appearance/suspension.hpp"
#include "tests/game/garage/garage_fixture.hpp"

namespace ts {
namespace {

// Twenty times the price used in the cases, so a refusal cannot come from a lack of coins.
constexpr int start_coins = 10000;

// Copies the whole store into a map sorted by key, so two snapshots compare equal whatever order
// the entries come in, and a newly added key shows up as well as a changed value.
std::map<std::string, PrefValue> snapshot(const PrefStore& p) {
    std::map<std::string, PrefValue> all;
    for (const PrefEntry& e : p.entries()) all[e.key] = e.value;
    return all;
}

// What a screen was left with, the button that sells, the repair of what was
// missing and the price it then takes.
struct Rigged {
    // Called twice, before and after repair. The closures hold pointers and references into the
    // test's Garage, so they must not outlive it.
    std::function<void()> buy;
    std::function<void()> repair;
    int price = 0;
};

struct Case {
    const char* name;
    std::function<Rigged(test::Garage&)> rig;
};

Slider* slider(test::Garage& g, const char* name, float value) {
    auto* s = g.widget<Slider>(name);
    s->min_value = 0;
    // The range is set before the value, so that a value such as 5 already lies inside it.
    s->max_value = 10;
    s->set_value(value);
    return s;
}

// Fills in just the menu object and the three sliders. The screen does not yet know what it sells:
// each case opens the suspension or the camber panel with a click.
SuspensionCustomization* suspension_screen(test::Garage& g) {
    auto* s = g.object("Suspension")->add_component<SuspensionCustomization>();
    s->MenuScScript = g.menu_object;
    s->Frontslider = slider(g, "Front", 0.2f);
    s->Rearslider = slider(g, "Rear", 0.15f);
    s->Camberslider = slider(g, "Camber", 5);
    return s;
}

template <class Screen>
Screen* palette_screen(test::Garage& g) {
    auto* s = g.object("Palette")->add_component<Screen>();
    s->MenuScScript = g.menu_object;
    // The third colour is the one given a value, which is why the cases choose with
    // ColorChangeBtnClick<3>.
    s->wantedColor3 = Color(0, 0, 1, 1);
    return s;
}

// Each case spoils one thing that a purchase needs and names the smallest repair. A new case
// should leave everything else in order, or the second purchase will fail too.
const Case cases[] = {
    {"suspension on a damaged car index",
     [](test::Garage& g) {
         // Cars have the indices 0 to 9, so 12 lies past the end. The camber case takes -1, below
         // the start, and is repaired to 9, the last valid index.
         g.menu->CarCounter = 12;
         auto* s = suspension_screen(g);
         s->Sus_Btn_Click();
         return Rigged{[s] { s->Buy_SuspensionBtn_Click(); }, [&g] { g.menu->CarCounter = 2; }, 500};
     }},
    {"camber on a damaged car index",
     [](test::Garage& g) {
         g.menu->CarCounter = -1;
         auto* s = suspension_screen(g);
         s->CamberChange_Btn_Click();
         return Rigged{[s] { s->Buy_SuspensionBtn_Click(); }, [&g] { g.menu->CarCounter = 9; }, 500};
     }},
    {"suspension without its rear slider",
     [](test::Garage& g) {
         auto* s = suspension_screen(g);
         // The pointer is kept so that the repair can put the same slider back.
         Slider* rear = s->Rearslider.get();
         s->Rearslider = nullptr;
         s->Sus_Btn_Click();
         return Rigged{[s] { s->Buy_SuspensionBtn_Click(); }, [s, rear] { s->Rearslider = rear; }, 500};
     }},
    {"paint before any colour is chosen",
     [](test::Garage& g) {
         auto* s = palette_screen<CarCustomization>(g);
         // Nothing is clicked before the first purchase. Choosing the colour is itself the repair.
         return Rigged{[s] { s->CarColorBuyBtn_Click(); }, [s] { s->ColorChangeBtnClick<3>(); }, 500};
     }},
    {"rims on a damaged car index",
     [](test::Garage& g) {
         g.menu->CarCounter = 12;
         auto* s = palette_screen<RimCustomization>(g);
         s->ColorChangeBtnClick<3>();
         return Rigged{[s] { s->CartireColorBuyBtn_Click(); }, [&g] { g.menu->CarCounter = 5; }, 500};
     }},
    {"paint slot outside the twelve",
     [](test::Garage& g) {
         auto* s = palette_screen<CarCustomization>(g);
         s->ColorChangeBtnClick<3>();
         // Set after the colour is chosen, so this is the slot that the purchase sees. The slots
         // run from 0 to 11, which makes 12 the first one outside.
         s->ColorCounter = 12;
         return Rigged{[s] { s->CarColorBuyBtn_Click(); }, [s] { s->ColorCounter = 2; }, 500};
     }},
    {"plate style outside the twelve",
     [](test::Garage& g) {
         auto* s = g.object("Plate")->add_component<NumberPlateCus>();
         s->MenuScScript = g.menu_object;
         s->NumberPCounter = 40;
         return Rigged{[s] { s->NumberPlateBuyBtn_Click(); }, [s] { s->NumberPCounter = 4; }, 500};
     }},
};

TEST(GaragePurchase, NothingIsChargedOrWrittenUnlessItCanBeStored) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Garage g;
        g.prefs.set_int(keys::HighScoreDB, start_coins);
        Rigged r = c.rig(g);
        // Taken after the rig, because opening a screen may write defaults of its own. What
        // differs later was written by the purchase.
        const auto before = snapshot(g.prefs);
        r.buy();
        EXPECT_EQ(g.coins(), start_coins);
        EXPECT_TRUE(snapshot(g.prefs) == before) << "nothing written";
        r.repair();
        // The second purchase shows that the first was refused for the missing piece and not
        // because the button does nothing. The coins go from 10000 to 9500.
        r.buy();
        EXPECT_EQ(g.coins(), start_coins - r.price) << "the same button sells once the piece is there";
    }
}

}  // namespace
}  // namespace ts
