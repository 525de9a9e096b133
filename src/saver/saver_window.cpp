#include "saver/saver_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "x11/server_background.h"
#include "lock/system_modal.h"
#include "lock/window_guard.h"
#include "x11/window_placement.h"
#include "resources/builtin_pictures.h"
#include "saver/cover_window.h"
#include "saver/music.h"
#include "settings/settings.h"

namespace kestsss {
namespace {

constexpr char FirstRunText[] =
    "You have not set the options yet.  To do this, select Test or Preview.  This message "
    "will not appear after you do.  The default settings will be used.";

constexpr QRect FirstRunNoticeArea(8, 8, 353, 41);

// Two coordinates as one word, so that a place or a size is written and read whole without a
// lock. Relaxed: each is a value on its own, ordered with nothing else.
std::uint64_t Pair(int first, int second) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32) |
           static_cast<std::uint32_t>(second);
}
int First(std::uint64_t pair) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pair >> 32));
}
int Second(std::uint64_t pair) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pair));
}

// The pattern box's own picture: what it tiles when no pattern picture loads.
QPixmap BlackTile() {
    QPixmap tile(32, 32);
    tile.fill(Qt::black);
    return tile;
}

PictureBox* HiddenPictureBox(QWidget* parent) {
    auto* box = new PictureBox(parent);
    box->hide();
    return box;
}

QLabel* MakeFirstRunNotice(QWidget* parent) {
    auto* notice = new QLabel(QString::fromLatin1(FirstRunText), parent);
    notice->setWordWrap(true);
    // The designed place and size; ShowFirstRunNotice fits the height to the font.
    notice->setGeometry(FirstRunNoticeArea);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice->setAutoFillBackground(true);
    QPalette colours = notice->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::red);
    notice->setPalette(colours);
    return notice;
}

}  // namespace

SaverWindow::SaverWindow()
    : QWidget(nullptr, Qt::Window | platform::GuardedWindowFlags),
      patternTile_(HiddenPictureBox(this)),
      holdPicture_(HiddenPictureBox(this)),
      secondPicture_(HiddenPictureBox(this)),
      movingPicture_(new PictureBox(this)),
      firstRunNotice_(MakeFirstRunNotice(this)),
      stepThread_(std::chrono::milliseconds(MoveIntervalMilliseconds), [this] { MoveTick(); }) {
    setWindowTitle(QStringLiteral("Kest's Screen Saver I"));
    setAutoFillBackground(true);
    SetBackgroundColour(Qt::black);
    setFocusPolicy(Qt::StrongFocus);

    patternTile_->SetPicture(BlackTile());
    secondPicture_->SetPicture(QPixmap::fromImage(BuiltinSecondPicture()));
    SetMovingPicture(QPixmap::fromImage(BuiltinMovingPicture()));
    MovePicture(-88, -112);
    movingPicture_->raise();

    moveTimer_.setTimerType(Qt::PreciseTimer);
    moveTimer_.setInterval(MoveIntervalMilliseconds);
    connect(&moveTimer_, &QTimer::timeout, this, &SaverWindow::MoveTick);
    moveTimer_.start();

    connect(&musicControl_, &platform::MusicControl::Done, this,
            [this] { RestartMusic(musicControl_, state_); });
}

SaverWindow::~SaverWindow() {
    stepThread_.Stop();
}

// The designed height held three lines of the old desktop's font, and grows to the lines of
// the font in use. Only a notice that shows is measured: measuring loads the font database,
// which a run without the notice does without.
void SaverWindow::ShowFirstRunNotice(bool shown) {
    if (shown) {
        const int width = FirstRunNoticeArea.width();
        firstRunNotice_->resize(
            width, std::max(FirstRunNoticeArea.height(), firstRunNotice_->heightForWidth(width)));
    }
    firstRunNotice_->setVisible(shown);
}

void SaverWindow::FollowStageSize() {
    const std::lock_guard held(stageSizeLock_);
    stageSize_ = size();
    stageSizeChanged_ = true;
}

void SaverWindow::TakeStageSize() {
    const std::lock_guard held(stageSizeLock_);
    if (stageSizeChanged_) {
        state_.ScreenWidth = ToInt16(stageSize_.width());
        state_.ScreenHeight = ToInt16(stageSize_.height());
        stageSizeChanged_ = false;
    }
}

void SaverWindow::MoveTick() {
    TakeStageSize();
    kestsss::MoveTick(*this);
    // Also when nothing moved: whatever the window painted over the picture since the last
    // tick is covered again.
    PresentPicture();
}

// The step thread takes over from the timer: each tick is then one wait of its own and the
// step, not a round of the user-interface thread's event loop. It hands the edge events to
// the user-interface thread, which plays their sounds and runs their pauses.
void SaverWindow::StartStepsOnOwnThread() {
    if (serverPicture_ != nullptr) {
        moveTimer_.stop();
        stepThread_.Start();
    }
}

