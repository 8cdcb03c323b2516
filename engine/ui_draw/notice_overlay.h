// A standing notice over every screen: a strip at the top centre with a title line and a
// smaller detail line (a folder, a file), shown until whoever raised it takes it down. Each
// time it is raised it stands out for a few seconds, then it narrows to one thin line along
// the top edge, so a play scene's own top bar (scores, timers) stays readable. It lives in
// the persistent scene, so it stays up across scene loads, and it is drawn on top of the
// scenes' own interface; it takes no pointer or key input. Real time: a paused game does
// not hold it.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/component.h"

namespace dusk {

class GameObject;
class Runtime;

class NoticeOverlay : public Behaviour {
    DUSK_BEHAVIOUR(NoticeOverlay)
  public:
    // Shows `title` and `detail` on the notice named `name` of the persistent scene, made
    // when there is none yet; an empty title takes the notice down.
    static void show(Runtime& rt, const std::string& name, const std::string& title,
                     const std::string& detail);

    // Seconds a raised notice stands out before it narrows.
    static constexpr double kFullSeconds = 6.0;

    // Builds the strip under this object (once), hidden until a title is set.
    void awake() override;
    void update() override;
    // Sets the texts and raises the notice again (an empty title hides it).
    void set(const std::string& title, const std::string& detail);
    bool shown() const;
    bool narrowed() const { return narrowed_; }

  private:
    void layOut(bool narrow);

    Ref<GameObject> strip_, title_, detail_;
    std::string titleText_, detailText_;
    double raisedAt_ = 0.0;
    bool narrowed_ = false;
};

// `text` cut to at most `maxChars` characters (UTF-8 sequences kept whole), with "..." in
// the middle, so both ends of a long path stay readable.
std::string shortenMiddle(const std::string& text, std::size_t maxChars);

}  // namespace dusk
