// The setup dialog's own texts: what its labels show when no file is chosen, the titles and
// filters of its choosers, and its message boxes.
#pragma once

namespace kestsss::setup_text {

// Labels.
inline constexpr char DefaultPicture[] = "Default bitmap";
inline constexpr char DefaultSecondPicture[] = "Default second bitmap";
inline constexpr char DefaultSound[] = "Default sound file";
inline constexpr char NoPicture[] = "No picture selected";
inline constexpr char NoSecondPicture[] = "No second picture selected";
inline constexpr char NoSound[] = "No sound file selected";
inline constexpr char NoSecondPictureYet[] = "There isn't a second picture selected";
inline constexpr char NoSoundYet[] = "There isn't a sound file selected";
inline constexpr char NoMusicFile[] = "No file selected";

// Choosers.
inline constexpr char PictureFilter[] =
    "All compatible formats|*.BMP;*.DIB;*.ICO;*.WMF|Bitmap (*.BMP;*.DIB)|*.BMP;*.DIB|Icon "
    "(*.ICO)|*.ICO|Windows Metafile (*.WMF)|*.WMF";
inline constexpr char SoundFilter[] = "WAV (*.WAV)|*.WAV";
inline constexpr char MidiFilter[] = "MIDI Files|*.MID;*.RMI";
inline constexpr char MusicWaveFilter[] = "WAV Files|*.WAV";
inline constexpr char ColourTitle[] = "Choose the background colour";
inline constexpr char BackgroundPictureTitle[] = "Select Background Picture";
inline constexpr int PreviewPathLimit = 35;

// Message boxes.
inline constexpr char FirstRunText[] =
    "There are no detected settings for this screen saver.  This is probably the first time "
    "you are running setup.  The screen saver is using the default settings.  Press F1 when "
    "the setup screen shows up if you need any help.";
inline constexpr char FirstRunTitle[] = "Just in case you want to know";
inline constexpr char OutOfRangeText[] =
    "You dufus!  The number you typed in is not in range!!!  User FRIENDLY software???...";
inline constexpr char OutOfRangeTitle[] = "Error!";
inline constexpr char SaveQuestionText[] = "The options have changed.  Save?";
inline constexpr char SaveQuestionTitle[] = "Save?";
// A save the settings file refused: the file, then the reason.
inline constexpr char NotSavedText[] =
    "The options could not be saved to %1:\n%2.\n\nThe file is as it was before.";
inline constexpr char NotSavedTitle[] = "Options not saved";

}  // namespace kestsss::setup_text
