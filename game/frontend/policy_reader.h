// The privacy policy read inside the game: the text file that ships in the assets, in a
// scroll view, with a way to open the same file in the system's browser. Closed by its
// close button (Escape off phones, B on a pad) and by the phone's back key.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/ui_draw/scroll_view.h"

namespace duskline {

class PolicyReader : public dusk::Behaviour {
    DUSK_BEHAVIOUR(PolicyReader)
  public:
    static constexpr std::uintmax_t kMaxBytes = 256 * 1024;

    std::string File;  // under the assets folder; empty: the game's privacy policy
    dusk::Ref<dusk::ScrollView> View;
    // Off where the screen around the reader answers the back key itself (the settings
    // panel closes its pages first), so that one press never closes two things.
    bool CloseOnBack = true;

    void fields(dusk::FieldVisitor& v) override {
        v("File", File);
        v("View", View);
        v("CloseOnBack", CloseOnBack);
    }
    void declareMessages(dusk::MessageTable& t) override;
    void onEnable() override;
    void update() override;

    void OpenInBrowser();
    void Close();

  private:
    std::string file() const;
    bool loaded_ = false;
};

}  // namespace duskline
