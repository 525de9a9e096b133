#include "platform/music_control.h"

namespace kestsss::platform {

// No device is implemented yet: the control stays closed and refuses every command but
// those that close it.
struct MusicControl::Device {};

MusicControl::MusicControl(QObject* parent) : QObject(parent) {}
MusicControl::~MusicControl() = default;

void MusicControl::SetDeviceType(std::string_view type) {
    deviceType_ = type;
}
void MusicControl::SetFileName(std::string_view name) {
    fileName_ = name;
}
void MusicControl::SetNotify(bool notify) {
    notify_ = notify;
}

bool MusicControl::SetCommand(std::string_view) {
    return false;
}

int MusicControl::Tracks() const {
    return 0;
}
bool MusicControl::IsOpen() const {
    return device_ != nullptr;
}

}  // namespace kestsss::platform
