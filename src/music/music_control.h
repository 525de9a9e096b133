// The multimedia control that plays background music: a MIDI file through the sequencer, an
// audio CD, or a wave (or other audio) file. Driven through properties and commands; raises
// Done once when the piece it plays has come to its end.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestsss::platform {

class MusicDevice;

class MusicControl : public QObject {
    Q_OBJECT
  public:
    explicit MusicControl(QObject* parent = nullptr);
    ~MusicControl() override;

    // "Sequencer", "CDAudio" or "WaveAudio"; takes effect at the next "open".
    void SetDeviceType(std::string_view type);
    // The file the next "open" plays (not used by "CDAudio").
    void SetFileName(std::string_view name);
    // "open", "play", "prev", "next", "stop" or "close", in any letter case. "play" plays
    // to the end of the piece (of the current track, on a disc), "stop" keeps the place for
    // the next "play", "prev" goes back to the start of the piece or track and "next" on to
    // the next track; a disc opens at its first track. A command the device cannot carry
    // out (nothing open, no such file, no disc, past the last track) leaves the control as
    // it was. Returns false then.
    bool SetCommand(std::string_view command);
    // The completion-notify switch. Done comes once at the natural end of every piece,
    // whatever the switch says; the commands themselves complete at once and never raise
    // Done, so the switch only records what the caller asked for.
    void SetNotify(bool notify);
    bool Notify() const { return notify_; }

    // The number of tracks of the open medium (1 for a file, 0 when nothing is open).
    int Tracks() const;
    // Whether a device is open.
    bool IsOpen() const;

  signals:
    // The piece being played has come to its end. Delivered on the user-interface thread.
    void Done();

  private:
    bool Open();
    bool Play();
    bool Previous();
    bool Next();
    bool Stop();
    bool Close();
    // Runs one command; an end of a piece reported before it is no longer delivered.
    bool RunCommand(bool (MusicControl::*command)());
    std::unique_ptr<MusicDevice> OpenDevice();

    // Any thread: the device's word that the piece being played has ended.
    void PieceEnded();
    // The user-interface thread: raises Done for `piece` unless a command came since.
    void DeliverDone(std::uint64_t piece);

    std::string deviceType_;
    std::string fileName_;
    bool notify_ = false;
    // The piece now playing, as the device's end report sees it; 0 while a command runs
    // and after its end has been delivered. Each command that is carried out starts a new
    // one, so an end queued before the command is dropped on arrival.
    std::atomic<std::uint64_t> piece_{0};
    std::uint64_t lastPiece_ = 0;
    std::chrono::steady_clock::time_point pieceStarted_;
    // Last, so that the device is gone before anything its end report uses.
    std::unique_ptr<MusicDevice> device_;
};

}  // namespace kestsss::platform
