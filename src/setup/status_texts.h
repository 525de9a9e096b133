// The one-line explanations the setup dialog's status panel shows for the control under the
// pointer, by the control's name.
#pragma once

#include <QString>
#include <optional>

namespace kestsss {

inline constexpr char WelcomeStatus[] = "Welcome!";

// The status text of the control named `controlName`; nothing for a control with none.
std::optional<QString> StatusTextOf(const QString& controlName);

}  // namespace kestsss
