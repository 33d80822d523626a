#pragma once
// The sensor camera's picture as the player sees it: framed, in a place of
// its own on the canvas (the camera's viewport follows the frame at every
// screen shape), with the sensor's distance bands drawn on the road behind
// or ahead of the bumper, the lines the wheels will follow with the
// steering as it is, a border and lights in the nearest obstacle's band,
// and a beep that quickens as the obstacle closes in.

#include <vector>

#include "game/play/sensor_bands.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

class Camera;
class GameManager;
class SensorScript;

class SensorView : public Behaviour {
public:
    Ref<GameObject> Frame;               // shown exactly while the sensor camera is
    Ref<RectTransform> Picture;          // the camera's viewport; the lines are drawn in it
    std::vector<Ref<Image>> Border;      // in the band's colour
    std::vector<Ref<Image>> BandLights;  // green, amber, red: lit from far to near
    Ref<AudioSource> Beep;               // plays its clip once per beep
    float RedDistance = 0.5f;            // metres from the bumper
    float AmberDistance = 1.0f;
    Color ClearColor{0.82f, 0.85f, 0.9f, 1};
    Color GreenColor{0.24f, 0.86f, 0.52f, 1};
    Color AmberColor{1, 0.69f, 0.13f, 1};
    Color RedColor{1, 0.23f, 0.19f, 1};
    Color GuideColor{1, 1, 1, 0.9f};
    float GuideWidth = 4;  // reference units
    float BandWidth = 6;
    Ref<GameManager> gm;  // runtime
    int CurrentBand = 0;  // runtime: 0 clear, 1 green, 2 amber, 3 red
    int Beeps = 0;        // runtime: beeps played

    static void describe(Describe<SensorView>& d);

    void start() override;
    void late_update() override;

    SensorBands bands() const;

private:
    void place_camera(Camera& cam, const UiRect& picture, Vec2 screen);
    void draw(const SensorScript& sensor, const UiRect& picture, float scale, const Camera& cam);
    void beep(float distance, const SensorBands& b);
    Image* segment(size_t i);
    // A road line from a to b (car space) in the picture, clipped to it; false when none of it shows.
    bool line(const Mat4& to_clip, const Transform& car, Vec3 a, Vec3 b, Vec2 size, Vec2& pa, Vec2& pb) const;
    void put(size_t& used, Vec2 a, Vec2 b, float width, const Color& c, float scale);

    std::vector<Ref<Image>> segments_;
    float next_beep_ = 0;
};

}  // namespace ts
