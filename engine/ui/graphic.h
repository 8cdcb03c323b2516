// Graphics of the user interface: text and images, with a colour and an opacity that can be
// cross-faded. State only; the drawing layer reads `opacity()` and the fields.
#pragma once

#include <array>
#include <cstdint>
#include <glm/vec4.hpp>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/ui/sprite.h"

namespace dusk {

class Graphic : public Behaviour {
  public:
    glm::vec4 color{1.0f};

    // The fade multiplier, 1 unless a cross-fade moved it. Kept apart from `color` so that a
    // colour set by code and a running fade do not overwrite each other.
    float fadeAlpha() const { return fs_.alpha; }
    // Sets the multiplier at once, ending any fade.
    void setFadeAlpha(float alpha);
    // Moves the multiplier from where it is to `target` over `seconds` of scaled time (real
    // time when `ignoreTimeScale`), counted from the next frame step; 0 seconds sets it now.
    void crossFadeAlpha(float target, float seconds, bool ignoreTimeScale = false);
    bool fading() const { return fs_.fade.active; }

    // What is drawn: colour alpha, fade and the enclosing control groups' alpha.
    float opacity() const;

    void update() override;
    void fields(FieldVisitor& v) override { v("color", color); }

  private:
    struct Fade {
        bool active = false;
        bool unscaled = false;
        float from = 1.0f;
        float to = 1.0f;
        float duration = 0.0f;
        float elapsed = 0.0f;
        std::uint64_t frame = 0;  // the frame it began in gets no step of it
    };
    struct FadeState {
        float alpha = 1.0f;
        Fade fade;

        FadeState() = default;
        // A copy of the object (instantiate) starts unfaded.
        FadeState(const FadeState&) {}
        FadeState& operator=(const FadeState&) { return *this; }
    };
    FadeState fs_;
};

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

template <>
struct EnumNames<TextAlignment> {
    static constexpr std::array names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                      "MiddleLeft", "MiddleCenter", "MiddleRight",
                                      "LowerLeft",  "LowerCenter",  "LowerRight"};
};

class Text : public Graphic {
    DUSK_BEHAVIOUR(Text)
  public:
    std::string text;
    std::int32_t fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;

    void fields(FieldVisitor& v) override {
        Graphic::fields(v);
        v("text", text);
        v("fontSize", fontSize);
        v("alignment", alignment);
    }
};

class Image : public Graphic {
    DUSK_BEHAVIOUR(Image)
  public:
    AssetRef<Sprite> sprite;
    // When set, only `fillAmount` of the picture is drawn (health bars, reload rings).
    bool fillEnabled = false;

    float fillAmount() const;  // 0..1
    void setFillAmount(float amount);

    void fields(FieldVisitor& v) override {
        Graphic::fields(v);
        v("sprite", sprite);
        v("fillEnabled", fillEnabled);
        v("fillAmount", fillAmount_);
    }

  private:
    float fillAmount_ = 1.0f;  // a scene file may hold any number; read through fillAmount()
};

}  // namespace dusk
