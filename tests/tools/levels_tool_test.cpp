// Runs the real tightspot-levels executable over level files in a scratch content folder.

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace ts {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Checks the level checker from the outside: each test writes level JSON into a temporary content
// folder, starts the built executable through the shell, and reads its exit status and printed
// lines. Levels start from one that passes, and small helpers then edit that JSON tree in place,
// so a test shows only what differs from a good level. The helpers rely on the positions that the
// builders give to objects and components, so a change of order in a builder breaks the tests that
// index into it. The fixture holds the folders and the command line, and a search function picks
// one fault out of the combined output. Status 0 stands for no faults, 1 for faults found and 2
// for bad usage.
std::string quoted(const std::string& s) {
    std::string out = "'";
    // A single quote cannot be escaped inside a single-quoted shell word, so each one closes the
    // word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A small level that holds every rule: the car spawns on the ground, the spot
// is ahead, the windows face opposite ways.
Json good_level() {
    // Its windows, -30..30 and 150..200, do not meet. The reverse one may run past 180 because it
    // still holds the headings from 150 to 180.
    Json script = {{"type", "LevelScript"},       {"camspeed", 20},          {"minianglefrwd", -30},
                   {"Maxanglefrwd", 30},          {"miniangleRev", 150},     {"MaxangleRev", 200},
                   {"forwardparking", true},      {"_Env_Check", 1},         {"parkingArrow", "/Arrows/Parking"},
                   {"groundArrow", "/Arrows/Ground"}, {"IntanstiatePoint", "/Spawn"}, {"_GroundMat_Env_1", "/Ground"},
                   {"Startcam", "/StartView"}};
    // Fills Car_Template_1 to Car_Template_10, since one that is not set is a fault of its own.
    for (int i = 1; i <= 10; ++i) script["Car_Template_" + std::to_string(i)] = "prefabs/car.json";
    // Size and trigger flag are all that differ between the boxes here; a box is solid unless the
    // caller says otherwise.
    auto box = [](Json size, bool trigger = false) {
        return Json{{"type", "BoxCollider"}, {"size", std::move(size)}, {"is_trigger", trigger}};
    };
    // The ground box is 1 high and centred at y -0.5, so its top lies at y 0. The spot is 30 m
    // ahead of the spawn point, with its front zone at z 10 + 1.5 = 11.5 and its back zone at 8.5.
    // The cone fills x 2.8..3.2, y 0..0.8 and z -0.2..0.2, which is why a spawn point at (3.1,
    // 0.5, 0.1) is inside it. Tests reach the zones by index: Front is child 0 of Spot and Back is
    // child 1.
    return Json{{"objects",
                 {{{"name", "Level"}, {"components", {script}}},
                  {{"name", "Spawn"}, {"position", {0, 0, -20}}},
                  {{"name", "StartView"}, {"position", {0, 8, -30}}, {"rotation", {20, 0, 0}}},
                  {{"name", "Ground"},
                   {"tag", "Road"},
                   {"position", {0, -0.5, 0}},
                   {"components", {box({100, 1, 100})}}},
                  {{"name", "Arrows"}, {"children", {{{"name", "Parking"}}, {{"name", "Ground"}}}}},
                  {{"name", "Spot"},
                   {"position", {0, 0, 10}},
                   {"children",
                    {{{"name", "Front"}, {"tag", "ParkF"}, {"position", {0, 1, 1.5}}, {"components", {box({2.5, 2, 1}, true)}}},
                     {{"name", "Back"}, {"tag", "ParkB"}, {"position", {0, 1, -1.5}}, {"components", {box({2.5, 2, 1}, true)}}}}}},
                  {{"name", "Cone"}, {"position", {3, 0.4, 0}}, {"components", {box({0.4, 0.8, 0.4})}}}}}};
}

// Looks only at the top level of the tree, so children such as Front are reached through their
// parent. The result refers into the level itself, and edits through it change that level.
Json& object(Json& level, const std::string& name) {
    for (Json& o : level["objects"])
        if (o["name"] == name) return o;
    // A misspelt name throws, which GoogleTest reports as a failed test, instead of leaving the
    // level quietly unchanged.
    throw std::runtime_error("no object " + name);
}
// Counts on LevelScript being the first component of the object named Level.
Json& script_of(Json& level) { return object(level, "Level")["components"][0]; }
// Appending can move the whole array, so a reference taken earlier from object() or script_of()
// must not be used after this call.
void add(Json& level, Json o) { level["objects"].push_back(std::move(o)); }

void set_spawn(Json& level, float x, float y, float z) { object(level, "Spawn")["position"] = {x, y, z}; }

// The tracker goes in first and the gate last. The case of a tracker without a gate depends on
// that order, as it removes the last object to be left with the tracker alone.
void add_gate(Json& level, Json parameters) {
    add(level, {{"name", "Tracker"},
                {"tag", "GateTracker"},
                {"position", {0, 1, 0}},
                {"components", {{{"type", "BoxCollider"}, {"size", {4, 2, 1}}, {"is_trigger", true}}}}});
    Json gate = {{"name", "Gate"}, {"tag", "Gate"}, {"position", {0, 0, 3}}};
    // Null parameters give a gate with no Animator at all, which is a different fault from an
    // Animator that lacks a parameter.
    if (!parameters.is_null()) gate["components"] = {{{"type", "Animator"}, {"parameters", std::move(parameters)}}};
    add(level, std::move(gate));
}

// Builds a trigger zone whose box is component 0, so the extra components start at index 1. Tests
// that remove or edit an extra use that index.
Json trigger(const std::string& name, const std::string& tag, Json position, Json extra = Json::array()) {
    Json components = {{{"type", "BoxCollider"}, {"size", {3, 2, 3}}, {"is_trigger", true}}};
    // The extras must come as an array even when there is only one, because the loop would walk
    // over the values of a lone object.
    for (Json& c : extra) components.push_back(std::move(c));
    return {{"name", name}, {"tag", tag}, {"position", std::move(position)}, {"components", components}};
}

// A traffic car on a two-point path with its start zone, and a platform
// with its exit zone: everything the checker asks of them.
void add_world(Json& level) {
    // The wheel paths start with "./" and name children of the car itself, so they must match the
    // names given in the loop below.
    Json driver = {{"type", "AICarScript"}, {"PathGroup", "/Path"}, {"wheelFL", "./FL"}, {"wheelFR", "./FR"},
                   {"wheelRL", "./RL"},     {"wheelRR", "./RR"},    {"topSpeed", 20},    {"distFrompath", 2}};
    Json wheels = Json::array();
    for (const char* w : {"FL", "FR", "RL", "RR"})
        wheels.push_back({{"name", w}, {"components", {{{"type", "WheelCollider"}}}}});
    // The driver comes third, after the body and the box, and the traffic cases edit it as
    // components[2]. The car stands at x 30, well to the side of the line from the spawn point to
    // the spot.
    add(level, {{"name", "Traffic"},
                {"tag", "Traffic"},
                {"position", {30, 0, 0}},
                {"components", {{{"type", "Rigidbody"}}, {{"type", "BoxCollider"}, {"size", {1.8, 1, 4}}}, driver}},
                {"children", wheels}});
    // Both points lie straight ahead of the car on x 30, at z 20 and then 40.
    add(level, {{"name", "Path"},
                {"children", {{{"name", "P0"}, {"position", {30, 0, 20}}}, {{"name", "P1"}, {"position", {30, 0, 40}}}}}});
    // Sits between the spawn point at z -20 and the spot at z 10, and refers to the traffic car by
    // its path.
    add(level, trigger("StartZone", "StartAi", {0, 1, -10}, {{{"type", "AIStartScript"}, {"AICarScriptScript", "/Traffic"}}}));
    // After the zone's box the Animator is component 1 and elevatingcollider is component 2; the
    // case without an Animator erases index 1.
    add(level, trigger("Lift", "SliderGo", {-30, 0, 0},
                       {{{"type", "Animator"}, {"enabled", false}}, {{"type", "elevatingcollider"}}}));
    // trigger() takes no children, so the deck is put in once the platform is part of the level.
    object(level, "Lift")["children"] = {{{"name", "Deck"}}};
    // This zone is what releases the platform: with it inactive the checker reports that the
    // platform has no release.
    add(level, trigger("LiftExit", "SliderExit", {-30, 0, 30}));
}

// A marked spot (a painted plane beside the parking arrow) of the given size,
// and a long, wide car as the sixth template.
void mark_spot(Json& level, float width, float length) {
    // The plane's scale gives the spot's size in metres: a length of 5.1 is reported as 5.1 m
    // long. The position equals that of the Spot object, so the parking zones stay on the marking.
    add(level, {{"name", "Marked"},
                {"position", {0, 0, 10}},
                {"children",
                 {{{"name", "Arrow"}},
                  {{"name", "Paint"},
                   {"scale", {width, 1, length}},
                   {"components", {{{"type", "MeshFilter"}, {"mesh", "plane"}}}}}}}});
    // The arrow has to move along with the marking, because the painted plane belongs to the spot
    // by being beside the parking arrow.
    script_of(level)["parkingArrow"] = "/Marked/Arrow";
    // Only the sixth template becomes the van, so the size faults must name Car_Template_6.
    script_of(level)["Car_Template_6"] = "prefabs/van.json";
}

// GoogleTest makes a new fixture for each test, so no test sees the levels of another. The exact
// file counts that the tests expect depend on this.
class LevelsTool : public ::testing::Test {
protected:
    void SetUp() override {
        // A car with no components is enough for a template that only has to be built; the van is
        // there for the tests that need a measured size.
        content.write("prefabs/car.json", R"({ "name": "Car", "components": [] })");
        // 1.9 m wide and 4.9 m long, with a wider bumper sensor that is not the body.
        content.write("prefabs/van.json", R"({ "name": "Van", "components": [
            { "type": "BoxCollider", "center": [0, 1, 0], "size": [1.9, 1.3, 4.9] } ],
            "children": [ { "name": "Sensor", "position": [0, 0, 2.6], "components": [
            { "type": "BoxCollider", "is_trigger": true, "size": [2.4, 1, 1.6] } ] } ] })");
    }

    struct Run {
        int status;
        std::string output;  // stdout and stderr together
    };

    // The arguments go to the shell as they are, so callers must quote each path. The output file
    // lies outside the content folder and is overwritten by each run.
    Run run(const std::string& args) {
        const fs::path out = scratch.path() / "output.txt";
        // The file redirection has to come before 2>&1; the other way round, stderr would not
        // reach the file.
        const std::string cmd = quoted(std::string(TS_BIN_DIR) + "/tightspot-levels") + " " + args + " >" +
                                quoted(out.string()) + " 2>&1";
        // The value is a wait status, not an exit code, and has to be unpacked before it is
        // compared.
        const int raw = std::system(cmd.c_str());
        std::ifstream in(out, std::ios::binary);
        // A run that did not end by a normal exit gives -1, a status no test accepts.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    }

    // The start views are judged against the real gameplay scene's controls;
    // the small levels here frame theirs only where a test is about them.
    static std::string hud_arg() { return " --hud-from " + quoted(TS_CONTENT_DIR); }
    // With no file named after these options the tool checks every level in the folder. The string
    // has no trailing space, so callers add one before anything that follows.
    std::string dir_arg() { return "--content-dir " + quoted(content.path().string()) + " --skip-start-views"; }

    // The returned path is also the text the tool prints in front of a fault, so tests pass it on
    // to fault_line().
    fs::path write_level(const std::string& name, const std::string& text) {
        return content.write("levels/" + name + ".json", text);
    }

    test::TempDir content;
    test::TempDir scratch;
};

// The line "FILE: OBJECT: ..." that holds `what`, or an empty string.
std::string fault_line(const std::string& output, const std::string& file, const std::string& object,
                       const std::string& what) {
    std::istringstream in(output);
    // The closing ": " makes the object match as a whole: a search for /Traffic does not accept a
    // line about /Traffic/North.
    const std::string head = file + ": " + object + ": ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0 && line.find(what) != std::string::npos) return line;
    return {};
}

// Every case changes one thing in a fresh good level and expects exactly one fault, so a change
// that also upsets a second rule fails the test.
TEST_F(LevelsTool, EachFaultNamesTheFileAndTheObject) {
    // One bad prefab is used as a car template and the other is placed in the level. The first is
    // reported on the LevelScript that names it, the second as a load error inside the prefab.
    content.write("prefabs/broken.json", R"({ "name": "Broken", "components": [ { "type": "NoSuchType" } ] })");
    content.write("prefabs/neon.json", R"({ "name": "Neon", "components": [ { "type": "Neon" } ] })");
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        // Holds the path of the object at fault, or a bare name such as LevelScript, ParkB or Gate
        // when the thing itself is absent and has no path.
        std::string object;
        std::string what;
    };
    // Expected texts are fragments, long enough to show the numbers that matter. For example, a
    // forward window of -30..30 and a reverse window of 20..200 share 20..30, and that range has
    // to appear.
    const Case cases[] = {
        {"no_level_script", [](Json& l) { object(l, "Level").erase("components"); }, "LevelScript",
         "no object holds a LevelScript"},
        {"two_level_scripts", [](Json& l) { add(l, {{"name", "Other"}, {"components", {script_of(l)}}}); }, "/Other",
         "a second LevelScript"},
        {"inactive_level_script", [](Json& l) { object(l, "Level")["active"] = false; }, "/Level", "inactive"},
        {"spawn_point_unset", [](Json& l) { script_of(l).erase("IntanstiatePoint"); }, "/Level",
         "LevelScript.IntanstiatePoint is not set"},
        {"ground_arrow_unset", [](Json& l) { script_of(l)["groundArrow"] = ""; }, "/Level",
         "LevelScript.groundArrow is not set"},
        {"car_template_unset", [](Json& l) { script_of(l).erase("Car_Template_7"); }, "/Level",
         "LevelScript.Car_Template_7 is not set"},
        {"car_template_broken", [](Json& l) { script_of(l)["Car_Template_2"] = "prefabs/broken.json"; }, "/Level",
         "LevelScript.Car_Template_2 \"prefabs/broken.json\" cannot be built"},
        {"reference_to_nothing", [](Json& l) { script_of(l)["Startcam"] = "/Nowhere"; }, "/Level",
         "does not load: LevelScript.Startcam \"/Nowhere\": no object at this path"},
        {"no_park_b", [](Json& l) { object(l, "Spot")["children"].erase(1); }, "ParkB",
         "no parking zone is tagged \"ParkB\""},
        {"park_f_not_a_trigger",
         [](Json& l) { object(l, "Spot")["children"][0]["components"][0]["is_trigger"] = false; }, "/Spot/Front",
         "no enabled trigger collider"},
        {"windows_overlap", [](Json& l) { script_of(l)["miniangleRev"] = 20; }, "/Level",
         "the forward window -30..30 and the reverse window 20..200 overlap at 20..30"},
        {"windows_share_an_end",
         [](Json& l) {
             // The windows meet at one heading only, 30, and that already counts as an overlap.
             script_of(l)["miniangleRev"] = 30;
             script_of(l)["MaxangleRev"] = 180;
         },
         "/Level", "overlap at 30..30"},
        // Written as 0..360 headings: the yaw never goes past 180.
        {"reverse_window_out_of_range",
         [](Json& l) {
             script_of(l)["forwardparking"] = false;
             script_of(l)["miniangleRev"] = 190;
             script_of(l)["MaxangleRev"] = 350;
         },
         "/Level", "the reverse window 190..350 holds no heading between -180 and 180"},
        {"forward_window_backwards",
         [](Json& l) {
             // Swapping the limits leaves a window from 30 down to -30, which no heading can
             // satisfy.
             script_of(l)["minianglefrwd"] = 30;
             script_of(l)["Maxanglefrwd"] = -30;
         },
         "/Level", "the forward window 30..-30 holds no heading"},
        {"spawn_inside_a_box", [](Json& l) { set_spawn(l, 3.1f, 0.5f, 0.1f); }, "/Spawn",
         "the spawn point (3.1, 0.5, 0.1) is inside the BoxCollider of /Cone"},
        {"spawn_inside_a_scaled_rotated_child_box",
         [](Json& l) {
             // The wall runs along z once turned: 8 long, 0.5 thick.
             add(l, {{"name", "Walls"},
                     {"position", {20, 0, 0}},
                     {"rotation", {0, 90, 0}},
                     {"scale", {4, 1, 1}},
                     {"children",
                      {{{"name", "Wall"},
                        {"components", {{{"type", "BoxCollider"}, {"size", {2, 3, 0.5}}, {"center", {0, 1.5, 0}}}}}}}}});
             // Scale turns the length 2 into 8 and the quarter turn lays it along z, so the wall
             // fills x 19.75..20.25 and z -4..4. Without the scale it would end at z 1, and
             // without the turn it would be 0.5 deep in z; the point at z 3.5 is inside only if
             // both are applied.
             set_spawn(l, 20.1f, 0.5f, 3.5f);
         },
         "/Spawn", "inside the BoxCollider of /Walls/Wall"},
        {"spawn_inside_a_capsule",
         [](Json& l) {
             add(l, {{"name", "Post"},
                     {"position", {-5, 0, 0}},
                     {"components", {{{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 4}}}}});
             // Tests the rounded end: with the caps counted in the height of 4, the top cap is
             // centred at y 1.5, and the point is 0.2 aside and 0.2 above, about 0.28 away and
             // within the radius of 0.5.
             set_spawn(l, -5.2f, 1.7f, 0);
         },
         "/Spawn", "inside the CapsuleCollider of /Post"},
        {"gate_tracker_without_gate", [](Json& l) { add_gate(l, nullptr); l["objects"].erase(l["objects"].size() - 1); },
         "Gate", "the GateTracker zone /Tracker needs an active object tagged \"Gate\""},
        {"gate_without_animator", [](Json& l) { add_gate(l, nullptr); }, "/Gate", "has no Animator"},
        {"gate_animator_without_down", [](Json& l) { add_gate(l, {"Up", "Down"}); }, "/Gate",
         "the gate's Animator has no \"down\" parameter"},
        // Numbers that do not fit are load errors, not wrapped values or infinities that play.
        {"whole_number_beyond_int", [](Json& l) { script_of(l)["_groundMatid"] = 4294967296LL; }, "/Level",
         "does not load: LevelScript._groundMatid: 4294967296 is out of range for a whole number"},
        {"float_beyond_float", [](Json& l) { script_of(l)["camspeed"] = 1e300; }, "/Level",
         "does not load: LevelScript.camspeed: 1e+300 is out of range for a float"},
        {"position_beyond_float", [](Json& l) { object(l, "Cone")["position"] = {3, 1e39, 0}; }, "/Cone",
         "does not load: position: 1e+39 is out of range for a float"},
        {"nesting_too_deep",
         [](Json& l) {
             Json deep = {{"name", "Deep"}};
             // Each pass wraps the previous result in a new parent, which leaves a chain of 301
             // objects, well past the limit.
             for (int i = 0; i < 300; ++i) deep = {{"name", "Deep"}, {"children", {deep}}};
             add(l, deep);
         },
         // The loader's limit is 128 levels: the fault is on the deepest object it accepted.
         [] {
             // The expected path is built on the spot by a lambda that is called at once, as it
             // repeats the same name 128 times.
             std::string p;
             for (int i = 0; i < 128; ++i) p += "/Deep";
             return p;
         }(),
         "does not load: children: objects nest more than 128 deep"},
        {"trigger_tag_nothing_knows",
         [](Json& l) { add(l, trigger("Zone3", "Parking3", {5, 1, 5})); }, "/Zone3",
         "a trigger tagged \"Parking3\", a tag no zone of the game reacts to"},
        {"traffic_path_without_points",
         [](Json& l) {
             add_world(l);
             // The Path object itself stays, so the reference to it still resolves and the missing
             // points are the only fault.
             object(l, "Path").erase("children");
         },
         "/Traffic", "the traffic path /Path has no points, so the car never steers"},
        {"traffic_without_path",
         [](Json& l) {
             add_world(l);
             object(l, "Traffic")["components"][2].erase("PathGroup");
         },
         "/Traffic", "AICarScript.PathGroup is not set"},
        {"traffic_wheel_unset",
         [](Json& l) {
             add_world(l);
             object(l, "Traffic")["components"][2].erase("wheelRR");
         },
         "/Traffic", "AICarScript.wheelRR is not set"},
        {"traffic_never_reaching_a_waypoint",
         [](Json& l) {
             add_world(l);
             object(l, "Traffic")["components"][2]["distFrompath"] = 0;
         },
         "/Traffic", "AICarScript.distFrompath is 0, so the car never reaches a waypoint"},
        {"traffic_loop_without_reset_point",
         [](Json& l) {
             add_world(l);
             // The driver from add_world() has no ResetPoint, so turning the loop on is enough to
             // make one required.
             object(l, "Traffic")["components"][2]["CarInLoopBool"] = true;
         },
         "/Traffic", "ResetPoint is not"},
        {"start_zone_naming_no_driver",
         [](Json& l) {
             add_world(l);
             // The script stays but names nobody; the next case takes the script away altogether.
             // Both must give the same message.
             object(l, "StartZone")["components"][1].erase("AICarScriptScript");
         },
         "/StartZone", "the start zone names no traffic driver"},
        {"start_zone_without_its_script",
         [](Json& l) {
             add_world(l);
             object(l, "StartZone")["components"].erase(1);
         },
         "/StartZone", "the start zone names no traffic driver"},
        {"blocker_that_never_moves",
         [](Json& l) {
             // The box is 1.2 high and centred on the ground, so its top is at 0.6, the height in
             // the expected message.
             add(l, {{"name", "Blocker"},
                     {"position", {0, 0, -5}},
                     {"components",
                      {{{"type", "BoxCollider"}, {"size", {5, 1.2, 0.6}}},
                       {{"type", "Roadblocker"}, {"upanim", false}, {"downanim", false}}}}});
         },
         "/Blocker", "it never moves (neither upanim nor downanim is set), and at its lowest its top is 0.6 m above"},
        {"platform_without_release",
         [](Json& l) {
             add_world(l);
             // An inactive exit zone counts as none, so the platform is reported although the
             // object is still in the file.
             object(l, "LiftExit")["active"] = false;
         },
         "/Lift", "the platform has no release"},
        {"platform_without_animator",
         [](Json& l) {
             add_world(l);
             object(l, "Lift")["components"].erase(1);
         },
         "/Lift", "the platform has no Animator"},
        {"spot_shorter_than_the_longest_car",
         [](Json& l) { mark_spot(l, 3, 5.1f); }, "/Marked",
         "the spot is 5.1 m long; Car_Template_6 is 4.9 m, so it needs at least 5.2"},
        {"spot_narrower_than_the_widest_car",
         [](Json& l) { mark_spot(l, 2.1f, 5.6f); }, "/Marked",
         "the spot is 2.1 m wide; Car_Template_6 is 1.9 m, so it needs at least 2.2"},
        {"traffic_beside_the_start",
         [](Json& l) {
             add_world(l);
             // Puts the traffic car 4 m aside and 3 m ahead of the spawn point, 5 m between the
             // two positions. The expected 0.5 m is therefore not a distance from centre to
             // centre.
             object(l, "Traffic")["position"] = {4, 0, -17};
         },
         "/Traffic", "the traffic car stands 0.5 m from the car at the start; it needs two car lengths"},
        {"wall_at_the_bumper",
         [](Json& l) {
             // The near face is at z -16.7, 3.3 m ahead of the spawn point. The expected text
             // begins after the distance, so the test does not fix that number.
             add(l, {{"name", "Kerbstone"}, {"position", {0, 0.5, -16.5}}, {"components", {{{"type", "BoxCollider"}, {"size", {3, 1, 0.4}}}}}});
         },
         "/Spawn", "ahead before /Kerbstone, so the first press of the gas hits it"},
        {"fault_inside_a_prefab",
         [](Json& l) { add(l, {{"name", "Sign"}, {"prefab", "prefabs/neon.json"}}); }, "/Neon",
         "does not load: in prefabs/neon.json: Neon: unknown type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built again for each case, so that one change cannot carry over into the next.
        Json level = good_level();
        c.change(level);
        const fs::path file = write_level(c.name, level.dump(1));
        // Files of earlier cases remain in the levels folder, so the file is named here; a check
        // of the whole folder would count them too.
        const Run r = run(dir_arg() + " " + quoted(file.string()));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(fault_line(r.output, file.string(), c.object, c.what), "") << r.output;
        EXPECT_NE(r.output.find("1 level file checked, 1 fault in 1 file"), std::string::npos) << r.output;
    }
}

// A file that cannot be loaded must not stop the run: all three are reported. Where no object can
// be blamed, the fault names "(file)" in its place.
TEST_F(LevelsTool, FilesThatDoNotLoadAreFaults) {
    const fs::path broken = write_level("broken", R"({ "objects": [ { "name": "Level", )");
    const fs::path unknown = write_level("unknown", R"({ "objects": [ { "name": "Sign", "components": [ { "type": "Neon" } ] } ] })");
    // Never written, so the tool is given a path with nothing behind it.
    const fs::path missing = content.path() / "levels" / "missing.json";
    const Run r = run(dir_arg() + " " + quoted(broken.string()) + " " + quoted(unknown.string()) + " " +
                      quoted(missing.string()));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(fault_line(r.output, broken.string(), "(file)", "does not load: JSON"), "") << r.output;
    EXPECT_NE(fault_line(r.output, unknown.string(), "/Sign", "does not load: Neon: unknown type"), "") << r.output;
    EXPECT_NE(fault_line(r.output, missing.string(), "(file)", "cannot be read"), "") << r.output;
    EXPECT_NE(r.output.find("3 level files checked, 3 faults in 3 files"), std::string::npos) << r.output;
}

// The counterpart to the fault cases: levels close to the limits must produce no output beyond the
// summary line.
TEST_F(LevelsTool, GoodLevelsAndNearMissesPass) {
    write_level("plain", good_level().dump());

    Json near = good_level();
    // Reverse parking, a reverse window that reaches past 180, a gate, and a
    // spawn point that only just misses a turned box.
    script_of(near)["forwardparking"] = false;
    script_of(near)["ReverseParkingBool"] = true;
    // The lower-case "down" is what counts; the same gate with "Down" is a fault.
    add_gate(near, {"Up", "down"});
    // Turned a quarter, the box covers x 8..12 and z 9.5..10.5, so the spawn point at z 11.5 is 1
    // m clear of it. Unturned it would reach z 12 and hold the point.
    add(near, {{"name", "Barrier"},
               {"position", {10, 0, 10}},
               {"rotation", {0, 90, 0}},
               {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 4}}}}}});
    // This box does surround the spawn point, but a trigger is not solid and its tag is a known
    // one.
    add(near, {{"name", "Zone"},
               {"tag", "TranON"},
               {"position", {10, 0, 11.5}},
               {"components", {{{"type", "BoxCollider"}, {"size", {3, 3, 3}}, {"is_trigger", true}}}}});
    // The sphere is centred right on the spawn point and passes only because its object is
    // inactive.
    add(near, {{"name", "Hidden"},
               {"active", false},
               {"position", {10, 0, 11.5}},
               {"components", {{{"type", "SphereCollider"}, {"radius", 2}}}}});
    set_spawn(near, 10, 0.2f, 11.5f);
    write_level("near_misses", near.dump());

    Json world = good_level();
    add_world(world);
    // Just room for the longest and widest car.
    mark_spot(world, 2.2f, 5.2f);
    write_level("world", world.dump());
    // A traffic path of one point plays: the car drives to it and stops.
    Json one_point = good_level();
    add_world(one_point);
    object(one_point, "Path")["children"].erase(1);
    write_level("one_point", one_point.dump());
    // Only level files may count: this one lies in the same folder, and the total has to stay at
    // 4.
    content.write("levels/notes.txt", "not a level");

    const Run r = run(dir_arg());
    EXPECT_EQ(r.status, 0) << r.output;
    // Compares the whole output, so a single extra line, even a harmless one, fails the test.
    EXPECT_EQ(r.output, "tightspot-levels: 4 level files checked, no faults\n");
}

