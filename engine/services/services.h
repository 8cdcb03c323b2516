// The narrow interfaces through which the game reaches the outside world: advertising, usage
// statistics, opening links and quitting. The engine hands the game one Services set; the
// local implementations and the recording test doubles live beside this file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dusk {

class Advertising {
  public:
    virtual ~Advertising() = default;

    virtual void showBanner() = 0;
    virtual void hideBanner() = 0;
    // A full-screen ad; the placement number says where in the game it was asked for.
    virtual void showInterstitial(int placement) = 0;
    // `onCompleted` runs only if the video was watched to the end, and always on the main
    // thread from pump(), never inside this call.
    virtual void showRewardedVideo(int placement, std::function<void()> onCompleted) = 0;
    // Called by the frame loop once a frame on the main thread: runs the completion
    // callbacks that are due.
    virtual void pump() = 0;
};

class UsageStats {
  public:
    virtual ~UsageStats() = default;

    virtual void logEvent(std::string_view eventName, std::string_view parameterName,
                          std::string_view parameterValue) = 0;
};

class LinkOpener {
  public:
    virtual ~LinkOpener() = default;

    virtual void open(std::string_view url) = 0;
};

class AppQuit {
  public:
    virtual ~AppQuit() = default;

    // Asks the app to end; the frame loop reads quitRequested() and stops after the frame.
    virtual void quit() = 0;
    virtual bool quitRequested() const = 0;
};

// What an advertising service has on the screen now, for the layer that draws it.
struct AdShowing {
    enum class Kind { None, FullScreen, RewardedVideo };
    Kind kind = Kind::None;
    int placement = 0;
    float duration = 0.0f;     // seconds the ad runs
    float secondsLeft = 0.0f;  // of the countdown; at 0 a video has been watched to the end
};

// How often full-screen ads may come, in real seconds: none within `startGrace` of the
// start, and at most one per `minInterval`. Requests that do not fit are dropped, as an ad
// network caps what it shows whatever the game asks for.
struct AdPacing {
    double minInterval = 90.0;
    double startGrace = 60.0;
};

// The drawing side of an advertising service: what to show, and the player's close.
class AdPresenter {
  public:
    virtual ~AdPresenter() = default;

    virtual AdShowing showing() const = 0;
    virtual bool bannerShown() const = 0;
    // The close button (or the back key): a rewarded video closed before its countdown ran
    // out earns nothing; one closed after it completes at the next pump.
    virtual void close() = 0;
    // The player's setting: off means no banners or full-screen ads.
    virtual void setEnabled(bool on) = 0;
    virtual void setPacing(const AdPacing& pacing) = 0;
    virtual AdPacing pacing() const = 0;
};

// The window, where there is one.
class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual void setFullScreen(bool on) = 0;
    // The 3D view's resolution as a fraction of the window's (the interface stays sharp).
    virtual void setRenderScale(float scale) = 0;
};

// What the engine hands to the game. The referenced services outlive the engine run.
struct Services {
    Advertising& advertising;
    UsageStats& usageStats;
    LinkOpener& links;
    AppQuit& appQuit;
    AdPresenter* adPresenter;  // where ads are drawn by the game's own overlay, else nullptr
    WindowControl* window;     // the desktop window, else nullptr
};

}  // namespace dusk
