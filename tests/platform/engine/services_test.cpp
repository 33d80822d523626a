// The engine's services: owned, one of each type, found by the type they were
// made as, and ended newest first once every scene object is gone.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

using Record = std::vector<std::string>;

// A service that writes down its end, what it could still find then, and
// uses the engine's log and task queue on its way out.
template <int N>
struct Probe {
    Engine& engine;
    Record& record;
    int value = 0;
    Probe(Engine& e, Record& r, int v = 0) : engine(e), record(r), value(v) { record.push_back(name() + " made"); }
    ~Probe() {
        std::string line = name() + " gone, sees";
        if (engine.service<Probe<1>>()) line += " 1";
        if (engine.service<Probe<2>>()) line += " 2";
        if (engine.service<Probe<3>>()) line += " 3";
        record.push_back(line);
        engine.log().write(line);
        engine.post([] {});
    }
    static std::string name() { return "probe " + std::to_string(N); }
};

// A scene object's component that looks for the services as it goes.
class Watcher : public Behaviour {
public:
    Record* record = nullptr;
    ~Watcher() override {
        if (!record) return;
        std::string line = "object gone, sees";
        if (engine().service<Probe<1>>()) line += " 1";
        if (engine().service<Probe<2>>()) line += " 2";
        if (engine().service<Probe<3>>()) line += " 3";
        record->push_back(line);
    }
};

TEST(EngineServices, EndNewestFirstAfterTheSceneObjects) {
    Record record;
    {
        test::EngineFixture f;
        Engine& e = *f.engine;
        e.emplace_service<Probe<1>>(e, record);
        e.add_service(std::make_unique<Probe<2>>(e, record));
        // Objects go first whenever they were made, even before a service.
        e.create_object("Early")->add_component<Watcher>()->record = &record;
        e.emplace_service<Probe<3>>(e, record);
        e.create_object("Late")->add_component<Watcher>()->record = &record;
        f.frames(2);
    }
    EXPECT_EQ(record, (Record{"probe 1 made", "probe 2 made", "probe 3 made",
                              "object gone, sees 1 2 3", "object gone, sees 1 2 3",
                              "probe 3 gone, sees 1 2", "probe 2 gone, sees 1", "probe 1 gone, sees"}));
}

TEST(EngineServices, OneOfEachType) {
    Record record;
    test::EngineFixture f;
    Engine& e = *f.engine;
    Probe<1>& first = e.emplace_service<Probe<1>>(e, record, 7);
    // Both ways in refuse a second one; the first stays as it was.
    const struct {
        const char* way;
        void (*add)(Engine&, Record&);
    } cases[] = {
        {"emplace", [](Engine& en, Record& r) { en.emplace_service<Probe<1>>(en, r, 8); }},
        {"add", [](Engine& en, Record& r) { en.add_service(std::make_unique<Probe<1>>(en, r, 9)); }},
    };
    for (const auto& c : cases) {
        try {
            c.add(e, record);
            ADD_FAILURE() << c.way << ": a second service was taken";
        } catch (const std::logic_error& err) {
            EXPECT_NE(std::string(err.what()).find("already has a ts::(anonymous namespace)::Probe<1> service"),
                      std::string::npos)
                << c.way << ": " << err.what();
        }
        EXPECT_EQ(e.service<Probe<1>>(), &first) << c.way;
        EXPECT_EQ(first.value, 7) << c.way;
    }
    // The refused emplace never built its object; the refused add ended the one it was given.
    EXPECT_EQ(record, (Record{"probe 1 made", "probe 1 made", "probe 1 gone, sees 1"}));
}

struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

TEST(EngineServices, AMissingServiceIsNullOrANamedFault) {
    test::EngineFixture f;
    Engine& e = *f.engine;
    EXPECT_EQ(e.service<Derived>(), nullptr);
    EXPECT_THROW(
        {
            try {
                e.required_service<Derived>();
            } catch (const std::logic_error& err) {
                EXPECT_STREQ(err.what(), "the engine has no ts::(anonymous namespace)::Derived service");
                throw;
            }
        },
        std::logic_error);
    EXPECT_THROW(e.add_service(std::unique_ptr<Derived>()), std::logic_error);
    EXPECT_EQ(e.service<Derived>(), nullptr) << "a null service is not taken";

    // Found by the type it was made as, not by its bases.
    Derived& d = e.emplace_service<Derived>();
    EXPECT_EQ(e.service<Derived>(), &d);
    EXPECT_EQ(&e.required_service<Derived>(), &d);
    EXPECT_EQ(e.service<Base>(), nullptr);
}

}  // namespace
}  // namespace ts