// Small broken levels in tests/tools/data/levels/levels/, each with one
// thing that breaks it in play, beside a good one that does all of them
// right; the checker names each fault on the object that has it.
TEST_F(LevelsTool, BrokenLevelFilesAreNamedForWhatBreaksThem) {
    // Found from the path of this source file, so the data folder must stay beside it.
    const fs::path data = fs::path(__FILE__).parent_path() / "data" / "levels";
    const struct {
        const char* file;
        // Shown only in the trace of a failing case; nothing is compared with it.
        const char* proves;
        std::string object;
        std::string what;
        // The number of lines expected for the file. It is 2 where both parking zones lie off the
        // marking, which makes 8 + 2 = 10 faults over the nine broken files.
        int faults;
    } cases[] = {
        {"fly_in_never_ends", "a fly-in speed of 0 never hands over the controls", "/Level",
         "LevelScript.camspeed is 0, so the start camera never reaches the car and the controls never appear", 1},
        {"spawn_on_mud", "a failure zone under the car where it appears", "/Spawn",
         "the car appears on the failure zone /Mud, so the level fails at once", 1},
        {"head_on_traffic", "two traffic cars in one lane, opposite ways", "/Traffic/North",
         "the traffic cars /Traffic/North and /Traffic/South drive head on in one lane at (30, 0)", 1},
        {"reset_backwards", "a looping car's reset point facing away from its way", "/LoopReset",
         "the reset point faces 180 degrees away from /LoopPath/P0, the waypoint the looping car /Traffic/Loop drives to", 1},
        {"spot_walled_in", "walls on every side of the spot", "/Spawn",
         "the spot at (0, 10) cannot be reached from the spawn point (0, -20): solid things close every way to it "
         "for a car 1.8 m wide", 1},
        {"traffic_through_barrier", "a barrier across a traffic car's way", "/Traffic/Car",
         "the traffic car's way runs through /RoadBarrier at (30, -0.8)", 1},
        {"window_flipped", "the forward window round the reverse heading", "/Level",
         "the forward window 165..195 faces away from the way in: by the ground arrow /GroundArrow the car parks at 0 degrees", 1},
        {"blocker_never_sinks", "a road blocker whose lowest height is above the road", "/Blocker",
         "at its lowest its top is 1.1 m above the ground, so the way it closes never opens", 1},
        {"zones_off_the_spot", "parking zones beside the marked spot", "/ParkingSpot/ParkF",
         "the parking zone is 10.5 m off the marked spot /ParkingSpot/Marking", 2},
    };
    const Run r = run("--content-dir " + quoted(data.string()) + " --skip-start-views");
    EXPECT_EQ(r.status, 1) << r.output;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.proves);
        const std::string file = (data / "levels" / (std::string(c.file) + ".json")).string();
        EXPECT_NE(fault_line(r.output, file, c.object, c.what), "") << r.output;
        int lines = 0;
        // Counts the lines that begin with this file's path, so an additional fault is noticed
        // even when the expected one is present.
        for (size_t at = r.output.find(file + ": "); at != std::string::npos; at = r.output.find(file + ": ", at + 1)) ++lines;
        EXPECT_EQ(lines, c.faults) << r.output;
    }
    const std::string good = (data / "levels" / "good.json").string();
    // A level without faults is not mentioned at all, so its path must be absent from the output.
    EXPECT_EQ(r.output.find(good), std::string::npos) << "the good level plays\n" << r.output;
    EXPECT_NE(r.output.find("10 level files checked, 10 faults in 9 files"), std::string::npos) << r.output;
}

