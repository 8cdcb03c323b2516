// The privacy policy a new player is asked to accept: read in the game's own scrollable
// panel, scrolled by the wheel, the keys and the pad, opened in the browser as the local
// file that ships with the game, and closed by its button, the cancel key and the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/services/file_url.h"
#include "engine/ui_draw/scroll_view.h"
#include "game/frontend/policy_reader.h"
#include "game/frontend/splash_screen.h"
#include "game/progress/pref_keys.h"
#include "tests/game/frontend/screens_fixture.h"

namespace duskline {
namespace {

class Policy : public test::ScreensTest {
  protected:
    const std::string reader = "Canvas/PolicyReader";
    dusk::ScrollView& view() {
        return *at(reader + "/Card/Page")->getComponent<dusk::ScrollView>();
    }
    std::string firstShownLine() {
        const std::string shown = text(reader + "/Card/Page/Text");
        return shown.substr(0, shown.find('\n'));
    }
};

TEST_F(Policy, ReadScrolledOpenedAndClosedBeforeAccepting) {
    input.setPlatform(dusk::Platform::Phone);
    open("SplashScreen");
    play(R"(0.1 click Canvas/PolicyPanel/Card/PolicyButton
            0.3 press UiScrollDown
            0.35 release UiScrollDown
            0.5 press UiDown
            3.0 release UiDown
            3.2 press UiScrollUp
            3.25 release UiScrollUp
            3.4 click Canvas/PolicyReader/Card/OpenButton
            3.6 back)");
    advance(0.2);
    ASSERT_TRUE(shown(reader));
    EXPECT_EQ(firstShownLine(), "DUSKLINE PRIVACY POLICY");
    // The window holds only what fits; the whole text is longer than it.
    const int visible = view().visibleLines;
    EXPECT_GT(int(view().lines().size()), visible + 10);
    const std::string window = text(reader + "/Card/Page/Text");
    EXPECT_EQ(std::count(window.begin(), window.end(), '\n'), visible - 1);
    for (const auto& line : view().lines()) EXPECT_LE(line.size(), 84u) << line;

    advance(0.2);  // a wheel notch: three lines
    EXPECT_EQ(view().firstLine(), 3);
    EXPECT_EQ(firstShownLine(), view().lines()[3]);
    advance(2.6);  // the held key moves one line, then repeats down to the end
    EXPECT_EQ(view().firstLine(), view().lastFirstLine());
    const std::string lastShown = text(reader + "/Card/Page/Text");
    EXPECT_NE(lastShown.find("before you play it."), std::string::npos) << lastShown;
    advance(0.3);
    EXPECT_EQ(view().firstLine(), view().lastFirstLine() - 3);

    advance(0.2);  // the screen's Policy: the browser gets the shipped file, by its address
    const std::string policy = dusk::fileUrl(assetsDir / "policy" / "privacy.txt");
    EXPECT_EQ(services.callTexts().back(), "open(" + policy + ")");
    EXPECT_TRUE(std::filesystem::exists(assetsDir / kPrivacyPolicyFile));

    advance(0.2);  // the phone's back key closes the reader, not the policy panel
    EXPECT_FALSE(shown(reader));
    EXPECT_TRUE(shown("Canvas/PolicyPanel"));

    // Off phones the cancel key (Escape, B) closes it; read again, it starts at its top.
    input.setPlatform(dusk::Platform::Desktop);
    play(R"(0.1 click Canvas/PolicyPanel/Card/PolicyButton
            0.3 press UiCancel
            0.4 release UiCancel
            0.6 click Canvas/PolicyPanel/Card/AcceptButton)");
    advance(0.2);
    EXPECT_TRUE(shown(reader));
    advance(0.3);
    EXPECT_FALSE(shown(reader));
    advance(0.3);
    EXPECT_EQ(prefs().getInt(keys::kPolicyAccepted), 1);
}

TEST_F(Policy, AMissingFileIsSaidAndTheShortVersionShown) {
    open("SplashScreen");
    at(reader)->getComponent<PolicyReader>()->File = "policy/missing.txt";
    play("0.1 click Canvas/PolicyPanel/Card/PolicyButton\n");
    advance(0.2);
    EXPECT_TRUE(shown(reader));
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, "policy/missing.txt"));
    // The reader wraps the text into lines; where depends on the length of the path named.
    std::string shownText = text(reader + "/Card/Page/Text");
    std::replace(shownText.begin(), shownText.end(), '\n', ' ');
    EXPECT_NE(shownText.find("sends nothing anywhere"), std::string::npos) << shownText;
}

}  // namespace
}  // namespace duskline
