/*
 * Turns command words into calls on one music device and raises Done when a piece ends. The two
 * sides meet in a piece number: RunCommand changes it around each command, PieceEnded takes it on
 * the device's thread and queues it to this object's thread, and DeliverDone raises Done only if
 * it is still the current one.
 */
#include "music/music_control.h"

#include <QMetaObject>
#include <QTimer>
#include <array>
#include <utility>

#include "files/ascii_case.h"
#include "music/music_device.h"

namespace kestsss::platform {
namespace {

// A piece that holds no sound ends as soon as it starts; its end is delivered no sooner
// than this after the start, so that restarting it cannot keep the program busy.
constexpr std::chrono::milliseconds MinimumPieceTime{200};

}  // namespace

MusicControl::MusicControl(QObject* parent) : QObject(parent) {}

MusicControl::~MusicControl() {
    // Cleared before the device goes, so that an end reported during its destruction finds 0 and
    // queues nothing.
    piece_.store(0);
    device_.reset();
}

void MusicControl::SetDeviceType(std::string_view type) {
    deviceType_ = type;
}
void MusicControl::SetFileName(std::string_view name) {
    fileName_ = name;
}
void MusicControl::SetNotify(bool notify) {
    notify_ = notify;
}

int MusicControl::Tracks() const {
    return device_ != nullptr ? device_->Tracks() : 0;
}
bool MusicControl::IsOpen() const {
    return device_ != nullptr;
}

// ---- Commands ----

bool MusicControl::SetCommand(std::string_view command) {
    using Command = bool (MusicControl::*)();
    static constexpr std::array<std::pair<std::string_view, Command>, 6> Commands{{
        {"open", &MusicControl::Open},
        {"play", &MusicControl::Play},
        {"prev", &MusicControl::Previous},
        {"next", &MusicControl::Next},
        {"stop", &MusicControl::Stop},
        {"close", &MusicControl::Close},
    }};
    for (const auto& [name, run] : Commands) {
        if (EqualIgnoringAsciiCase(command, name))
            return RunCommand(run);
    }
    // An unknown word never reaches RunCommand, so the end of the piece now playing still counts.
    return false;
}

bool MusicControl::RunCommand(bool (MusicControl::*command)()) {
    // While the command runs the number is 0 and PieceEnded ignores the device. A refused command
    // puts the old number back, since the piece before it is still the current one.
    const std::uint64_t before = piece_.exchange(0);
    if (!(this->*command)()) {
        piece_.store(before);
        return false;
    }
    // Numbers start at 1 and are not reused: if "next" turns piece 4 into 5, an end still queued
    // for 4 no longer matches.
    piece_.store(++lastPiece_);
    pieceStarted_ = std::chrono::steady_clock::now();
    return true;
}

std::unique_ptr<MusicDevice> MusicControl::OpenDevice() {
    // The report holds a bare pointer to this control, so the device must not outlive it.
    PieceEndReport ended = [this] { PieceEnded(); };
    if (EqualIgnoringAsciiCase(deviceType_, "Sequencer"))
        return OpenSequencer(fileName_, std::move(ended));
    if (EqualIgnoringAsciiCase(deviceType_, "WaveAudio"))
        return OpenWaveAudio(fileName_, std::move(ended));
    if (EqualIgnoringAsciiCase(deviceType_, "CDAudio"))
        return OpenCdAudio(std::move(ended));
    return nullptr;
}

// A new medium replaces an open one only once it has opened.
bool MusicControl::Open() {
    std::unique_ptr<MusicDevice> device = OpenDevice();
    if (device == nullptr)
        return false;
    device_ = std::move(device);
    return true;
}

bool MusicControl::Play() {
    return device_ != nullptr && device_->Play();
}

bool MusicControl::Previous() {
    return device_ != nullptr && device_->Previous();
}

bool MusicControl::Next() {
    return device_ != nullptr && device_->Next();
}

bool MusicControl::Stop() {
    if (device_ == nullptr)
        return false;
    device_->Stop();
    return true;
}

bool MusicControl::Close() {
    if (device_ == nullptr)
        return false;
    device_.reset();
    return true;
}

// ---- The end of a piece ----

void MusicControl::PieceEnded() {
    // Read here and not in the queued call, which may run after a command has already started
    // another piece.
    const std::uint64_t piece = piece_.load();
    if (piece == 0)
        return;
    QMetaObject::invokeMethod(
        this, [this, piece] { DeliverDone(piece); }, Qt::QueuedConnection);
}

void MusicControl::DeliverDone(std::uint64_t piece) {
    if (piece != piece_.load())
        return;
    // A piece that started 50 ms ago has 150 ms left to wait. The timer calls this method again
    // with the same number, so a command given during the wait still cancels the end.
    const auto early = MinimumPieceTime - (std::chrono::steady_clock::now() - pieceStarted_);
    if (early > std::chrono::steady_clock::duration::zero()) {
        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(early), this,
                           [this, piece] { DeliverDone(piece); });
        return;
    }
    // Once only; the handler's own commands start the next piece.
    piece_.store(0);
    emit Done();
}

}  // namespace kestsss::platform