// The chase view starts looking the way the car is geared: the start gear
// must be the one the level's route drives off in.
TEST_F(LevelsTool, TheStartGearIsTheRoutesFirstMove) {
    const fs::path routes = scratch.path() / "routes";
    // Opening a file for writing does not create its folder, so this has to come first.
    fs::create_directories(routes);
    // The stream is a temporary that closes at the end of the statement, so the route is on disk
    // before the tool runs. A route belongs to the level with the same base name.
    std::ofstream(routes / "backs_off.route") << "# by hand\nspeed 1\nreverse\nto 0 -25\n";
    std::ofstream(routes / "drives_off.route") << "# by hand\nspeed 1\nto 0 0\n";
    // The good level does not set ReverseParkingBool, so its car starts in drive, while the route
    // first backs from z -20 to -25.
    write_level("backs_off", good_level().dump());
    Json reversing = good_level();
    // The opposite mismatch: the car starts in reverse and the route goes forwards from z -20 to
    // 0.
    script_of(reversing)["ReverseParkingBool"] = true;
    write_level("drives_off", reversing.dump());
    Json geared = good_level();
    script_of(geared)["ReverseParkingBool"] = true;
    write_level("geared", geared.dump());  // no route: nothing to compare with

    const Run r = run(dir_arg() + " --routes " + quoted(routes.string()));  // the gear, not the views
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string dir = (content.path() / "levels").string();
    EXPECT_NE(fault_line(r.output, dir + "/backs_off.json", "/Level", "the route backs off first but the car starts in drive"), "")
        << r.output;
    EXPECT_NE(fault_line(r.output, dir + "/drives_off.json", "/Level", "the car starts in reverse (ReverseParkingBool) but its route drives forwards first"), "")
        << r.output;
    EXPECT_NE(r.output.find("3 level files checked, 2 faults in 2 files"), std::string::npos) << r.output;
}

