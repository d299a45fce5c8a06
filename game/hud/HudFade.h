#pragma once
// Keeps the play readable under the HUD: a HUD piece fades to a low alpha
// while the hero or an enemy body lies under it on screen, and comes back
// once it has been clear for a moment. Only colours change: a faded button
// or stick still takes its touches as before.
//
// The pieces are canvas children picked by name prefix (scene data); a
// piece "per child" fades each of its children on its own (each skill
// button, each counter). The controls come and go with the hero, so the
// list is rebuilt whenever the canvas's matching children change; the
// buffers are reserved up front, so a frame of play allocates nothing.
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class HudFade : public eng::Behaviour<HudFade> {
public:
    struct Piece {
        const char* prefix;  // canvas child name starts with it
        bool perChild;
    };
    std::vector<Piece> pieces;  // scene data
    eng::Ref<eng::Camera> ccamera;

    float FadedAlpha = 0.35f;  // share of each colour's own alpha
    float FadeOutTime = 0.12f; // seconds from full to faded
    float FadeInTime = 0.3f;   // seconds from faded to full
    float ClearHold = 0.25f;   // clear this long before coming back
    float BodyMargin = 8;      // screen pixels around a body's circle

    // What fades together: its widgets are paints[first, first + count).
    struct Group {
        eng::Ref<eng::Object> root;
        // A root with its own picture covers what that picture covers (a
        // round button its circle); without one, the widgets under it do.
        eng::Ref<eng::RectTransform> face;
        bool round = false;
        float factor = 1;
        bool applied = false;  // the factor was written since it left 1
        float clearFor = 1e9f;
        int first = 0, count = 0;
    };
    struct Paint {
        eng::Ref<eng::Image> image;
        eng::Ref<eng::Text> text;
        float base = 1;     // the alpha the game gave it
        float written = 1;  // the alpha this last wrote
    };
    struct Circle {
        eng::Vec2 centre;
        float radius;
    };
    std::vector<Group> groups, spare;
    std::vector<Paint> paints;
    std::vector<eng::Ref<eng::Object>> owners;  // the matched canvas children
    std::vector<Circle> bodies;

    void onStart() override;
    // Drawing follows this step: every update and routine has written its
    // colours by now, so the fade is applied over what they wrote.
    void onGui() override;

    // The group whose widgets include that object, or null.
    const Group* groupOf(const eng::Object& o) const;
    // The alpha factor now applied to that object's widgets (1 when none).
    float factorOf(const eng::Object& o) const;

private:
    eng::Ref<eng::Object> canvas;
    bool matches(const eng::Object& o, bool* perChild) const;
    bool stale() const;
    void rebuild();
    void addGroup(eng::Object& root);
    void addPaints(eng::Object& o);
    void findBodies();
    bool covered(const Group& g, float margin) const;
    void apply(Group& g);
};

}  // namespace talvo
