// The program's icons, drawn by code: 32 x 32 pixels in the 16 colours of the old desktop's
// standard palette, transparent around the picture.
#pragma once

#include <QImage>

namespace kestsss {

// The program's own icon: the neon face on a small black screen.
QImage ProgramIcon();

// The change-password dialog's icon: a yellow key over a row of asterisks.
QImage ChangePasswordIcon();

}  // namespace kestsss
