// The saver window's reaction at a screen edge.
#include <QThread>

#include "audio/sound.h"
#include "common/window_helpers.h"
#include "motion/edge_rule.h"
#include "saver/saver_window.h"
#include "settings/setting_table.h"
#include "x11/window_placement.h"

namespace kestsss {

void SaverWindow::EdgeEvent(EdgeMethod method) {
    // The step thread waits meanwhile, in the middle of its step.
    if (QThread::currentThread() != thread()) {
        stepThread_.RunOnUiThread([this, method] { EdgeEvent(method); });
        return;
    }
    const EdgeRule& rule = EdgeRuleFor(method);
    state_.EdgeEventInProgress = true;
    const QRect before = PictureArea();

    // The swap below overwrites the pixmap in movingPicture_, so holdPicture_ keeps it for the
    // restore at the end.
    holdPicture_->SetPicture(movingPicture_->Picture());
    SetMovingPicture(secondPicture_->Picture());
    // The place stays but the size may change, so the union also repaints what a larger old
    // picture leaves uncovered.
    ShowNow(before.united(PictureArea()));

    if (SoundMayPlay(rule, state_.SoundOn, state_.MovingForward)) {
        const std::string sound = ReadSetting(setting::Sound);
        platform::sndPlaySound(
            NamesFile(setting::Sound, sound) ? sound : setting::Sound.fallbackFile,
            rule.soundFlags);
    }
    // With sound on there is no pause, even when the rule kept the sound from playing.
    if (!state_.SoundOn) {
        PauseSeconds(PauseSecondsFor(rule, ReadSetting(setting::Time4Pic2)));
    }

    // No ShowNow here: the widget's queued update, or PresentPicture at the end of MoveTick, shows
    // the restored picture.
    SetMovingPicture(holdPicture_->Picture());
    state_.EdgeEventInProgress = false;
}

void SaverWindow::ShowNow(const QRect& changedArea) {
    // SetMovingPicture has already handed the server the new picture.
    if (serverPicture_ != nullptr) {
        PresentPicture();
        return;
    }
    repaint(changedArea);
    platform::FlushDisplay();
}

}  // namespace kestsss
