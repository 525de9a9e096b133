// The multimedia control that plays background music: a MIDI file through the sequencer, an
// audio CD, or a wave (or other audio) file. Driven through properties and commands; raises
// Done once when the piece it plays has come to its end.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <string_view>

namespace kestsss::platform {

class MusicControl : public QObject {
    Q_OBJECT
  public:
    explicit MusicControl(QObject* parent = nullptr);
    ~MusicControl() override;

    // "Sequencer", "CDAudio" or "WaveAudio"; takes effect at the next "open".
    void SetDeviceType(std::string_view type);
    // The file the next "open" plays (not used by "CDAudio").
    void SetFileName(std::string_view name);
    // "open", "play", "prev", "next", "stop" or "close", in any letter case. A command the
    // device cannot carry out leaves the control as it was. Returns false then.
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
    struct Device;
    std::unique_ptr<Device> device_;
    std::string deviceType_;
    std::string fileName_;
    bool notify_ = false;
};

}  // namespace kestsss::platform
