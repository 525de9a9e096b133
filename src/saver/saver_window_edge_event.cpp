// The saver window's reaction at a screen edge.
#include "common/window_helpers.h"
#include "platform/sound.h"
#include "platform/window_placement.h"
#include "saver/edge_rule.h"
#include "saver/saver_window.h"
#include "settings/settings.h"

namespace kestsss {

void SaverWindow::EdgeEvent(EdgeMethod method) {
    const EdgeRule& rule = EdgeRuleFor(method);
    state_.EdgeEventInProgress = true;
    const QRect before = movingPicture_->geometry();

    holdPicture_->SetPicture(movingPicture_->Picture());
    movingPicture_->SetPicture(secondPicture_->Picture());
    ShowNow(before.united(movingPicture_->geometry()));

    if (SoundMayPlay(rule, state_.SoundOn, state_.MovingForward)) {
        const std::string sound = ReadSetting(key::Sound);
        platform::sndPlaySound(sound.empty() ? DefaultEdgeSound : sound, rule.soundFlags);
    }
    if (!state_.SoundOn) {
        PauseSeconds(PauseSecondsFor(rule, ReadSetting(key::Time4Pic2)));
    }

    movingPicture_->SetPicture(holdPicture_->Picture());
    state_.EdgeEventInProgress = false;
}

void SaverWindow::ShowNow(const QRect& changedArea) {
    if (serverPicture_ != nullptr) {
        PresentPicture();
        return;
    }
    repaint(changedArea);
    platform::FlushDisplay();
}

}  // namespace kestsss
