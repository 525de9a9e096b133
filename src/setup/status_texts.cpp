/*
 * Maps control names to one-line explanations through a constant table. StatusTextOf walks it from
 * the top and returns the first entry whose name equals the one asked for. Nothing is set up
 * beforehand and nothing changes at run time, so calls do not depend on each other. The texts stay
 * narrow literals until one is found and converted.
 */
#include "setup/status_texts.h"

#include <array>

namespace kestsss {
namespace {

// Both pointers refer to string literals, which live as long as the program, so an entry owns and
// frees nothing.
struct StatusText {
    // Compared exactly, letter case included. Renaming a control without changing its entry still
    // compiles, but the lookup then finds nothing.
    const char* control;
    // Read as Latin-1, one character per byte; a letter stored as two UTF-8 bytes would show as
    // two characters.
    const char* text;
};

// The array's size is deduced from the entries, so a new one needs no count changed. A caption
// does not inherit its field's text: SensitivityField and SensitivityCaption each carry the same
// sentence. Order matters only for a repeated name, where the upper entry would hide the lower.
constexpr std::array StatusTexts{
    StatusText{"OkayButton", "Save the options and exit"},
    StatusText{"CancelButton", "Exit without saving"},
    StatusText{"AboutButton", "Shows miscellaneous information"},
    StatusText{"PictureLabel", "This is the bitmap used for the animation"},
    StatusText{"ChoosePictureButton", "Select a picture"},
    StatusText{"SecondPictureLabel",
               "Picture for when it picture hits the left edge of the screen"},
    StatusText{"ChooseSecondPictureButton",
               "Choose picture for when it hits the edge of the screen"},
    StatusText{"SoundLabel", "Sound for when it hits the left edge of the screen"},
    StatusText{"ChooseSoundButton", "Choose sound for when it hits the edge of the screen"},
    StatusText{"UseDefaultsCheck", "Use the smiley faces and 'ow!' sound for the animation"},
    StatusText{"SpeedField", "Change the speed of the animation"},
    StatusText{"SpeedCaption", "How fast do you want the animation to go?"},
    StatusText{"SensitivityField", "Sensitivity of mouse, 1 being the most sensitive"},
    StatusText{"SensitivityCaption", "Sensitivity of mouse, 1 being the most sensitive"},
    StatusText{"MuteWavCheck", "Do you want sound?"},
    StatusText{"SecondPictureTimeField", "Time for second picture to be shown if the WAV is muted"},
    StatusText{"SecondPictureTimeCaption", "Time for second picture if the WAV is muted"},
    StatusText{"BackgroundCaption", "Below is the current background colour"},
    StatusText{"BackgroundPreview", "This background colour or pattern file"},
    StatusText{"BackgroundPictureButton",
               "Choose and use a file to be patterned in the background"},
    StatusText{"BackgroundColourButton", "Choose and use a background colour"},
    StatusText{"MethodFrame", "Choose how you want the animation to move"},
    StatusText{"HorizontalOption", "Picture moves horizontally"},
    StatusText{"VerticalOption", "Picture moves vertically"},
    StatusText{"RandomOption", "Picture moves randomly"},
    StatusText{"BounceOption", "Picture bounces around screen"},
    StatusText{"MusicFileLabel", "This is the background music for the screen saver"},
    StatusText{"MusicFrame", "What kind of background music do you want for the picture?"},
    StatusText{"MidiMusicOption", "Use MIDI for background music"},
    StatusText{"CdAudioOption", "Use CD audio for background music"},
    StatusText{"NoMusicOption", "Don't use background music"},
    StatusText{"WavMusicOption", "Use an unlisted MCI compatible file for the background music"},
    StatusText{"ChooseMusicFileButton", "Choose the file for the above if applicable"},
    StatusText{"IgnoreFrame", "What you want to ignore"},
    StatusText{"IgnoreMouseCheck", "Ignore mouse moves and clicks in the screen saver"},
    StatusText{"IgnoreKeysCheck", "Ignore keyboard key presses in the screen saver"},
    StatusText{"UsePasswordCheck", "Do you want to use a password?"},
    StatusText{"ChangePasswordButton", "Change or set the password"},
    StatusText{"KeepLogCheck", "Keep a log of what the screen saver does"},
    StatusText{"LogOptionsButton", "Change the options for the log file or view/clear it"},
    StatusText{"StatusPanel", "This panel tells you about the commands"},
};

}  // namespace

// A linear scan: "SpeedField" is compared with ten other names before the eleventh matches.
std::optional<QString> StatusTextOf(const QString& controlName) {
    for (const StatusText& entry : StatusTexts) {
        if (controlName == QLatin1String(entry.control)) {
            return QString::fromLatin1(entry.text);
        }
    }
    // No value, rather than an empty text, lets the caller tell an unlisted control from one with
    // a blank explanation.
    return std::nullopt;
}

}  // namespace kestsss
