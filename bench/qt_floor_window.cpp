// The least a Qt 6 full-screen program spends on what the saver does: a black full-screen
// window in which a small square bounces, five pixels diagonally every 10 ms. The side-by-side
// benchmark runs it as the toolkit's floor, on the same X server as the saver.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int SquareSide = 32;
constexpr int Step = 5;
constexpr int TickMilliseconds = 10;

class FloorWindow : public QWidget {
  public:
    FloorWindow() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        connect(&timer_, &QTimer::timeout, this, [this] { Move(); });
        timer_.start(TickMilliseconds);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::black);
        painter.fillRect(square_, Qt::white);
    }

  private:
    // One step, turning at the window's edges; only the old and the new square are redrawn.
    void Move() {
        const QRect before = square_;
        if (square_.left() + dx_ < 0 || square_.right() + dx_ >= width())
            dx_ = -dx_;
        if (square_.top() + dy_ < 0 || square_.bottom() + dy_ >= height())
            dy_ = -dy_;
        square_.translate(dx_, dy_);
        update(before.united(square_));
    }

    QTimer timer_;
    QRect square_{0, 0, SquareSide, SquareSide};
    int dx_ = Step;
    int dy_ = Step;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    FloorWindow window;
    // Without a window manager showFullScreen alone leaves a small window.
    window.setGeometry(QApplication::primaryScreen()->geometry());
    window.showFullScreen();
    return QApplication::exec();
}
