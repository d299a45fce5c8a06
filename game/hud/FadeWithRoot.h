#pragma once
// A picture made of many widgets that fades as one: every image and text
// under the object takes its own alpha times the alpha of the object's own
// image, which whoever fades the picture drives.
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class FadeWithRoot : public eng::Behaviour<FadeWithRoot> {
public:
    struct Part {
        eng::Ref<eng::Image> image;
        eng::Ref<eng::Text> text;
        float base = 1;
    };
    std::vector<Part> parts;  // found at creation, with their own alphas

    void onCreate() override;
    void onEnable() override { apply(); }
    void onUpdate() override { apply(); }

private:
    void collect(eng::Object& o);
    void apply();
};

}  // namespace talvo