void SaverWindow::DrawPictureOnServer() {
    serverPicture_ = platform::ServerPicture::Create(*this);
    if (serverPicture_ == nullptr) {
        return;
    }
    movingPicture_->hide();
    serverPicture_->SetBackdrop(Backdrop());
    serverPicture_->SetPicture(movingPicture_->Picture());
    LetServerDrawBackground();
    PresentPicture();
}

// A window with a fixed element (the notice) keeps Qt's painting, which draws the element
// again after an exposure.
void SaverWindow::LetServerDrawBackground() {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !child->isHidden()) {
            return;
        }
    }
    const bool tiled = state_.PatternMode && tileWidth_ > 0 && tileHeight_ > 0;
    backgroundDrawnByServer_ = platform::LetServerDrawBackground(
        *this, BackgroundColour(), tiled ? PatternTileOverBackground() : QImage());
}

QPaintEngine* SaverWindow::paintEngine() const {
    return backgroundDrawnByServer_ ? nullptr : QWidget::paintEngine();
}

// The server fills the background itself; only the tile and the fixed elements (the notice)
// go to it as images, each as small as it is.
platform::Backdrop SaverWindow::Backdrop() {
    platform::Backdrop backdrop{BackgroundColour(), {}, {}, {}, std::abs(state_.StepSize)};
    if (state_.PatternMode && tileWidth_ > 0 && tileHeight_ > 0) {
        backdrop.tile = PatternTileOverBackground();
        backdrop.tiledArea = TiledArea();
    }
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != movingPicture_ && !child->isWindow() && !child->isHidden()) {
            backdrop.patches.push_back({child->pos(), RenderedArea(child->geometry())});
        }
    }
    return backdrop;
}

// One tile as TilePattern leaves it on the window: the picture over the background colour.
QImage SaverWindow::PatternTileOverBackground() const {
    QImage tile(tileWidth_, tileHeight_, QImage::Format_RGB32);
    tile.fill(BackgroundColour());
    QPainter painter(&tile);
    painter.drawPixmap(0, 0, patternTile_->Picture(), 0, 0, tileWidth_, tileHeight_);
    return tile;
}

// Where TilePattern's tiles lie: whole tiles from the corner through the measured width and
// height, cut at the window's edge.
QRect SaverWindow::TiledArea() const {
    const int columns = windowWidthPixels_ / tileWidth_ + 1;
    const int rows = windowHeightPixels_ / tileHeight_ + 1;
    return QRect(0, 0, columns * tileWidth_, rows * tileHeight_).intersected(rect());
}

QImage SaverWindow::RenderedArea(const QRect& area) {
    QImage image(area.size(), QImage::Format_RGB32);
    render(&image, QPoint(), QRegion(area));
    return image;
}

void SaverWindow::PresentPicture() {
    if (serverPicture_ != nullptr) {
        serverPicture_->Present(PictureArea().topLeft());
    }
}

int SaverWindow::Left() const {
    return First(picturePlace_.load(std::memory_order_relaxed));
}
int SaverWindow::Top() const {
    return Second(picturePlace_.load(std::memory_order_relaxed));
}
int SaverWindow::Width() const {
    return First(pictureSize_.load(std::memory_order_relaxed));
}
int SaverWindow::Height() const {
    return Second(pictureSize_.load(std::memory_order_relaxed));
}
QRect SaverWindow::PictureArea() const {
    return QRect(Left(), Top(), Width(), Height());
}

// While the server draws the picture its widget stays where it is, hidden: a widget is the
// user-interface thread's alone.
void SaverWindow::MovePicture(int left, int top) {
    picturePlace_.store(Pair(left, top), std::memory_order_relaxed);
    if (serverPicture_ == nullptr) {
        movingPicture_->move(left, top);
    }
}

void SaverWindow::SetMovingPicture(const QPixmap& picture) {
    movingPicture_->SetPicture(picture);
    pictureSize_.store(Pair(movingPicture_->width(), movingPicture_->height()),
                       std::memory_order_relaxed);
    if (serverPicture_ != nullptr) {
        serverPicture_->SetPicture(movingPicture_->Picture());
    }
}

void SaverWindow::closeEvent(QCloseEvent* event) {
    // The window has no Close command once the run is prepared: a window manager's close
    // request (Alt+F4, a close button) is refused.
    if (closeCommandRemoved_) {
        event->ignore();
    } else {
        QWidget::closeEvent(event);
    }
}

std::string ScreenResolutionText() {
    return std::to_string(platform::GetSystemMetrics(platform::SM_CXSCREEN)) + "x" +
           std::to_string(platform::GetSystemMetrics(platform::SM_CYSCREEN));
}

void MakeSystemModal(QWidget& window) {
    platform::SetSysModalWindow(&window);
}

}  // namespace kestsss
