// A test of background music in a process of its own: an event loop for the music control's
// completion event, a Windows directory for its files and settings, and the disk audio
// driver writing what is heard into that directory.
#pragma once

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "audio/audio_output.h"
#include "music/music_control.h"
#include "support/audio_analysis.h"
#include "support/disk_audio.h"
#include "support/temp_windows_dir.h"

namespace kestsss::test {

class MusicRun {
  public:
    MusicRun() { UseDiskAudio(raw_); }
    MusicRun(const MusicRun&) = delete;
    MusicRun& operator=(const MusicRun&) = delete;

    const TempWindowsDir& Windows() const { return windows_; }
    platform::MusicControl& Music() { return music_; }
    // The number of Done events so far.
    int DoneCount() const { return doneCount_; }

    // Where the output stands now, in frames.
    std::size_t Now() const { return FramesWritten(raw_); }

    // Lets the event loop run until `condition` holds or `timeout` has passed; whether it
    // held.
    static bool RunUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    static void RunFor(std::chrono::milliseconds time) {
        RunUntil([] { return false; }, time);
    }
    bool WaitForDone(int count, std::chrono::milliseconds timeout) {
        return RunUntil([&] { return doneCount_ >= count; }, timeout);
    }

    // Closes the music and the output, so that the driver has written everything, and gives
    // the left channel of what was heard from frame `from` to frame `to`.
    std::vector<int16_t> Heard(std::size_t from = 0,
                               std::size_t to = std::numeric_limits<std::size_t>::max()) {
        Finish();
        return LeftChannel(raw_, from, to);
    }
    // What was heard, the output's `rate` given.
    DiskAudio Measured(int rate = DiskAudioRate) {
        Finish();
        return MeasureDiskAudio(raw_, 64, rate);
    }

  private:
    void Finish() {
        music_.SetCommand("close");
        platform::CloseAudioOutput();
    }

    int argc_ = 1;
    char name_[16] = "music_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication application_{argc_, argv_};
    TempWindowsDir windows_;
    std::filesystem::path raw_ = windows_.File("output.raw");
    platform::MusicControl music_;
    int doneCount_ = 0;
    QMetaObject::Connection counting_ =
        QObject::connect(&music_, &platform::MusicControl::Done, [this] { ++doneCount_; });
};

// The rates the helpers read the driver's file at are the program's.
static_assert(DiskAudioRate == platform::AudioSampleRate);
static_assert(DiskAudioMidiRate == platform::SynthesisSampleRate);

inline double Seconds(std::size_t frames, int rate = DiskAudioRate) {
    return static_cast<double>(frames) / rate;
}
inline std::size_t Frames(double seconds) {
    return static_cast<std::size_t>(seconds * DiskAudioRate);
}

}  // namespace kestsss::test
