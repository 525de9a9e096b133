// A text box for a small whole number: it takes only digits from the keyboard, holds at
// most 2 typed characters, selects its whole text when it gets the focus, and puts every
// change back into its range.
#pragma once

#include <QLineEdit>

namespace kestsss {

class NumberField : public QLineEdit {
    Q_OBJECT

  public:
    NumberField(int lower, int upper, QWidget* parent);

    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    // The leading number of the text; 0 when it starts with none.
    double Number() const;
    // Sets the text as the program does: whole, even when it is longer than a user may
    // type, so that the range rule judges all of it.
    void SetText(const QString& text);

  signals:
    // The text changed (by the user or the program) and is back in range.
    void Changed();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void ApplyRangeRule();

    int lower_;
    int upper_;
};

// The whole text of a number as the fields show it.
QString NumberText(double number);

}  // namespace kestsss
