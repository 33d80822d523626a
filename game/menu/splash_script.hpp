#pragma once
// Scene 0: the studio splash, then the game splash, the device's memory
// class, and the asynchronous load of the menu. Also the one persistent
// object that survives every scene load.

#include "platform/engine/game_object.hpp"

namespace ts {

// "LowerDvc" for a memory size in MB: 1 up to 2048 (and for no report at
// all), 3 up to 3072, 4 above.
int memory_class(int memory_mb);

class SplashScript : public Behaviour {
public:
    Ref<GameObject> CompnaySplash;
    Ref<GameObject> GameSplash;

    void awake() override;
    void start() override;
    void DelaLoadLevelCall();
    Routine Load();
    Routine LoadNewScene();

    static void describe(Describe<SplashScript>& d);
};

class GmeObjNotDesScriptt : public Behaviour {
public:
    static Ref<GmeObjNotDesScriptt> _instance;

    void awake() override;
    // The one instance, looked up among the loaded objects when none is kept yet.
    static GmeObjNotDesScriptt* Instance(Engine& engine);

    static void describe(Describe<GmeObjNotDesScriptt>& d);
};

}  // namespace ts
