// The program's own icon: the neon face on a small black screen, 32 x 32 pixels in the 16
// colours of the old desktop's standard palette.
#pragma once

#include <QImage>

namespace kestsss {

QImage ProgramIcon();

}  // namespace kestsss