// The opening view shows the car and the spot, each clear of every control
// at every screen shape, big enough to make out and not behind a wall.
TEST_F(LevelsTool, StartViewsShowTheCarAndTheSpotClearOfTheControls) {
    // Moves the start view high up and to the side, looking steeply down. The middle of the view
    // meets the ground near (-4, 0, -8), between the car at z -20 and the spot at z 10.
    const auto framed = [] {
        Json l = good_level();
        object(l, "StartView")["position"] = {-18.09, 50.64, -20.18};
        object(l, "StartView")["rotation"] = {69.84, 50, 0};
        return l;
    };
    write_level("framed", framed().dump());
    // Has no object field, because all these faults are reported on /StartView.
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string what;
    };
    const Case cases[] = {
        {"facing_away", [](Json& l) { object(l, "StartView")["rotation"] = {69.84, 230, 0}; },
         "the start view shows the car partly outside the view at 1280x720"},
        {"spot_under_the_steering_wheel",
         // Turned so the spot falls in the bottom left corner.
         [](Json& l) { object(l, "StartView")["rotation"] = {60, 80, 0}; },
         "the start view shows the spot under /Canvas/ControlsBTnPanel/CarControls/MobileBtn/RegularSteering at 1280x720"},
        {"spot_a_speck",
         [](Json& l) {
             // About three times as high with the same rotation, so the spot shrinks. The expected
             // text stops before the measured size.
             object(l, "StartView")["position"] = {-54, 150, -20};
         },
         "the start view shows the spot only"},
        {"through_a_wall",
         [](Json& l) {
             // The wall stands about halfway along the line from the view at (-18.09, 50.64,
             // -20.18) to the car at (0, 0, -20), whose middle is near (-9, 25, -20).
             add(l, {{"name", "Wall"}, {"position", {-9, 26, -20}}, {"components", {{{"type", "BoxCollider"}, {"size", {0.5, 6, 6}}}}}});
         },
         "the start view looks at the car through /Wall"},
    };
    std::vector<std::pair<fs::path, std::string>> expected;
    for (const Case& c : cases) {
        Json level = framed();
        c.change(level);
        expected.emplace_back(write_level(c.name, level.dump()), c.what);
    }
    // Leaves dir_arg() out because it would skip the very check under test. One run covers all the
    // levels, so each fault is looked up by its file.
    const Run r = run("--content-dir " + quoted(content.path().string()) + hud_arg());
    EXPECT_EQ(r.status, 1) << r.output;
    for (const auto& [file, what] : expected)
        EXPECT_NE(fault_line(r.output, file.string(), "/StartView", what), "") << what << "\n" << r.output;
    EXPECT_EQ(r.output.find("framed.json"), std::string::npos) << "the framed level passes\n" << r.output;
}

