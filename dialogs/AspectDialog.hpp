#pragma once

#include "dialogs/AspectSettings.hpp"
#include "platform/Dialog.hpp"

namespace dialogs {

// The "Aspect Ratio Options" dialog (template 200) on the window's own AspectSettings:
// shows the two ratio texts and the base axis, and writes them back only at OK. Cancel,
// Escape and Close leave the settings alone.
class AspectDialog final : public platform::DialogHandler {
public:
    static constexpr int RatioTextLimit = 6;

    explicit AspectDialog(AspectSettings& settings) : Settings(settings) {}

    void SetupWindow(platform::HWND dialog) override;
    void Ok(platform::HWND dialog) override;

private:
    AspectSettings& Settings;
};

}  // namespace dialogs
