#pragma once
// Draws the scene: every enabled camera in depth order into its viewport,
// then the UI on top. What to draw is gathered here; how is the backend's
// (OpenGL, or the null backend of headless runs).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/render/render.hpp"

namespace ts {

struct DrawItem {
    std::shared_ptr<Mesh> mesh;
    int submesh = 0;
    const Material* material = nullptr;
    Mat4 model{1};
    bool cast_shadows = true;
    bool receive_shadows = true;
    float view_depth = 0;  // distance along the view, for sorting blended items
};

struct FrameLight {
    Vec3 direction{0.3f, -1, 0.4f};  // where the light travels
    Color color = Color::white();
    float intensity = 1;
    bool shadows = false;
};

// One camera's view of the frame.
struct ViewDesc {
    const Camera* camera = nullptr;
    glm::ivec4 viewport{0, 0, 0, 0};  // pixels
    Mat4 view{1};
    Mat4 projection{1};
    Vec3 eye{0, 0, 0};
    ClearFlags clear = ClearFlags::skybox;
    Color background;
    std::vector<DrawItem> opaque;       // front to back
    std::vector<DrawItem> transparent;  // back to front
};

struct FrameDesc {
    int width = 0, height = 0;
    bool has_light = false;
    FrameLight light;
    Color ambient;
    const Material* skybox = nullptr;
    Cubemap reflection;
    QualitySettings::Level quality{"", false, 0};
    float shadow_distance = 40;
    // Everything that casts a shadow, whichever camera sees it.
    std::vector<DrawItem> shadow_casters;
    // The view the shadow map is fitted to (the largest viewport).
    int shadow_view = -1;
    std::vector<ViewDesc> views;  // in drawing order
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void render(const FrameDesc& frame) = 0;
};

// Keeps the last frame's description; draws nothing. For headless runs and
// tests.
class NullRenderBackend : public RenderBackend {
public:
    void render(const FrameDesc& frame) override {
        last = frame;
        ++frames;
    }
    FrameDesc last;
    long long frames = 0;
};

class RenderSystem : public System {
public:
    // The owner adds it with engine.add_system(). The UI painter runs after
    // the cameras, on the whole screen.
    RenderSystem(Engine& engine, RenderBackend& backend) : engine_(engine), backend_(backend) {}

    void set_screen_size(int width, int height) {
        width_ = width;
        height_ = height;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    void set_ui_painter(std::function<void()> painter) { ui_painter_ = std::move(painter); }

    void on_render() override { render_now(); }
    // Builds and draws a frame outside the engine's frame (screenshots).
    void render_now();
    // What would be drawn now, without drawing.
    FrameDesc build_frame() const;
    long long frames_drawn() const { return frames_; }

private:
    Engine& engine_;
    RenderBackend& backend_;
    std::function<void()> ui_painter_;
    int width_ = 1280, height_ = 720;
    long long frames_ = 0;
};

}  // namespace ts