// Without the gameplay scene's controls no start view can be judged: that
// is a fault, not a pass.
TEST_F(LevelsTool, NoControlsToJudgeTheStartViewsByIsAFault) {
    write_level("plain", good_level().dump());
    // Neither skips the start views nor says where the controls are, and the scratch content
    // folder has no scene to take them from.
    const Run r = run("--content-dir " + quoted(content.path().string()) + " " + quoted(content.path().string() + "/levels/plain.json"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("the start views cannot be checked: no gameplay scene in"), std::string::npos) << r.output;
}

TEST_F(LevelsTool, ChecksEveryLevelOfTheContentFolderByDefault) {
    write_level("a_good", good_level().dump());
    Json bad = good_level();
    // Removes the front zone, child 0 of the spot. With the zone gone, the fault is listed under
    // the tag ParkF instead of a path.
    object(bad, "Spot")["children"].erase(0);
    const fs::path bad_file = write_level("b_bad", bad.dump());

    const Run r = run(dir_arg());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(fault_line(r.output, bad_file.string(), "ParkF", "no parking zone"), "") << r.output;
    EXPECT_EQ(r.output.find("a_good"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("2 level files checked, 1 fault in 1 file"), std::string::npos) << r.output;
}

// SetUp() writes prefabs only, so there are no levels to find, and that must not count as an
// error.
TEST_F(LevelsTool, NoLevelsYetPasses) {
    const Run r = run(dir_arg());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "tightspot-levels: 0 level files checked, no faults\n");
}

// Covers an unknown option, an option without its value and a content folder that does not exist.
// Status 2 keeps these apart from the 1 that reports faults in levels.
TEST_F(LevelsTool, BadUsageExitsWithTwo) {
    // The first two are made std::string by hand because all the elements of the braced list must
    // have one type, and the third already is one.
    for (const std::string& args : {std::string("--verbose"), std::string("--content-dir"),
                                   "--content-dir " + quoted((content.path() / "nowhere").string())}) {
        SCOPED_TRACE(args);
        const Run r = run(args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("usage: tightspot-levels"), std::string::npos) << r.output;
    }
}

}  // namespace
}  // namespace ts
