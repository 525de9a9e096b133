// The contract between a dialog and the child windows it opens: while a child is open its
// owner is disabled, and the child, on every way out, enables the owner again and gives it
// the focus. A child is a top-level window of its own (no Qt parent), so that disabling the
// owner does not disable the child with it.
#pragma once

class QWidget;

namespace kestsss {

enum class ChildFocus { Given, NotGiven };

// Shows `child` as an ordinary (modeless) window, gives it the focus when asked, then
// disables `owner`.
void ShowChildDialog(QWidget& owner, QWidget& child, ChildFocus focus);

// A child's way out: enables `owner` again and gives it the focus. Harmless when repeated.
void ReturnToOwner(QWidget& owner);

}  // namespace kestsss
