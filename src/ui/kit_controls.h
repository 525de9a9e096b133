// Small controls of the old desktop's control kits that Qt has no kind for: the spin button
// (a pair of arrows without a value of its own), the sunken 3-D panel and the line control.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>
#include <QTimer>
#include <QWidget>

namespace kestsss {

// A small pair of up and down arrows. Pressing an arrow raises SpinUp or SpinDown at once
// and again and again while it is held.
class SpinButton : public QWidget {
    Q_OBJECT

  public:
    explicit SpinButton(QWidget* parent);

  signals:
    void SpinUp();
    void SpinDown();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum class Arrow { None, Up, Down };
    Arrow ArrowAt(QPoint position) const;
    void Spin();

    Arrow held_ = Arrow::None;
    QTimer repeat_;
};

// The kit's sunken panel: a caption on a bevelled, sunken surface.
class Panel3D : public QLabel {
    Q_OBJECT

  public:
    Panel3D(const QString& caption, QWidget* parent);
};

// A straight line between two points of its parent, drawn in its own colour. It takes no
// input: the pointer over it is over the window behind it.
class LineControl : public QWidget {
    Q_OBJECT

  public:
    LineControl(QPoint from, QPoint to, QWidget* parent);

    QPoint From() const { return from_; }
    QPoint To() const { return to_; }
    QColor BorderColor() const { return borderColor_; }
    void SetBorderColor(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPoint from_;
    QPoint to_;
    QColor borderColor_{Qt::black};  // the desktop's default line colour
};

}  // namespace kestsss
